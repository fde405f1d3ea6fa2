# The whole program over the real files of a temporary folder: POSIX builds only.
if(NOT WIN32)
  vx_add_test_program(vx_program_files_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/program_files_test.cpp
    LIBS vx_ui vx_headless vx_native vx_test_support)
endif()
