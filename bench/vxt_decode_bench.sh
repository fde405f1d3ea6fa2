#!/usr/bin/env bash
# Speed and memory of vxt --decode on 1 GiB of include text in two shapes, against cat of the
# same text.
#   bench/vxt_decode_bench.sh [VXT_BINARY]     (default: build/native/app/vxt, built when missing)
# Prints the wall-clock times (best of a few runs), the rate in GB/s of text (target: at least
# 1), vxt's peak memory (maximum resident set size; target: a few MiB, flat whatever the size)
# and the ratio to cat. BENCH_DIR chooses the scratch folder (it needs about 2.5 GiB); BENCH_MIB
# the size of the text.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=bench_lib.sh
source "$(dirname "$0")/bench_lib.sh"
vxt=$(bench_vxt "${1:-}")
bench_require /usr/bin/time

mib=${BENCH_MIB:-1024}
runs=3
bench_scratch vxt-decode-bench

# Runs a command with standard input from $1 and standard output to /dev/null; the best time in
# $best, its peak memory in $rss_kib.
no_output() { rm -f "$scratch/out.bin"; }
measure() {
  local in=$1
  shift
  best_of no_output "$in" /dev/null "$@"
}

peak=0
# One shape of text: its name, the bytes of text per 16 bytes of input, then vxt's flags.
bench_shape() {
  local name=$1 per16=$2
  shift 2
  local flags=("$@") input_bytes text_bytes pipe pipe_rss file file_rss cat_time
  input_bytes=$((mib * 1024 * 1024 * 16 / per16))
  head -c "$input_bytes" /dev/urandom >"$scratch/random.bin"
  "$vxt" "${flags[@]}" -o "$scratch/text.inc" "$scratch/random.bin"
  text_bytes=$(stat -c %s "$scratch/text.inc")
  cat "$scratch/text.inc" >/dev/null # into the page cache, like every later read

  measure "$scratch/text.inc" "$vxt" "${flags[@]}" --decode -
  pipe=$best pipe_rss=$rss_kib
  measure /dev/null "$vxt" "${flags[@]}" --decode -o "$scratch/out.bin" "$scratch/text.inc"
  file=$best file_rss=$rss_kib
  cmp -s "$scratch/out.bin" "$scratch/random.bin" || { echo "vxt_decode_bench: wrong bytes" >&2; exit 1; }
  measure "$scratch/text.inc" cat
  cat_time=$best

  printf '%s: %d bytes of text for %d bytes\n' "$name" "$text_bytes" "$input_bytes"
  printf '  %-36s %8.3f s  %6.2f GB/s  max RSS %6.1f MiB\n' "vxt --decode, standard streams" \
    "$pipe" "$(calc "$text_bytes / $pipe / 1e9")" "$(calc "$pipe_rss / 1024")"
  printf '  %-36s %8.3f s  %6.2f GB/s  max RSS %6.1f MiB\n' "vxt --decode, file to file" \
    "$file" "$(calc "$text_bytes / $file / 1e9")" "$(calc "$file_rss / 1024")"
  printf '  %-36s %8.3f s   (vxt / cat: %.2f x)\n' "cat of the text to /dev/null" "$cat_time" \
    "$(calc "$pipe / $cat_time")"
  printf '  rate: %.2f GB/s of text (target: at least 1)\n' "$(calc "$text_bytes / $file / 1e9")"
  peak=$((pipe_rss > peak ? pipe_rss : peak))
  peak=$((file_rss > peak ? file_rss : peak))
  rm -f "$scratch/text.inc" "$scratch/random.bin" "$scratch/out.bin"
}

# "db " and 16 values of "0x..," and CR LF: 85 bytes; "db " and 16 decimal values: about 63.
bench_shape "hex 0x%s, 16 per line, array" 85 \
  --no-settings --base hex --hex-format '0x%s' --per-line 16 --array --prefix 'db '
bench_shape "decimal, 16 per line" 63 --no-settings --base dec --per-line 16 --prefix 'db '
printf 'vxt peak memory: %.1f MiB (target: a few MiB)\n' "$(calc "$peak / 1024")"
