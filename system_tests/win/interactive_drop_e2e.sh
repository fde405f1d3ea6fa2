#!/usr/bin/env bash
# Files dropped from outside on the running voxtrel.exe, as a file manager drops them over XDND:
# a file dropped on the output field is converted and written beside it, of several files only
# the first is, other drags and drops elsewhere are refused, a folder gets the "Error" box.
# Run as: bash interactive_drop_e2e.sh BUILD_DIR, inside a session; VXT is the console converter.
# shellcheck source-path=SCRIPTDIR
set -euo pipefail
BUILD=$(cd "$1" && pwd)
# shellcheck source=interactive_lib.sh
source "$(dirname "$0")/interactive_lib.sh"
[ -x "${VXT:-}" ] || { echo "VXT must name the console converter" >&2; exit 1; }

# Client points of MainWindow: the output field's middle, another control, the background.
OUTPUT_FIELD=(300 235)
BYTES_PER_LINE_FIELD=(220 15)
BACKGROUND=(400 40)

vx_make_temp drop
work="$VX_TEMP/work folder"
inputs="$VX_TEMP/in files"
mkdir -p "$work" "$inputs/a folder"
vx_write_sample_settings "$work/vxt.ini" 0
cp "$work/vxt.ini" "$VX_TEMP/settings.before"
# Every byte value once, then a short open last line.
for ((i = 0; i < 256; i++)); do printf '%b' "\\$(printf %03o "$i")"; done >"$inputs/first file.bin"
printf 'Hello' >>"$inputs/first file.bin"
for name in second third fourth; do printf '%s' "$name" >"$inputs/$name.bin"; done

# What the console converter makes of a file with the same settings.
expected_include() { (cd "$work" && "$VXT" -o - "$1"); }

vx_start_program "$work"

vx_case "a file dropped on the output field is converted and written beside it"
report=$(vx_drop_at "${OUTPUT_FIELD[@]}" "$inputs/first file.bin") || vx_fail "drop: $report"
grep -qx 'accepted XdndActionCopy' <<<"$report" || vx_fail "not accepted as a copy: $report"
grep -qx 'finished XdndActionCopy' <<<"$report" || vx_fail "the source saw no copy: $report"
vx_wait_for 10 test -s "$inputs/first file.inc" || vx_fail "no first file.inc"
sleep 0.3  # the text reaches the field before the file is written; let the window repaint
vx_screenshot "$BUILD/drop-conversion.png"
cmp "$inputs/first file.inc" <(expected_include "$inputs/first file.bin") ||
  vx_fail "first file.inc differs from the console converter's text"

vx_case "of three dropped files only the first is converted"
vx_drop_at "${OUTPUT_FIELD[@]}" "$inputs/second.bin" "$inputs/third.bin" "$inputs/fourth.bin" \
  >/dev/null || vx_fail "the drop of three files was refused"
vx_wait_for 10 test -s "$inputs/second.inc" || vx_fail "no second.inc"
cmp "$inputs/second.inc" <(expected_include "$inputs/second.bin") || vx_fail "second.inc differs"

vx_case "drops elsewhere and dragged text are refused"
# WHAT X Y ARGS...: a drag that the program must refuse.
expect_refused() {
  local what=$1 code=0 report
  shift
  report=$(vx_drop_at "$@") || code=$?
  [ "$code" = 3 ] || vx_fail "$what gave $code: $report"
}
expect_refused "a drop on BytesPerLineField" "${BYTES_PER_LINE_FIELD[@]}" "$inputs/third.bin"
expect_refused "a drop on the background" "${BACKGROUND[@]}" "$inputs/third.bin"
expect_refused "a dragged text" "${OUTPUT_FIELD[@]}" --text "$inputs/third.bin"
sleep 0.3
for name in third fourth; do
  [ ! -e "$inputs/$name.inc" ] || vx_fail "$name.inc was written"
done

vx_case "a dropped folder is reported in the Error box and the window goes on"
vx_drop_at "${OUTPUT_FIELD[@]}" "$inputs/a folder" >/dev/null || vx_fail "the folder was refused"
box=$(vx_wait_window '^Error$' 10) || vx_fail "no Error box"
vx_wait_focus "$box" 5 || vx_fail "the Error box has no focus"
vx_screenshot "$BUILD/drop-folder-error.png"
xdotool key Return
vx_wait_for 5 sh -c "! xdotool search --onlyvisible --name '^Error\$'" || vx_fail "the box stayed"
vx_wait_focus "$VX_WIN" 5 || vx_fail "the window did not get the focus back"
# The window still converts after the failure.
vx_drop_at "${OUTPUT_FIELD[@]}" "$inputs/third.bin" >/dev/null || vx_fail "refused after the box"
vx_wait_for 10 test -s "$inputs/third.inc" || vx_fail "no third.inc after the box"

vx_case "Escape ends the run with exit code 0; the settings keep their values"
xdotool key Escape
vx_expect_exit_0
cmp "$work/vxt.ini" "$VX_TEMP/settings.before" || vx_fail "vxt.ini changed"
echo "interactive drop: all passed"
