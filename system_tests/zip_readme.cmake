# The Windows zip's README.txt, checked against the window's control table (natively: the test
# reads the file from the sources).
if(NOT WIN32)
  vx_add_test_program(vx_zip_readme_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/zip_readme_test.cpp
    LIBS vx_ui vx_test_support)
  target_compile_definitions(vx_zip_readme_tests PRIVATE
    VX_ZIP_README="${PROJECT_SOURCE_DIR}/packaging/README.txt")
endif()
