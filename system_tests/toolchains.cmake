# Every style through its real toolchain (compilers and assemblers from Debian). POSIX builds only.
if(NOT WIN32)
  vx_add_test_program(vx_toolchain_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/toolchain_test.cpp
    LIBS vx_core vx_test_support)
  target_compile_definitions(vx_toolchain_tests PRIVATE VXT_BINARY="$<TARGET_FILE:vxt>")
  add_dependencies(vx_toolchain_tests vxt)
  vx_add_test_program(vx_form_toolchain_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/form_toolchain_test.cpp
    LIBS vx_test_support)
  target_compile_definitions(vx_form_toolchain_tests PRIVATE VXT_BINARY="$<TARGET_FILE:vxt>")
  add_dependencies(vx_form_toolchain_tests vxt)
endif()
