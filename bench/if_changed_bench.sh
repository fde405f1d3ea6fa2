#!/usr/bin/env bash
# What --if-changed costs and saves on a 256 MiB random input (about 1.3 GB of text):
#   bench/if_changed_bench.sh [VXT_BINARY]   (default: build/native/app/vxt, built when missing)
# Times (best of a few runs) of a plain run that replaces the output, and of --if-changed runs
# whose existing output is identical (the comparison, then nothing replaced) or differs in its
# last byte (the comparison reads it all, then the output is replaced), with their ratios to the
# plain run. BENCH_DIR chooses the scratch folder (about 3 GiB); BENCH_MIB the input size.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
vxt=${1:-$root/build/native/app/vxt}
if [ ! -x "$vxt" ]; then
  (cd "$root" && cmake --preset native >/dev/null && cmake --build --preset native --target vxt) >&2
fi

mib=${BENCH_MIB:-256}
runs=3
scratch=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/vxt-bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
input=$scratch/random.bin
output=$scratch/out.inc
head -c $((mib * 1024 * 1024)) /dev/urandom >"$input"
flags=(--no-settings --base hex --hex-format '0x%s' --per-line 16 --array)
"$vxt" "${flags[@]}" -o "$scratch/same.inc" "$input"
cp "$scratch/same.inc" "$scratch/other.inc"
printf 'X' | dd of="$scratch/other.inc" bs=1 seek=$(($(stat -c %s "$scratch/other.inc") - 1)) \
  conv=notrunc status=none

calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }

# Runs vxt $runs times with the output first made a copy of $1; leaves the best time in $best.
measure() {
  local start=$1 t0 t1 elapsed
  shift
  best=
  for ((r = 0; r < runs; r++)); do
    cp "$start" "$output"
    cat "$input" "$output" >/dev/null  # both in the page cache, as after a build
    sync
    t0=$(date +%s.%N)
    "$vxt" "${flags[@]}" "$@" -o "$output" "$input"
    t1=$(date +%s.%N)
    elapsed=$(calc "$t1 - $t0")
    if [ -z "$best" ] || [ "$(calc "$elapsed < $best")" != 0.000000 ]; then best=$elapsed; fi
  done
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
