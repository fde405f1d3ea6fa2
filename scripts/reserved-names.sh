#!/usr/bin/env bash
# Prints, one a line, the names that a target's own tools take, for the reserved-name tables of
# core/reserved_words.cpp; run on Debian with the packages of scripts/install-deps.sh.
#   c       the C library's names (functions, objects, types, enumeration constants and macros
#           that glibc's headers declare under clang -std=c17) and the macros that GCC and
#           Clang predefine without a leading "_" for the targets they build for
#   pascal  the words that Free Pascal refuses as a constant's name in one of its modes
#   ca65    the words that ca65 refuses as a label under one of its --cpu choices
#   z80     the words that pasmo or z80asm refuse as a label
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Runs "probe WORD" for each word of standard input, eight at a time, and prints those refused.
refused_by() {
  xargs -P 8 -I{} sh -c "$1 {} >/dev/null 2>&1 || echo {}" | sort -u
}

case "${1:-}" in
  c)
    headers="assert complex ctype errno fenv float inttypes iso646 limits locale math setjmp
      signal stdalign stdarg stdatomic stdbool stddef stdint stdio stdlib stdnoreturn string
      tgmath threads time uchar wchar wctype"
    for h in $headers; do echo "#include <$h.h>"; done >all.c
    {
      clang -std=c17 -fsyntax-only -Xclang -ast-dump all.c 2>/dev/null |
        grep -E -- '-(FunctionDecl|VarDecl|TypedefDecl|EnumConstantDecl) ' | grep -v ' implicit ' |
        sed -E "s/.* (used |referenced )?([A-Za-z_][A-Za-z0-9_]*) '.*/\2/"
      gcc -std=c17 -dM -E all.c | awk '{ sub(/\(.*/, "", $2); print $2 }'
      for target in x86_64-linux-gnu i386-linux-gnu arm-linux-gnueabihf aarch64-linux-gnu \
        mips-linux-gnu mipsel-linux-gnu powerpc-linux-gnu sparc-linux-gnu riscv64-linux-gnu \
        m68k-linux-gnu s390x-linux-gnu x86_64-w64-mingw32 i686-w64-mingw32 x86_64-apple-darwin; do
        clang --target=$target -dM -E -x c /dev/null
      done | awk '{ sub(/\(.*/, "", $2); print $2 }'
      gcc -dM -E -x c /dev/null | awk '{ sub(/\(.*/, "", $2); print $2 }'
    } | grep -v '^_' | sort -u
    ;;
  pascal)
    # The compiler's token table, in capitals among its strings.
    compiler=$(fpc -PB)
    cat >probe.sh <<'PROBE'
for mode in fpc objfpc delphi tp macpas iso extendedpascal delphiunicode; do
  printf 'program p;\n{$mode %s}\nconst %s: array[0..0] of Byte = (1);\nbegin\nend.\n' \
    "$mode" "$1" >"p_$1.pas"
  fpc -v0 "p_$1.pas" >/dev/null 2>&1 || exit 1
done
PROBE
    strings -n 2 "$compiler" | grep -oE '[A-Z][A-Z0-9_]+' | sort -u |
      tr 'A-Z' 'a-z' | refused_by "sh $work/probe.sh"
    ;;
  ca65)
    cat >probe.sh <<'PROBE'
for cpu in 6502 6502X 65SC02 65C02 65816 sweet16 HuC6280 4510; do
  printf '%s:\n  .byte 1\n' "$1" >"p_$1.s"
  ca65 --cpu "$cpu" -o "p_$1.o" "p_$1.s" || exit 1
done
PROBE
    { strings -n 1 "$(command -v ca65)" | grep -E '^[A-Za-z][A-Za-z0-9]{0,3}$' | tr 'A-Z' 'a-z'
      for i in $(seq 0 15); do echo "r$i"; done; } | sort -u | refused_by "sh $work/probe.sh"
    ;;
  z80)
    cat >probe.sh <<'PROBE'
printf '%s:\n  defb 1\n' "$1" >"p_$1.asm"
pasmo "p_$1.asm" "p_$1.bin" && z80asm -o "p_$1.bin" "p_$1.asm"
PROBE
    strings -n 2 "$(command -v pasmo)" "$(command -v z80asm)" | grep -E '^[A-Za-z]+$' |
      tr 'A-Z' 'a-z' | sort -u | refused_by "sh $work/probe.sh"
    ;;
  *)
    echo "reserved-names.sh: say c, pascal, ca65 or z80" >&2
    exit 2
    ;;
esac
