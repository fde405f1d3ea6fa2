#!/usr/bin/env bash
# voxtrel.exe converting the file named on its command line: the ".inc" file equals what vxt
# writes for the same settings, the settings file stays as it was, and a missing input shows the
# "Error" box and writes nothing. Every run exits with 0. Run inside a session (session.sh).
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR source=session.sh
source "$here/session.sh"
exe="$build/app/voxtrel.exe"
vxt=${VXT:?VXT names the native vxt}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Settings with autosave on, a data prefix outside ASCII and every option away from its default.
write_settings() {
  printf '\xEF\xBB\xBF\r\n[general]\r\ndbstyle = d\xC3\xA9fb |dw \r\nhext = $%%s|0%%sh|0x%%s\r\n'
  printf 'binprefix = %%\r\n[user]\r\nlinenum = 1\r\nnbase = 2\r\ndprefix = 0\r\nhexf = 2\r\n'
  printf 'autosave = 1\r\nontop = 0\r\narray = 1\r\ndecimalz = 0\r\nbpl = 16\r\n'
  printf 'numberstart = 100\r\nnumberstep = 10\r\n'
}

# Runs voxtrel.exe in folder $1 with the remaining arguments; fails on an error box or a hang.
run_voxtrel() {
  local folder=$1
  shift
  (cd "$folder" && exec "$VX_WINE" "$exe" "$@") &
  local pid=$! code=0
  vx_wait_exit "$pid" 60 || code=$?
  [ "$code" -eq 0 ] || fail "voxtrel.exe $* exited with $code"
}

echo "command line: conversion with the stored options"
case1="$work/convert"
mkdir -p "$case1"
write_settings >"$case1/vxt.ini"
cp "$case1/vxt.ini" "$work/vxt.ini.before"
/usr/bin/python3 -c 'import sys; sys.stdout.buffer.write(bytes(range(256)) * 3 + b"tail")' \
  >"$case1/input.bin"
cp "$case1/input.bin" "$case1/my file.bin"
run_voxtrel "$case1" input.bin
[ -f "$case1/input.inc" ] || fail "input.inc was not written"
(cd "$case1" && "$vxt" -o - input.bin) >"$work/expected.inc"
cmp "$case1/input.inc" "$work/expected.inc" || fail "input.inc differs from vxt's output"
cmp "$case1/vxt.ini" "$work/vxt.ini.before" || fail "vxt.ini was changed"
grep -q $'^100d\xC3\xA9fb 0x00,' "$case1/input.inc" || fail "unexpected first line: $(head -c 80 "$case1/input.inc")"

echo "command line: a quoted name with a blank"
run_voxtrel "$case1" "my file.bin"
cmp "$case1/my file.inc" "$work/expected.inc" || fail "my file.inc differs from vxt's output"

echo "command line: a missing input shows the error box"
case2="$work/missing"
mkdir -p "$case2"
write_settings >"$case2/vxt.ini"
(cd "$case2" && exec "$VX_WINE" "$exe" missing.bin) &
pid=$!
box=$(vx_wait_window '^Error$' 30) || {
  kill "$pid" 2>/dev/null || true
  fail "no error box appeared"
}
vx_wait_focus "$box" 5 || true
vx_screenshot "$build/screenshot-error.png"
xdotool key Return
code=0
vx_wait_exit "$pid" 20 || code=$?
vx_release_keys
[ "$code" -eq 0 ] || fail "voxtrel.exe missing.bin exited with $code"
[ "$(ls -A "$case2")" = "vxt.ini" ] || fail "files were written: $(ls -A "$case2")"
cmp "$case2/vxt.ini" "$work/vxt.ini.before" || fail "vxt.ini was changed"
echo "command line: passed"
