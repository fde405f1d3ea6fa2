# vxt, the console converter: its portable logic as the library vx_vxt (with its unit tests),
# and a thin main over the native platform.
vx_folder(vxt ${CMAKE_CURRENT_SOURCE_DIR}/vxt
  DEPS vx_ui vx_settings vx_core vx_headless vx_platform
  TEST_DEPS vx_testing)

if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/vxt_main.cpp)
  add_executable(vxt ${CMAKE_CURRENT_SOURCE_DIR}/vxt_main.cpp)
  target_link_libraries(vxt PRIVATE vx_vxt vx_native)
  if(WIN32)
    # A console program; the static runtime lets it run without the compiler's DLLs beside it.
    target_link_options(vxt PRIVATE -static)
  endif()
endif()
