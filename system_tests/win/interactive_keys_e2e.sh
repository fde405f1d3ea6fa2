#!/usr/bin/env bash
# The running voxtrel.exe driven from the keyboard and the title bar: Tab and Shift+Tab move
# through the controls in creation order with wrap-around, Space on the stay-on-top box switches
# the topmost state, Escape and the close button end the run with exit code 0 and save the
# settings. Run as: bash interactive_keys_e2e.sh BUILD_DIR, inside a session.
# shellcheck source-path=SCRIPTDIR
set -euo pipefail
# shellcheck disable=SC2034 # read by interactive_lib.sh
BUILD=$(cd "$1" && pwd)
# shellcheck source=interactive_lib.sh
source "$(dirname "$0")/interactive_lib.sh"

vx_make_temp keys

# Runs the program on the sample settings with "ontop" = $1, presses keys $2 (Space among them
# toggles exactly one check box, which the saved file shows), checks the topmost state before
# and after, ends the run with $3 (escape or close) and compares the saved file with the sample
# whose "ontop" is $4.
run_case() {
  local ontop=$1 keys=$2 ending=$3 saved=$4
  local work="$VX_TEMP/$ontop-$ending"
  mkdir -p "$work"
  vx_write_sample_settings "$work/vxt.ini" "$ontop"
  vx_write_sample_settings "$VX_TEMP/expected.ini" "$saved"
  vx_start_program "$work"
  if [ "$ontop" = 1 ]; then
    vx_is_topmost || vx_fail "the stored state did not make the window topmost"
  else
    vx_is_not_topmost || vx_fail "the window is topmost without the stored state"
  fi
  # shellcheck disable=SC2086
  xdotool key --delay 60 $keys
  if [ "$saved" = 1 ]; then
    vx_wait_for 5 vx_is_topmost || vx_fail "Space on the box did not make the window topmost"
  else
    vx_wait_for 5 vx_is_not_topmost || vx_fail "Space on the box left the window topmost"
  fi
  case $ending in
    escape) xdotool key Escape ;;
    close) vx_click_close_button ;;
  esac
  vx_expect_exit_0
  vx_release_keys
  cmp "$work/vxt.ini" "$VX_TEMP/expected.ini" ||
    vx_fail "vxt.ini holds $(grep -a -E 'ontop|autosave|array' "$work/vxt.ini" | tr -d '\r' | tr '\n' ' ')"
}

# Nothing has the focus at the start: the first Tab goes to the first control, DataPrefixList.
# The stay-on-top box is the tenth control.
vx_case "ten Tabs reach the stay-on-top box, Space makes the window topmost, Escape saves"
run_case 0 "Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab space" escape 1

# Shift+Tab from nothing wraps to OutputField, Tab from there wraps to DataPrefixList, Shift+Tab
# wraps back, and three more go back over ArrayModeBox and AutosaveBox to StayOnTopBox.
vx_case "Tab and Shift+Tab wrap around, Space clears the topmost state, the close button saves"
run_case 1 "shift+Tab Tab shift+Tab shift+Tab shift+Tab shift+Tab space" close 0
echo "interactive keys: all passed"
