# The manual page, the options reference and the bash completion checked against vxt's flag
# table. The first and last are installed by the Debian package only, so the test runs natively.
if(NOT WIN32)
  vx_add_test_program(vx_flag_docs_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/flag_docs_test.cpp
    LIBS vx_cli vx_test_support)
  target_compile_definitions(vx_flag_docs_tests PRIVATE
    VX_MANUAL_PAGE="${PROJECT_SOURCE_DIR}/doc/vxt.1"
    VX_OPTIONS_REFERENCE="${PROJECT_SOURCE_DIR}/doc/options.md"
    VX_BASH_COMPLETION="${PROJECT_SOURCE_DIR}/packaging/vxt.bash-completion")
endif()
