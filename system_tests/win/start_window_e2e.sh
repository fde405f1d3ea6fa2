#!/usr/bin/env bash
# voxtrel.exe started without arguments: its window as the user first sees it (kept as a
# screenshot in the build folder), then Escape and Alt+F4 end the run, which saves the settings
# and exits with 0. Run inside a session (session.sh).
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR source=session.sh
source "$here/session.sh"
exe="$build/app/voxtrel.exe"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

printf '[general]\r\ndbstyle = db |dw |dd \r\nhext = $%%s|0%%sh|0x%%s\r\nbinprefix = %%\r\n' \
  >"$work/vxt.ini"
printf '[user]\r\nlinenum = 2\r\nnbase = 2\r\ndprefix = 0\r\nhexf = 1\r\nbpl = 16\r\n' \
  >>"$work/vxt.ini"
printf 'numberstart = 0\r\nnumberstep = 1\r\ndecimalz = 0\r\nautosave = 1\r\narray = 1\r\n' \
  >>"$work/vxt.ini"

# Starts voxtrel.exe in the work folder and waits until its window has the focus.
start_voxtrel() {
  (cd "$work" && exec "$VX_WINE" "$exe") &
  pid=$!
  window=$(vx_wait_window '^Voxtrel 0\.9$' 30) || {
    kill "$pid" 2>/dev/null || true
    fail "the window did not appear"
  }
  vx_wait_focus "$window" 10 || fail "the window did not get the focus"
}

# Ends the run with key $1 and checks the exit code and the saved settings.
end_with() {
  local key=$1 code=0
  xdotool key "$key"
  vx_wait_exit "$pid" 20 || code=$?
  vx_release_keys
  [ "$code" -eq 0 ] || fail "$key: exit code $code"
  # The save rewrites the file in the program's own form: the mark, then "key = value" lines.
  head -c 3 "$work/vxt.ini" | cmp -s - <(printf '\xEF\xBB\xBF') || fail "$key: settings not saved: $(xxd "$work/vxt.ini" | head -3)"
  grep -q $'^bpl = 16\r$' "$work/vxt.ini" || fail "$key: bpl not kept"
  grep -q $'^hexf = 1\r$' "$work/vxt.ini" || fail "$key: hexf not kept"
  grep -q $'^dbstyle = db |dw |dd \r$' "$work/vxt.ini" || fail "$key: dbstyle not kept"
}

echo "start: the window, then Escape"
start_voxtrel
sleep 0.5
vx_screenshot "$build/screenshot-start.png"
end_with Escape

echo "start: Alt+F4 closes it like the close button"
start_voxtrel
end_with alt+F4
echo "start: passed"
