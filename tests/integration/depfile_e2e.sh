#!/usr/bin/env bash
# The dependency file of vxt read by the real GNU Make and Ninja, for names with blanks, "#", "$"
# and a backslash before a blank: each tool rebuilds when the input or the settings file changes
# and not otherwise.
# Usage: depfile_e2e.sh BUILD_DIR (holding app/vxt).
set -euo pipefail
vxt=$(cd "$1" && pwd)/app/vxt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
tool=

fail() {
  echo "FAIL [$tool]: $*" >&2
  exit 1
}

input='in put#1$.bin'
settings='set\ tings $#.ini'
printf '\001\002\003' >"$input"
printf '[user]\r\nnbase = 2\r\n' >"$settings"

# Make names the files as written in the rule; the recipe gets them unescaped.
cat >Makefile <<MAKE
out\ file.inc: in\ put\#1\$\$.bin
	'$vxt' --settings 'set\ tings \$\$#.ini' --depfile out.d -o '\$@' '\$<'
-include out.d
MAKE
# Ninja quotes $out and $in itself.
cat >build.ninja <<NINJA
rule vxt
  command = '$vxt' --settings 'set\\ tings \$\$#.ini' --depfile out.d -o \$out \$in
  depfile = out.d
  deps = gcc
build out\$ file.inc: vxt in\$ put#1\$\$.bin
NINJA

up_to_date() {
  if [ "$tool" = make ]; then make -q >/dev/null 2>&1; else
    [ "$(ninja -n 2>&1)" = "ninja: no work to do." ]
  fi
}
run() { if [ "$tool" = make ]; then make >/dev/null; else ninja >/dev/null; fi; }

for tool in make ninja; do
  rm -f 'out file.inc' out.d .ninja_deps .ninja_log
  run
  [ "$(cat 'out file.inc')" = "01,02,03" ] || fail "unexpected text: $(cat 'out file.inc')"
  up_to_date || fail "not up to date after the build"
  for changed in "$input" "$settings"; do
    touch -- "$changed"
    ! up_to_date || fail "touching $changed did not make it out of date"
    run
    up_to_date || fail "not up to date after touching $changed and building"
  done
done
echo "depfile: passed"
