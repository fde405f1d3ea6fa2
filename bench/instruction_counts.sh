#!/usr/bin/env bash
# Instructions the engine and the decoder execute on their benchmarks' inputs, counted by
# callgrind: unlike a timing, the count repeats exactly from run to run, so a change can be
# compared with the one before it on a busy machine. One iteration of each benchmark is counted,
# from the call of the measured function to its return (the inputs are built before it).
#   bench/instruction_counts.sh [BUILD_DIR]    (default build/native, built when missing)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/native}
engine=$build/bench/vx_engine_bench
decoder=$build/bench/vx_decoder_bench
if [ ! -x "$engine" ] || [ ! -x "$decoder" ]; then
  (cd "$root" && cmake --preset native >/dev/null &&
    cmake --build "$build" -j 8 --target vx_engine_bench vx_decoder_bench) >&2
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/instruction_counts.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# count BINARY FILTER FUNCTION: the instructions of the calls of FUNCTION (a callgrind pattern)
# in the benchmark that FILTER selects.
count() {
  valgrind --tool=callgrind --callgrind-out-file="$scratch/out" --toggle-collect="$3" \
    "$1" --benchmark_filter="$2" --benchmark_min_time=0.0001 >/dev/null 2>"$scratch/log"
  awk '/^summary:/ { print $2 }' "$scratch/out"
}

printf '%-34s %14s\n' benchmark instructions
for base in hex decimal binary; do
  printf '%-34s %14s\n' "engine utf8_sink/$base" \
    "$(count "$engine" "^utf8_sink/$base/" '*Utf8Sink<*')"
  printf '%-34s %14s\n' "engine text_sink_reused/$base" \
    "$(count "$engine" "^text_sink_reused/$base/" '*TextSinkReused*')"
done
for shape in hex_0x_16_array hex_plain decimal binary c_style; do
  printf '%-34s %14s\n' "decoder $shape" \
    "$(count "$decoder" "^Decode/$shape\$" 'vx::DecodeIncludeText*')"
done
