#!/usr/bin/env bash
# voxtrel.exe with a vxt.ini that an editor saved as UTF-16 (little- and big-endian, with the
# mark) or as UTF-8 without the mark: the hand-written list shows its characters as written, and
# Escape saves the file in its own encoding (UTF-16 stays UTF-16) without changing a character.
# Run inside a session (session.sh).
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR source=session.sh
source "$here/session.sh"
exe="$build/app/voxtrel.exe"
work=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid" 2>/dev/null || true; fi
  vx_release_keys
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The settings as text; the cases encode them.
settings=$'[general]\r\ndbstyle = d\xc3\xa9 |\xe2\x82\xac |dw \r\n[user]\r\ndprefix = 1\r\n'
# Encodes standard input from UTF-8 into $1 (utf-16-le, utf-16-be or utf-8), mark first ($2).
encode() {
  /usr/bin/python3 -c '
import sys
text = sys.stdin.buffer.read().decode("utf-8")
sys.stdout.buffer.write(bytes.fromhex(sys.argv[2]) + text.encode(sys.argv[1]))' "$1" "$2"
}
# The encoding of a file by its mark, and its text after the mark as UTF-8.
mark() { head -c 3 "$1" | od -An -tx1 | tr -d ' \n'; }
text_of() {
  /usr/bin/python3 -c '
import sys
b = open(sys.argv[1], "rb").read()
enc = {b"\xff\xfe": "utf-16-le", b"\xfe\xff": "utf-16-be"}.get(b[:2])
text = b[2:].decode(enc) if enc else b.removeprefix(b"\xef\xbb\xbf").decode("utf-8")
sys.stdout.buffer.write(text.encode("utf-8"))' "$1"
}

for case in "utf-16-le fffe fffe0d" "utf-16-be feff feff00" "utf-8 '' efbbbf"; do
  read -r encoding markHex savedMark <<<"$case"
  markHex=${markHex//\'/}
  echo "settings encoding: $encoding${markHex:+ with its mark}"
  folder="$work/$encoding"
  mkdir -p "$folder"
  printf '%s' "$settings" | encode "$encoding" "$markHex" >"$folder/vxt.ini"
  (cd "$folder" && exec "$VX_WINE" "$exe") &
  pid=$!
  window=$(vx_wait_window '^Voxtrel ' 30) || fail "the window did not appear"
  vx_wait_focus "$window" 10 || fail "the window did not get the focus"
  items=$(vx_wine "$build/system_tests/vx_list_items.exe" 0 | tr -d '\r')
  [ "$items" = "$(printf '[%s]\n' $'d\xc3\xa9 ' $'\xe2\x82\xac ' 'dw ')" ] || fail "data directives: $items"
  xdotool key Escape
  code=0
  vx_wait_exit "$pid" 20 || code=$?
  pid=
  vx_release_keys
  [ "$code" = 0 ] || fail "exit code $code"
  [ "$(mark "$folder/vxt.ini")" = "$savedMark" ] || fail "saved with $(mark "$folder/vxt.ini")"
  text_of "$folder/vxt.ini" | grep -q $'^dbstyle = d\xc3\xa9 |\xe2\x82\xac |dw \r$' ||
    fail "saved text: $(text_of "$folder/vxt.ini" | head -c 200)"
done
echo "settings encoding: passed"
