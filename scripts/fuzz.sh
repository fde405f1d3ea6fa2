#!/usr/bin/env bash
# Builds the libFuzzer targets with the CMake preset "fuzz" (clang, ASan, UBSan) and runs each
# for the seconds given as the first argument (default 60), or only the targets named after it:
#   scripts/fuzz.sh 300 include_decoder_fuzzer
# Each target keeps its corpus in build/fuzz/<target>_corpus. The tests (scripts/test.sh) run
# them for a few seconds each.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(settings_file_fuzzer include_decoder_fuzzer kernels_fuzzer)
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j 8
for target in "${targets[@]}"; do
  echo "=== $target for ${seconds}s"
  mkdir -p "build/fuzz/${target}_corpus"
  max_len=512
  [ "$target" = kernels_fuzzer ] && max_len=4096
  "build/fuzz/$target" -max_total_time="$seconds" -max_len=$max_len "build/fuzz/${target}_corpus"
done
