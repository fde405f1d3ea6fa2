# vxt end to end: the built binary run in temporary folders through the shell. POSIX builds only.
if(NOT WIN32)
  vx_add_test_program(vx_vxt_cli_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/vxt_cli_test.cpp
    LIBS vx_cli vx_ui vx_headless vx_native vx_test_support)
  target_compile_definitions(vx_vxt_cli_tests PRIVATE VXT_BINARY="$<TARGET_FILE:vxt>")
  add_dependencies(vx_vxt_cli_tests vxt)
endif()
