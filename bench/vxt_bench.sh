#!/usr/bin/env bash
# Speed and memory of vxt on a 256 MiB random file, against xxd -i and cat.
#   bench/vxt_bench.sh [VXT_BINARY]     (default: build/native/app/vxt, built when missing)
# Prints the wall-clock times (best of a few runs), vxt's peak memory (maximum resident set
# size), and the ratios to the targets: at least 50 times faster than xxd -i, writing the file
# at most 1.5 times the time of cat writing a file of the same size, replacing an existing
# output at most 1.5 times the time of cat writing over an existing file of that size, peak
# memory under 16 MiB, and --style c (a declaration around the values, 12 per line) at most 1.1
# times the time of the plain hexadecimal conversion, with the same memory.
# BENCH_DIR chooses the scratch folder (it needs about 3 GiB); BENCH_MIB the input size.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=bench_lib.sh
source "$(dirname "$0")/bench_lib.sh"
vxt=$(bench_vxt "${1:-}")
bench_require xxd /usr/bin/time

mib=${BENCH_MIB:-256}
runs=3
bench_scratch vxt-bench
input=$scratch/random.bin
head -c $((mib * 1024 * 1024)) /dev/urandom >"$input"
cat "$input" >/dev/null  # into the page cache, like every later read

flags=(--no-settings --base hex --hex-format '0x%s' --per-line 16 --array)

# Runs a command with its standard output sent to $1, after removing $2 (unless it is empty) so
# that each run writes a new file; the best time in $best, its peak memory in $rss_kib.
fresh=
fresh_start() {
  if [ -n "$fresh" ]; then rm -f "$fresh"; fi
  sync
}
measure() {
  local out=$1
  fresh=$2
  shift 2
  best_of fresh_start /dev/null "$out" "$@"
}

measure /dev/null "" "$vxt" "${flags[@]}" -o - "$input"
vxt_null=$best vxt_null_rss=$rss_kib
measure /dev/null "" "$vxt" --no-settings --style c -o - "$input"
vxt_style=$best vxt_style_rss=$rss_kib
measure /dev/null "$scratch/out.inc" "$vxt" "${flags[@]}" -o "$scratch/out.inc" "$input"
vxt_file=$best vxt_file_rss=$rss_kib
out_bytes=$(stat -c %s "$scratch/out.inc")

measure "$scratch/copy.inc" "$scratch/copy.inc" cat "$scratch/out.inc"
cat_file=$best

# The common rebuild: the output (and cat's copy) exist from the runs above and are written over.
measure /dev/null "" "$vxt" "${flags[@]}" -o "$scratch/out.inc" "$input"
vxt_over=$best
measure "$scratch/copy.inc" "" cat "$scratch/out.inc"
cat_over=$best
rm -f "$scratch/copy.inc"

runs=1 # xxd is slow; one run tells enough
measure /dev/null "" xxd -i "$input"
xxd_null=$best

printf 'input: %d MiB random bytes; vxt output: %d bytes\n' "$mib" "$out_bytes"
printf '%-44s %8.3f s   max RSS %6.1f MiB\n' "vxt 0x%s, 16 per line, array, to /dev/null" \
  "$vxt_null" "$(calc "$vxt_null_rss / 1024")"
printf '%-44s %8.3f s   max RSS %6.1f MiB\n' "vxt 0x%s, 16 per line, array, to a file" \
  "$vxt_file" "$(calc "$vxt_file_rss / 1024")"
printf '%-44s %8.3f s   max RSS %6.1f MiB\n' "vxt --style c, to /dev/null" \
  "$vxt_style" "$(calc "$vxt_style_rss / 1024")"
printf '%-44s %8.3f s\n' "xxd -i to /dev/null" "$xxd_null"
printf '%-44s %8.3f s\n' "cat of a file of vxt's output size" "$cat_file"
printf '%-44s %8.3f s\n' "vxt replacing its existing output" "$vxt_over"
printf '%-44s %8.3f s\n' "cat over an existing file of that size" "$cat_over"
printf 'xxd -i / vxt (to /dev/null): %7.1f x   (target: at least 50)\n' \
  "$(calc "$xxd_null / $vxt_null")"
printf 'vxt / cat (writing a file):  %7.2f x   (target: at most 1.5)\n' \
  "$(calc "$vxt_file / $cat_file")"
printf 'vxt / cat (over an existing file): %5.2f x   (target: at most 1.5)\n' \
  "$(calc "$vxt_over / $cat_over")"
printf 'vxt --style c / hex (to /dev/null): %5.2f x   (target: at most 1.1)\n' \
  "$(calc "$vxt_style / $vxt_null")"
peak=$((vxt_null_rss > vxt_file_rss ? vxt_null_rss : vxt_file_rss))
peak=$((vxt_style_rss > peak ? vxt_style_rss : peak))
printf 'vxt peak memory:            %7.1f MiB (target: under 16)\n' "$(calc "$peak / 1024")"
