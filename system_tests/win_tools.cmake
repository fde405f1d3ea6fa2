# Helpers of the Windows end-to-end scripts (system_tests/win/*_e2e.sh).
if(WIN32)
  add_executable(vx_list_items ${CMAKE_CURRENT_LIST_DIR}/win/list_items.cpp)
  target_link_libraries(vx_list_items PRIVATE vx_native)
  target_link_options(vx_list_items PRIVATE -static -municode)
endif()
