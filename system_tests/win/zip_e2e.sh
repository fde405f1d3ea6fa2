#!/usr/bin/env bash
# The Windows zip as a user gets it: built with CPack from the Windows build, unpacked, and
# voxtrel.exe started in the unpacked folder, where it reads the starter vxt.ini: both
# hand-written drop-down lists are filled, and closing the window saves the file unchanged.
# vxt.exe from the same folder converts with it. Run inside a session (session.sh).
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
# shellcheck source-path=SCRIPTDIR source=session.sh
source "$here/session.sh"
work=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

echo "zip: built and unpacked"
(cd "$build" && cpack -G ZIP -B "$work/out" >"$work/cpack.log" 2>&1) || {
  cat "$work/cpack.log"
  fail "cpack"
}
zips=("$work"/out/voxtrel-*-win64.zip)
if [ ${#zips[@]} != 1 ] || [ ! -f "${zips[0]}" ]; then fail "no single zip: ${zips[*]}"; fi
unzip -q "${zips[0]}" -d "$work/unpacked"
folder=$(find "$work/unpacked" -mindepth 1 -maxdepth 1 -type d)
contents=$(cd "$folder" && find . -type f | sort | tr '\n' ' ')
[ "$contents" = "./README.txt ./voxtrel.exe ./vxt.exe ./vxt.ini " ] || fail "contents: $contents"
cmp "$folder/vxt.ini" "$root/packaging/vxt.ini" || fail "vxt.ini is not the starter file"
# Every line of the README ends in CR LF.
[ "$(grep -c $'\r$' "$folder/README.txt")" = "$(wc -l <"$folder/README.txt")" ] ||
  fail "README.txt has lines without CR LF"
cmp <(tr -d '\r' <"$folder/README.txt") "$root/packaging/README.txt" ||
  fail "README.txt is not packaging/README.txt"

echo "zip: voxtrel.exe starts with both lists filled"
(cd "$folder" && exec "$VX_WINE" ./voxtrel.exe) &
pid=$!
window=$(vx_wait_window '^Voxtrel ' 30) || fail "the window did not appear"
vx_wait_focus "$window" 10 || fail "the window did not get the focus"
# Control numbers: 0 the data directives, 2 the hexadecimal formats (as each byte looks in it).
items() { vx_wine "$build/system_tests/vx_list_items.exe" "$1" | tr -d '\r'; }
[ "$(items 0)" = "$(printf '[%s]\n' 'db ' '.byte ' 'DEFB ' 'dc.b ' 'DATA ' '')" ] ||
  fail "data directives: $(items 0)"
[ "$(items 2)" = "$(printf '[%s]\n' 0BEh 0xBE "\$BE" '&HBE' BE)" ] || fail "hex formats: $(items 2)"
vx_screenshot "$build/screenshot-zip-start.png"
xdotool key Escape
code=0
vx_wait_exit "$pid" 20 || code=$?
pid=
vx_release_keys
[ "$code" = 0 ] || fail "exit code $code"
cmp "$folder/vxt.ini" "$root/packaging/vxt.ini" || fail "closing the window changed vxt.ini"

echo "zip: vxt.exe converts with the starter settings"
printf '\001\002\377' >"$folder/in.bin"
(cd "$folder" && "$VX_WINE" ./vxt.exe --depfile in.d in.bin) || fail "vxt.exe in.bin failed"
[ "$(cat "$folder/in.inc")" = "db 001h,002h,0FFh" ] || fail "unexpected text: $(cat "$folder/in.inc")"
[ "$(cat "$folder/in.d")" = "$(printf 'in.inc: in.bin vxt.ini\nvxt.ini:')" ] ||
  fail "unexpected dependency file: $(cat "$folder/in.d")"
echo "zip: passed"
