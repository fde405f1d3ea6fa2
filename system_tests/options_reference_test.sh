#!/usr/bin/env bash
# The options reference (doc/options.md) and the manual page (doc/vxt.1) describe every flag that
# vxt --help lists, and the reference lists no flag that --help does not know.
# Usage: options_reference_test.sh VXT SOURCE_DIR
set -euo pipefail
vxt=$1
root=$2
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
flags_in() { grep -oE '(^|[ ,`(|])--?[a-zA-Z][a-z0-9-]*' | tr -d ' ,`(|' | sort -u; }

help_flags=$("$vxt" --help | flags_in)
[ -n "$help_flags" ] || fail "vxt --help lists no flags"
# The reference's option table: its rows begin with "| `-".
table_flags=$(grep -E '^\| `-' "$root/doc/options.md" | cut -d'|' -f2 | flags_in)
manual=$(sed 's/\\-/-/g' "$root/doc/vxt.1")
for flag in $help_flags; do
  grep -qx -- "$flag" <<<"$table_flags" || fail "doc/options.md's table lacks $flag"
  grep -qe "$flag\b" <<<"$manual" || fail "doc/vxt.1 lacks $flag"
done
for flag in $table_flags; do
  grep -qx -- "$flag" <<<"$help_flags" || fail "doc/options.md lists $flag, which vxt --help does not"
done
