# VX_TESTS and VX_BENCH: whether the tests (GoogleTest) and the benchmarks (Google Benchmark) are
# built. Not given (-D), each is on where Voxtrel is the top-level project and its library is
# found, and otherwise off with a line saying how to get it; given ON, the library is required
# (the presets give it, so that CI fails without the library).

# Sets ${out} to ON when GoogleTest with GoogleMock can be used for this build.
function(_vx_googletest_found out)
  if(CMAKE_CROSSCOMPILING)
    # Built from Debian's sources for the target (cmake/VoxtrelTesting.cmake).
    if(EXISTS /usr/src/googletest/CMakeLists.txt)
      set(${out} ON PARENT_SCOPE)
    else()
      set(${out} OFF PARENT_SCOPE)
    endif()
    return()
  endif()
  find_package(GTest QUIET)
  if(TARGET GTest::gtest AND TARGET GTest::gmock)
    set(${out} ON PARENT_SCOPE)
  else()
    set(${out} OFF PARENT_SCOPE)
  endif()
endfunction()

# Sets ${out} to ON when Google Benchmark is found.
function(_vx_benchmark_found out)
  find_package(benchmark QUIET)
  if(TARGET benchmark::benchmark)
    set(${out} ON PARENT_SCOPE)
  else()
    set(${out} OFF PARENT_SCOPE)
  endif()
endfunction()

# A found library is looked for again at each configuration (the result is not cached), so that
# installing it later and configuring again turns its part on.
if(NOT DEFINED CACHE{VX_TESTS})
  set(VX_TESTS OFF)
  if(PROJECT_IS_TOP_LEVEL)
    _vx_googletest_found(VX_TESTS)
    if(NOT VX_TESTS)
      message(STATUS "Voxtrel: GoogleTest was not found, so the tests are not built. Install it "
                     "(Debian: apt install libgtest-dev libgmock-dev googletest, or "
                     "scripts/install-deps.sh) and configure again, or give -DVX_TESTS=OFF.")
    endif()
  endif()
endif()
if(NOT DEFINED CACHE{VX_BENCH})
  set(VX_BENCH OFF)
  if(PROJECT_IS_TOP_LEVEL AND NOT WIN32)
    _vx_benchmark_found(VX_BENCH)
    if(NOT VX_BENCH)
      message(STATUS "Voxtrel: Google Benchmark was not found, so the benchmarks are not built. "
                     "Install it (Debian: apt install libbenchmark-dev, or "
                     "scripts/install-deps.sh) and configure again, or give -DVX_BENCH=OFF.")
    endif()
  endif()
endif()
