#!/usr/bin/env bash
# What --if-changed costs and saves on a 256 MiB random input (about 1.3 GB of text):
#   bench/if_changed_bench.sh [VXT_BINARY]   (default: build/native/app/vxt, built when missing)
# Times (best of a few runs) of a plain run that replaces the output, and of --if-changed runs
# whose existing output is identical (the comparison, then nothing replaced) or differs in its
# last byte (the comparison reads it all, then the output is replaced), with their ratios to the
# plain run. BENCH_DIR chooses the scratch folder (about 3 GiB); BENCH_MIB the input size.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=bench_lib.sh
source "$(dirname "$0")/bench_lib.sh"
vxt=$(bench_vxt "${1:-}")

mib=${BENCH_MIB:-256}
runs=3
bench_scratch vxt-bench
input=$scratch/random.bin
output=$scratch/out.inc
head -c $((mib * 1024 * 1024)) /dev/urandom >"$input"
flags=(--no-settings --base hex --hex-format '0x%s' --per-line 16 --array)
"$vxt" "${flags[@]}" -o "$scratch/same.inc" "$input"
cp "$scratch/same.inc" "$scratch/other.inc"
printf 'X' | dd of="$scratch/other.inc" bs=1 seek=$(($(stat -c %s "$scratch/other.inc") - 1)) \
  conv=notrunc status=none

# Runs vxt with the output first made a copy of $1; the best time in $best.
start=
output_from_start() {
  cp "$start" "$output"
  cat "$input" "$output" >/dev/null # both in the page cache, as after a build
  sync
}
measure() {
  start=$1
  shift
  best_of output_from_start /dev/null /dev/null "$vxt" "${flags[@]}" "$@" -o "$output" "$input"
}

measure "$scratch/other.inc"
plain=$best
measure "$scratch/same.inc" --if-changed
same=$best
cmp -s "$output" "$scratch/same.inc" || { echo "if_changed_bench: wrong output" >&2; exit 1; }
measure "$scratch/other.inc" --if-changed
differs=$best
cmp -s "$output" "$scratch/same.inc" || { echo "if_changed_bench: output not replaced" >&2; exit 1; }

printf 'input: %d MiB random bytes; output: %d bytes\n' "$mib" "$(stat -c %s "$output")"
printf '%-52s %8.3f s\n' "plain run, output replaced" "$plain"
printf '%-52s %8.3f s   %5.2f x the plain run\n' "--if-changed, output identical (kept)" \
  "$same" "$(calc "$same / $plain")"
printf '%-52s %8.3f s   %5.2f x the plain run\n' "--if-changed, last byte differs (replaced)" \
  "$differs" "$(calc "$differs / $plain")"
