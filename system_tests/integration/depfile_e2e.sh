#!/usr/bin/env bash
# The dependency file of vxt read by the real GNU Make and Ninja, for names with blanks, "#", "$"
# and a backslash before a blank (and by Make for the folder names of real projects, "'", "&",
# parentheses): each tool rebuilds when the input or the settings file changes and not otherwise.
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
# Ninja ends a name at "'" and "&"; Make reads them, and parentheses that are no archive member.
tool="make, odd names"
input="Bob's (v2) & co.bin"
printf '\001' >"$input"
# The rule names no input of its own: the dependency file alone brings it in.
cat >Makefile <<MAKE
out.inc:
	'$vxt' --no-settings --depfile out.d -o '\$@' "$input"
-include out.d
MAKE
make >/dev/null || fail "the build failed"
[ "$(cat out.d)" = "out.inc: Bob's\ (v2)\ &\ co.bin" ] || fail "depfile: $(cat out.d)"
make -q || fail "not up to date after the build"
touch -- "$input"
! make -q || fail "touching the input did not make it out of date"
make >/dev/null
make -q || fail "not up to date after touching the input and building"
# Brackets are escaped: Make would read "sq[1].bin" as a pattern and look at sq1.bin instead.
tool="make, brackets"
rm -f out.inc out.d
printf '\001' >"sq[1].bin"
printf '\002' >sq1.bin
cat >Makefile <<MAKE
out.inc:
	'$vxt' --no-settings --depfile out.d -o '\$@' "sq[1].bin"
-include out.d
MAKE
make >/dev/null || fail "the build failed"
make -q || fail "not up to date after the build"
touch sq1.bin
make -q || fail "touching sq1.bin made it out of date"
touch -- "sq[1].bin"
! make -q || fail "touching sq[1].bin did not make it out of date"
echo "depfile: passed"
