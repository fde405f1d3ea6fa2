# The libFuzzer targets (VX_FUZZ, with clang: the preset "fuzz"): the settings file, the
# decoder and the vector kernels, each run briefly by CTest over its corpus. The libraries are
# compiled with the preset's coverage and sanitizer flags; the targets link libFuzzer.
if(NOT VX_FUZZ)
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "VX_FUZZ needs clang (libFuzzer): use the preset fuzz")
endif()
enable_testing()
# vx_fuzz_target(NAME SOURCE MAX_LEN N LIBS lib...): the fuzz target NAME on inputs of up to N
# bytes, run by the test NAME for VX_FUZZ_SECONDS.
function(vx_fuzz_target name source)
  cmake_parse_arguments(ARG "" "MAX_LEN" "LIBS" ${ARGN})
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(vx_fuzzers ${name})
  set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
  file(MAKE_DIRECTORY ${corpus})
  add_test(NAME ${name}
    COMMAND ${name} -max_total_time=${VX_FUZZ_SECONDS} -max_len=${ARG_MAX_LEN} ${corpus})
endfunction()
set(VX_FUZZ_SECONDS 10 CACHE STRING "How long each fuzz test runs")
add_custom_target(vx_fuzzers)
vx_fuzz_target(settings_file_fuzzer ${PROJECT_SOURCE_DIR}/settings/fuzz/settings_file_fuzzer.cpp
  MAX_LEN 512 LIBS vx_settings vx_test_support)
vx_fuzz_target(include_decoder_fuzzer ${PROJECT_SOURCE_DIR}/core/fuzz/include_decoder_fuzzer.cpp
  MAX_LEN 512 LIBS vx_core)
vx_fuzz_target(kernels_fuzzer ${PROJECT_SOURCE_DIR}/core/fuzz/kernels_fuzzer.cpp
  MAX_LEN 4096 LIBS vx_core)
