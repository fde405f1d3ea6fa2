#!/usr/bin/env bash
# The wait cursor while voxtrel.exe converts: with the pointer over the output field, a dropped
# file that takes a while to show turns the pointer into another cursor until its text is
# there, and afterwards the field's own cursor is back. The cursor is read from the X server
# (XFIXES), as the user sees it. Run as: bash busy_cursor_e2e.sh BUILD_DIR, inside a session.
# shellcheck source-path=SCRIPTDIR
set -euo pipefail
BUILD=$(cd "$1" && pwd)
# shellcheck source=interactive_lib.sh
source "$(dirname "$0")/interactive_lib.sh"

OUTPUT_FIELD=(300 235)

# A short fingerprint of the cursor image the X server shows now.
cursor_image() {
  "$VX_PYTHON" -c '
import hashlib
from Xlib import display
from Xlib.ext import xfixes
d = display.Display()
d.xfixes_query_version()
image = d.xfixes_get_cursor_image(d.screen().root)
print(hashlib.sha1(repr((image.width, image.height, image.xhot, image.yhot,
                         list(image.cursor_image))).encode()).hexdigest()[:12])'
}

vx_make_temp busy
work="$VX_TEMP/work"
mkdir -p "$work"
vx_write_sample_settings "$work/vxt.ini" 0
# About two seconds of text under Wine: enough to see the cursor change.
head -c 262144 /dev/urandom >"$VX_TEMP/big.bin"

vx_start_program "$work"
vx_case "the wait cursor shows while a dropped file is converted"
read -r -a point <<<"$(vx_screen_point "${OUTPUT_FIELD[@]}")"
xdotool mousemove "${point[0]}" "${point[1]}"
sleep 0.5
idle=$(cursor_image)
report=$(vx_drop_at "${OUTPUT_FIELD[@]}" "$VX_TEMP/big.bin") || vx_fail "drop: $report"
busy=
for ((i = 0; i < 200; i++)); do
  if [ -s "$VX_TEMP/big.inc" ]; then break; fi
  now=$(cursor_image)
  if [ "$now" != "$idle" ]; then busy=$now; fi
  sleep 0.05
done
vx_wait_for 60 test -s "$VX_TEMP/big.inc" || vx_fail "no big.inc"
[ -n "$busy" ] || vx_fail "the cursor stayed $idle during the conversion"

vx_case "after the conversion the field's cursor is back"
xdotool mousemove_relative 1 1
sleep 0.5
[ "$(cursor_image)" = "$idle" ] || vx_fail "the cursor is $(cursor_image), not $idle"
vx_wait_focus "$VX_WIN" 5 || vx_fail "the window lost the focus"
xdotool key Escape
vx_expect_exit_0
echo "busy cursor: passed"
