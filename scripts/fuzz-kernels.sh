#!/usr/bin/env bash
# Builds the vector kernels' libFuzzer target with clang and runs it for a few seconds (or for
# the seconds given as the first argument). Needs Debian's clang-14 and libclang-rt-14-dev; not
# part of the default builds. Kernels this processor does not run are not exercised.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
out=build/kernels-fuzz
mkdir -p "$out/corpus"
sources=(core/fuzz/kernels_fuzzer.cpp)
for file in core/*.cpp; do
  case $file in *_test.cpp) ;; *) sources+=("$file") ;; esac
done
clang++-14 -std=c++20 -Wall -Wextra -Wpedantic -g -O1 -I. -fsanitize=fuzzer,address,undefined \
  -fno-sanitize-recover=all "${sources[@]}" -o "$out/kernels_fuzzer"
"$out/kernels_fuzzer" -max_total_time="$seconds" -max_len=4096 "$out/corpus"
