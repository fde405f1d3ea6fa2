#!/usr/bin/env bash
# The engine's line kernels against the slot path and against the floors, side by side in one
# run, on a random file (BENCH_MIB MiB, default 256):
#   bench/kernels_bench.sh [VXT_BINARY [EARLIER_VXT_BINARY]]
# For each shape: vxt with each kernel this processor runs (VXT_KERNEL=scalar is the slot path)
# and, when given, an earlier vxt, to /dev/null; the floor there is reading the input plus
# producing the text's size in 64 KiB blocks. Then shape a into a new file against cat writing
# the prepared text into a new file, and decoding shapes a, c, d and e against cat of the text
# (a named file, read twice since it is checked before anything is written, and standard input,
# read once).
# Targets: shape a within 2.0x of the floor with avx2 and 1.5x with avx512; the other shapes at
# least 2x the earlier binary's speed with avx2 (decimal 1.5x); a new file within 1.25x of cat;
# decoding shape a within 2x of cat, shape c within 5x; never slower than the slot path or the
# earlier binary; memory flat.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=bench_lib.sh
source "$(dirname "$0")/bench_lib.sh"
vxt=$(bench_vxt "${1:-}")
earlier=${2:-}
bench_require /usr/bin/time

mib=${BENCH_MIB:-256}
runs=${runs:-5}
bench_scratch kernels-bench
input=$scratch/random.bin
head -c $((mib * 1024 * 1024)) /dev/urandom >"$input"
cat "$input" >/dev/null

names=(a b c d e)
shapes=(
  "-b hex -x 0x%s -n 16 --array -p ''"
  ""
  "-b dec -p '.byte ' -n 16"
  "-b bin -p 'db ' -n 16 --array"
  "-b dec -w 3 -p 'db ' -n 16 -l first"
)
# VXT_KERNEL only lowers vxt's choice, so the list follows what the processor has.
kernels=(scalar)
if grep -qw avx2 /proc/cpuinfo; then kernels+=(avx2); fi
if grep -qw avx512_vbmi2 /proc/cpuinfo && grep -qw avx512vbmi /proc/cpuinfo; then kernels+=(avx512); fi

run_vxt() { # KERNEL SHAPE OUT
  # shellcheck disable=SC2034 # out is read inside the eval
  local kernel=$1 shape=$2 out=$3
  eval "VXT_KERNEL=$kernel best_of : /dev/null \"\$out\" \"\$vxt\" --no-settings $shape -o - \"\$input\""
}
nothing() { :; }
ratio() { calc "$1 / $2"; }
# ", N.NNx the earlier binary" for a time, when an earlier binary was timed for this shape.
over_earlier() { [ -z "$earlier" ] || printf ', %5.2fx the earlier binary'\''s speed' "$(ratio "$earlier_time" "$1")"; }

printf 'input: %d MiB random bytes; best of %d; times in seconds, ratios to the floor\n' "$mib" "$runs"
for i in "${!names[@]}"; do
  shape=${shapes[$i]}
  eval "\"\$vxt\" --no-settings $shape -o - \"\$input\"" >"$scratch/text.inc"
  text_bytes=$(stat -c %s "$scratch/text.inc")
  best_of nothing "$input" /dev/null cat
  read_input=$best
  best_of nothing /dev/null /dev/null dd if=/dev/zero of=/dev/null bs=64K count=$((text_bytes / 65536 + 1)) status=none
  floor=$(calc "$read_input + $best")
  printf '\nshape %s: %s (%d bytes of text); floor %.3f\n' "${names[$i]}" "${shape:-(defaults)}" \
    "$text_bytes" "$floor"
  if [ -n "$earlier" ]; then
    eval "best_of : /dev/null /dev/null \"\$earlier\" --no-settings $shape -o - \"\$input\""
    earlier_time=$best
    printf '  %-8s %8.3f  %5.2fx floor  (the earlier binary)\n' earlier "$best" \
      "$(ratio "$best" "$floor")"
  fi
  slot=
  for kernel in "${kernels[@]}"; do
    run_vxt "$kernel" "$shape" /dev/null
    [ -n "$slot" ] || slot=$best
    printf '  %-8s %8.3f  %5.2fx floor  %5.2fx faster than the slot path%s  max RSS %5.1f MiB\n' \
      "$kernel" "$best" "$(ratio "$best" "$floor")" "$(ratio "$slot" "$best")" \
      "$(over_earlier "$best")" "$(calc "$rss_kib / 1024")"
  done
done

remove_new() { rm -f "$scratch/new.inc"; sync; }
best_of remove_new /dev/null /dev/null "$vxt" --no-settings -b hex -x 0x%s -n 16 --array -p '' \
  -o "$scratch/new.inc" "$input"
vxt_file=$best
cat "$scratch/text.inc" >/dev/null
eval "\"\$vxt\" --no-settings ${shapes[0]} -o - \"\$input\"" >"$scratch/a.inc"
best_of remove_new "$scratch/a.inc" "$scratch/new.inc" cat
cat_file=$best
printf '\nshape a into a new file: vxt %.3f, cat of the prepared text %.3f: %.2fx (target 1.25)\n' \
  "$vxt_file" "$cat_file" "$(ratio "$vxt_file" "$cat_file")"

# Decoding: each kernel the processor runs for decoding (scalar is the plain readers).
decoders=("${kernels[@]}")
for i in 0 2 3 4; do
  shape=${shapes[$i]}
  eval "\"\$vxt\" --no-settings $shape -o - \"\$input\"" >"$scratch/d.inc"
  best_of nothing "$scratch/d.inc" /dev/null cat
  cat_text=$best
  printf 'decoding shape %s: cat of the text %.3f\n' "${names[$i]}" "$cat_text"
  if [ -n "$earlier" ]; then
    eval "best_of : /dev/null /dev/null \"\$earlier\" --no-settings $shape --decode -o - \"\$scratch/d.inc\""
    earlier_time=$best
    printf '  %-8s %8.3f  %5.2fx cat  (the earlier binary)\n' earlier "$best" "$(ratio "$best" "$cat_text")"
  fi
  for kernel in "${decoders[@]}"; do
    eval "VXT_KERNEL=$kernel best_of : /dev/null /dev/null \"\$vxt\" --no-settings $shape --decode -o - \"\$scratch/d.inc\""
    printf '  %-8s %8.3f  %5.2fx cat%s  max RSS %5.1f MiB\n' "$kernel" "$best" \
      "$(ratio "$best" "$cat_text")" "$(over_earlier "$best")" "$(calc "$rss_kib / 1024")"
  done
  # A named file is checked whole before anything is written, so it is read twice; standard
  # input is read once.
  eval "best_of : \"\$scratch/d.inc\" /dev/null \"\$vxt\" --no-settings $shape --decode -o - -"
  printf '  %-8s %8.3f  %5.2fx cat  (standard input, read once)\n' "${kernels[-1]}" "$best" \
    "$(ratio "$best" "$cat_text")"
done
