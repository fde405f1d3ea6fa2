# The starter settings file of the packages, read through the program's flow and through vxt.
if(NOT WIN32)
  vx_add_test_program(vx_starter_settings_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/starter_settings_test.cpp
    LIBS vx_cli vx_ui vx_headless vx_test_support)
  target_compile_definitions(vx_starter_settings_tests PRIVATE
    VX_STARTER_SETTINGS="${PROJECT_SOURCE_DIR}/packaging/vxt.ini")
endif()
