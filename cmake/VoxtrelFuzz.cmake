# The libFuzzer targets (VX_FUZZ, with clang: the preset "fuzz"): the settings file and the
# decoder, each with CTest running it briefly over its corpus of the run. The libraries are
# compiled with the preset's coverage and sanitizer flags; the targets link libFuzzer.
if(NOT VX_FUZZ)
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "VX_FUZZ needs clang (libFuzzer): use the preset fuzz")
endif()
enable_testing()
# vx_fuzz_target(NAME SOURCE LIBS...): the fuzz target NAME, run by the test NAME for a few
# seconds.
function(vx_fuzz_target name source)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARGN})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(vx_fuzzers ${name})
  set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
  file(MAKE_DIRECTORY ${corpus})
  add_test(NAME ${name} COMMAND ${name} -max_total_time=${VX_FUZZ_SECONDS} -max_len=512 ${corpus})
endfunction()
set(VX_FUZZ_SECONDS 10 CACHE STRING "How long each fuzz test runs")
add_custom_target(vx_fuzzers)
vx_fuzz_target(settings_file_fuzzer ${PROJECT_SOURCE_DIR}/settings/fuzz/settings_file_fuzzer.cpp
  vx_settings vx_test_support)
vx_fuzz_target(include_decoder_fuzzer ${PROJECT_SOURCE_DIR}/core/fuzz/include_decoder_fuzzer.cpp
  vx_core)
