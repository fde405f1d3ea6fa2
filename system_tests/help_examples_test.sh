#!/usr/bin/env bash
# The examples that end vxt --help, run as they stand, in order, in an empty folder that holds
# only the files they name (font.bin, disk.img); each must succeed.
# Usage: help_examples_test.sh VXT
set -euo pipefail
vxt=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The commands: the lines of the examples that start with "vxt", without what follows two blanks.
examples=$("$vxt" --help | sed -n '/^Examples:$/,$p' | sed -n 's/^  \(vxt .*\)$/\1/p' |
  sed 's/  .*//')
[ "$(wc -l <<<"$examples")" -ge 4 ] || fail "--help ends with too few examples: $examples"

mkdir "$work/bin"
ln -s "$vxt" "$work/bin/vxt"
head -c 256 /dev/urandom >"$work/font.bin"
head -c 2048 /dev/urandom >"$work/disk.img"
while IFS= read -r example; do
  (cd "$work" && PATH="$work/bin:$PATH" bash -euo pipefail -c "$example") >"$work/log" 2>&1 ||
    fail "'$example' failed: $(cat "$work/log")"
done <<<"$examples"
cmp "$work/copy.bin" "$work/font.bin" || fail "the decoded copy differs"
for made in font.h font.inc disk.inc font.s font.d; do
  [ -s "$work/$made" ] || fail "no $made"
done
