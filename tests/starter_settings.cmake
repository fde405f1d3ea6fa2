# The starter settings file of the packages, read through the program's flow and through vxt.
if(NOT WIN32)
  vx_add_test_program(vx_starter_settings_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/starter_settings_test.cpp
    LIBS vx_vxt vx_ui vx_headless vx_testing)
  target_compile_definitions(vx_starter_settings_tests PRIVATE
    VX_STARTER_SETTINGS="${PROJECT_SOURCE_DIR}/packaging/vxt.ini")
endif()
