# shellcheck shell=bash source-path=SCRIPTDIR
# Helpers of the interactive end-to-end scripts: the real voxtrel.exe run in a folder of its own
# inside a running session (system_tests/win/session.sh), driven by keys, clicks and XDND drops.
# Source it after setting BUILD; vx_case names the case that a failure reports.

VX_TESTS_WIN=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=session.sh
source "$VX_TESTS_WIN/session.sh"

VX_EXE=${VX_EXE:-$BUILD/app/voxtrel.exe}
VX_PYTHON=/usr/bin/python3
VX_CASE=
VX_PID=
VX_WIN=
VX_TEMP=

vx_case() {
  VX_CASE=$1
  echo "case: $VX_CASE"
}

vx_fail() {
  echo "FAIL [$VX_CASE]: $*" >&2
  exit 1
}

# A temporary folder for the run, removed at the end with the program stopped if still running.
vx_make_temp() {
  VX_TEMP=$(mktemp -d "$BUILD/e2e-$1.XXXXXX")
  trap vx_cleanup EXIT
}

vx_cleanup() {
  if [ -n "$VX_PID" ] && kill -0 "$VX_PID" 2>/dev/null; then
    kill "$VX_PID" 2>/dev/null || true
    wait "$VX_PID" 2>/dev/null || true
  fi
  vx_release_keys
  if [ -n "$VX_TEMP" ]; then rm -rf "$VX_TEMP"; fi
}

# The sample settings that a user keeps: three data prefixes and three hexadecimal formats
# written by hand, hexadecimal output with line numbers, autosave on. $1 is "ontop"'s value.
vx_write_sample_settings() {
  local file=$1 ontop=$2
  {
    printf '\357\273\277\r\n'
    printf '%s\r\n' '[general]' 'dbstyle = db |dw |dd ' 'hext = $%s|0%sh|0x%s' 'binprefix = %' \
      '[user]' 'linenum = 1' 'nbase = 2' 'dprefix = 1' 'hexf = 1' 'autosave = 1' \
      "ontop = $ontop" 'array = 0' 'decimalz = 0' 'bpl = 16' 'numberstart = 100' 'numberstep = 10'
  } >"$file"
}

# Starts voxtrel.exe in folder $1 (its current directory, where "vxt.ini" is read) and waits until
# its window is shown and has the keyboard focus; VX_WIN is the window, VX_PID the process.
vx_start_program() {
  local folder=$1
  (cd "$folder" && exec "$VX_WINE" "$VX_EXE" >>"$VX_TEMP/program.log" 2>&1) &
  VX_PID=$!
  VX_WIN=$(vx_wait_window '^Voxtrel 0\.9$' 20) || vx_fail "the window did not appear"
  vx_wait_focus "$VX_WIN" 10 || vx_fail "the window did not get the keyboard focus"
}

# Waits for the program to end and checks its exit code.
vx_expect_exit_0() {
  local code=0
  vx_wait_exit "$VX_PID" 20 || code=$?
  VX_PID=
  [ "$code" = 0 ] || vx_fail "exit code $code, expected 0"
}

# The screen position of a point of MainWindow's client area (the X window of a Wine window with
# a window manager is its client area).
vx_screen_point() {
  local x y
  x=$(xwininfo -id "$VX_WIN" | awk -F: '/Absolute upper-left X/ {print $2}' | tr -d ' ')
  y=$(xwininfo -id "$VX_WIN" | awk -F: '/Absolute upper-left Y/ {print $2}' | tr -d ' ')
  echo "$((x + $1)) $((y + $2))"
}

vx_is_topmost() { xprop -id "$VX_WIN" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE; }
vx_is_not_topmost() { ! vx_is_topmost; }

# Clicks the close button in the title bar that the window manager draws: the rightmost button,
# about 11 pixels left of the frame's right edge, in the middle of the title bar.
vx_click_close_button() {
  local extents width corner
  read -r -a extents <<<"$(xprop -id "$VX_WIN" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')"
  width=$(xwininfo -id "$VX_WIN" | awk -F: '/Width/ {print $2}' | tr -d ' ')
  read -r -a corner <<<"$(vx_screen_point "$width" 0)"
  xdotool mousemove $((corner[0] + extents[1] - 11)) $((corner[1] - extents[2] / 2)) click 1
}

# Drags from outside and drops at client point X Y of MainWindow; the rest are xdnd_drag.py's
# arguments. Prints its report; returns its exit code (0 dropped, 3 refused).
vx_drop_at() {
  local point
  read -r -a point <<<"$(vx_screen_point "$1" "$2")"
  shift 2
  "$VX_PYTHON" "$VX_TESTS_WIN/xdnd_drag.py" "${point[0]}" "${point[1]}" "$@"
}
