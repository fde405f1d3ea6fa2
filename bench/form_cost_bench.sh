#!/usr/bin/env bash
# What each form costs a build: converting a random input and compiling (or assembling) the
# text into an object, as ratios to `ld -r -b binary` on the same input measured in the same run:
#   bench/form_cost_bench.sh [VXT_BINARY]   (default: build/native/app/vxt, built when missing)
# For each size (BENCH_SIZES, in MiB; default "1 8 32") and each compiler (gcc, clang, g++,
# rustc, nasm) in each of its forms: the best wall time of a few runs (BENCH_RUNS, default 2)
# and its peak memory. The array form, which costs compilers the most, is measured up to
# ARRAY_MAX_MIB (default 8; rustc: RUSTC_ARRAY_MAX_MIB, default 1). #embed is measured where
# the compiler has it. Run by hand: it takes minutes and gigabytes.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=bench_lib.sh
source "$(dirname "$0")/bench_lib.sh"
vxt=$(bench_vxt "${1:-}")

sizes=${BENCH_SIZES:-1 8 32}
runs=${BENCH_RUNS:-2}
array_max=${ARRAY_MAX_MIB:-8}
rustc_array_max=${RUSTC_ARRAY_MAX_MIB:-1}
bench_scratch vxt-form-bench
cd "$scratch"
printf '#define VOXTREL_DEFINE\n#include "x.h"\n' >def.c
cp def.c def.cpp
printf 'include!("x.h");\n' >lib.rs

# Whether a compiler reads #embed (clang 19, gcc 15 and later).
has_embed() {
  printf '#embed "lib.rs"\n' >probe.c
  "$1" -std=c2x -E probe.c >/dev/null 2>&1
}

# The command that compiles x.h for a compiler.
compile_command() {
  case $1 in
    gcc | clang) echo "$1 -std=c2x -O2 -c def.c -o x.o" ;;
    g++) echo "g++ -std=c++17 -O2 -c def.cpp -o x.o" ;;
    rustc) echo "/usr/bin/rustc --edition 2021 --crate-type lib --emit obj -C opt-level=2 -o x.o lib.rs" ;;
    nasm) echo "nasm -f elf64 -o x.o x.h" ;;
  esac
}
style_of() {
  case $1 in
    gcc | clang) echo c ;;
    g++) echo cpp ;;
    rustc) echo rust ;;
    nasm) echo nasm ;;
  esac
}
forms_of() {
  case $1 in
    gcc | clang | g++) echo "array string incbin$(has_embed "$1" && echo ' embed')" ;;
    rustc) echo "array string incbin" ;;
    nasm) echo "array incbin" ;;
  esac
}

printf '%-6s %-6s %5s  %9s %7s  %9s %7s\n' compiler form MiB seconds ratio 'peak MiB' ratio
for mib in $sizes; do
  head -c $((mib * 1024 * 1024)) /dev/urandom >data.bin
  best_of : /dev/null /dev/null ld -r -b binary -o ref.o data.bin
  ref_time=$best ref_rss=$rss_kib
  printf '%-6s %-6s %5s  %9.3f %7s  %9.1f %7s\n' ld binary "$mib" "$ref_time" 1 \
    "$(calc "$ref_rss / 1024")" 1
  for compiler in gcc clang g++ rustc nasm; do
    for form in $(forms_of "$compiler"); do
      limit=$array_max
      [ "$compiler" = rustc ] && limit=$rustc_array_max
      if [ "$form" = array ] && [ "$mib" -gt "$limit" ]; then
        printf '%-6s %-6s %5s  %9s\n' "$compiler" "$form" "$mib" "(skipped: above $limit MiB)"
        continue
      fi
      build="'$vxt' --no-settings --style $(style_of "$compiler") --form $form -o x.h data.bin && $(compile_command "$compiler")"
      best_of : /dev/null /dev/null sh -c "$build"
      printf '%-6s %-6s %5s  %9.3f %7.1f  %9.1f %7.1f\n' "$compiler" "$form" "$mib" "$best" \
        "$(calc "$best / $ref_time")" "$(calc "$rss_kib / 1024")" "$(calc "$rss_kib / $ref_rss")"
    done
  done
done
