# vxt, the console converter: a thin main over vx_cli and the native platform.
add_executable(vxt vxt_main.cpp)
target_link_libraries(vxt PRIVATE vx_cli vx_native)
if(WIN32)
  # A console program; the static runtime lets it run without the compiler's DLLs beside it.
  target_link_options(vxt PRIVATE -static)
endif()
