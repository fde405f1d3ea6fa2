# Without the tests (VX_TESTS off), test programs are not defined and GoogleTest is not needed.
if(NOT VX_TESTS)
  function(vx_add_test_program name)
  endfunction()
  return()
endif()

# GoogleTest: Debian's packaged library natively; built from /usr/src/googletest when cross compiling.
if(CMAKE_CROSSCOMPILING)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  set(VX_GTEST_LIBS gtest gmock gtest_main)
else()
  find_package(GTest REQUIRED)
  set(VX_GTEST_LIBS GTest::gtest GTest::gmock GTest::gtest_main)
endif()
include(GoogleTest)

# vx_add_test_program(NAME SOURCES ... LIBS ...): a GoogleTest program whose tests CTest lists.
function(vx_add_test_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} ${VX_GTEST_LIBS})
  if(CMAKE_CROSSCOMPILING)
    # Under Wine the test program finds none of the compiler's DLLs: link them in.
    target_link_options(${name} PRIVATE -static)
    # Listing the tests would run every program under Wine at build time; ask it when CTest runs.
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
