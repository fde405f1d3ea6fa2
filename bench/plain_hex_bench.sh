#!/usr/bin/env bash
# vxt's plain-hex style against xxd's plain form on the same random input, in one run: writing
# (vxt --style plain-hex against xxd -p) and reading back (vxt --decode --style plain-hex
# against xxd -r -p, target: at least 10 times faster), each from a file to a file, vxt also with
# each kernel it can run (VXT_KERNEL).
#   bench/plain_hex_bench.sh [VXT_BINARY]     (default: build/native/app/vxt, built when missing)
# BENCH_MIB sets the input's size (default 128; the text is twice that); BENCH_DIR the scratch
# folder. Both texts are checked to be the same, and both readings to give back the input.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=bench_lib.sh
source "$(dirname "$0")/bench_lib.sh"
vxt=$(bench_vxt "${1:-}")
bench_require xxd /usr/bin/time

mib=${BENCH_MIB:-128}
bench_scratch plain-hex-bench
input=$scratch/random.bin
head -c $((mib * 1024 * 1024)) /dev/urandom >"$input"

no_prepare() { :; }
# The best time of a command from /dev/null to /dev/null in $best; the command writes its own
# output file.
measure() { best_of no_prepare /dev/null /dev/null "$@"; }
same() { cmp -s "$1" "$2" || { echo "plain_hex_bench: $3 differ" >&2; exit 1; }; }

runs=1 # xxd is slow; one run tells enough
measure sh -c 'xxd -p "$1" >"$2"' sh "$input" "$scratch/xxd.txt"
xxd_write=$best
measure sh -c 'xxd -r -p "$1" >"$2"' sh "$scratch/xxd.txt" "$scratch/xxd.bin"
xxd_read=$best
same "$scratch/xxd.bin" "$input" "xxd -r -p's bytes and the input"

runs=3
printf '%d MiB of random input, %d bytes of text\n' "$mib" "$(stat -c %s "$scratch/xxd.txt")"
printf '  %-48s %8.3f s\n' "xxd -p" "$xxd_write" "xxd -r -p" "$xxd_read"
for kernel in native avx2 scalar; do
  if [ "$kernel" = native ]; then
    env=(env -u VXT_KERNEL)
  else
    env=(env VXT_KERNEL="$kernel")
  fi
  measure "${env[@]}" "$vxt" --style plain-hex -o "$scratch/vxt.txt" "$input"
  write=$best
  same "$scratch/vxt.txt" "$scratch/xxd.txt" "the texts of vxt ($kernel) and xxd -p"
  measure "${env[@]}" "$vxt" --decode --style plain-hex -o "$scratch/vxt.bin" "$scratch/xxd.txt"
  read=$best
  same "$scratch/vxt.bin" "$input" "vxt's ($kernel) bytes and the input"
  printf '  %-48s %8.3f s  (xxd -p / vxt: %6.1f x)\n' "vxt --style plain-hex, kernel $kernel" \
    "$write" "$(calc "$xxd_write / $write")"
  printf '  %-48s %8.3f s  (xxd -r -p / vxt: %6.1f x; target: at least 10)\n' \
    "vxt --decode --style plain-hex, kernel $kernel" "$read" "$(calc "$xxd_read / $read")"
done
