# The layers of ARCHITECTURE.md held against every include of the sources.
if(NOT CMAKE_CROSSCOMPILING)
  vx_add_test_program(vx_layering_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/layering_test.cpp
    LIBS vx_test_support)
  target_compile_definitions(vx_layering_tests PRIVATE VX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
