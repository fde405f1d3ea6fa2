# vx_folder(NAME SOURCES <file>... [TESTS <file>...] [DEPS <lib>...] [TEST_DEPS <lib>...]):
# a static library vx_NAME of the sources, linking DEPS, and, with TESTS, a test program
# vx_NAME_tests that CTest runs, linking vx_NAME and TEST_DEPS. Files are named relative to the
# calling folder. The tests' paths are kept in the global property VX_NAME_TESTS, for builds
# that run them elsewhere (the web build runs the engine's under node).
function(vx_folder name)
  cmake_parse_arguments(ARG "" "" "SOURCES;TESTS;DEPS;TEST_DEPS" ${ARGN})
  add_library(vx_${name} STATIC ${ARG_SOURCES})
  target_include_directories(vx_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(vx_${name} PUBLIC ${ARG_DEPS})
  list(TRANSFORM ARG_TESTS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE test_paths)
  set_property(GLOBAL PROPERTY VX_${name}_TESTS ${test_paths})
  if(ARG_TESTS)
    vx_add_test_program(vx_${name}_tests SOURCES ${ARG_TESTS} LIBS vx_${name} ${ARG_TEST_DEPS})
  endif()
endfunction()
