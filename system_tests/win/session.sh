# shellcheck shell=bash
# A session for running Windows programs here: a private Wine prefix with a persistent server, and
# an X display (Xvfb) with a window manager (openbox). Source this file, then call
#   vx_session_start BUILD_DIR   prefix in BUILD_DIR/wineprefix, display up, cleanup on EXIT
# and use the helpers below. Everything started here is stopped by vx_session_stop, by pid or,
# for Wine, by its own server of this prefix; nothing else is touched.

VX_WINE=${VX_WINE:-/usr/lib/wine/wine64}
VX_WINESERVER=${VX_WINESERVER:-/usr/lib/wine/wineserver}
VX_XVFB_PID=
VX_OPENBOX_PID=
VX_SESSION_DIR=
VX_WINE_SOCKET_DIR=

vx_log() { echo "[win-session] $*" >&2; }

# Waits until the command succeeds, trying every 0.1 s for at most $1 seconds.
vx_wait_for() {
  local seconds=$1
  shift
  local tries=$((seconds * 10))
  while ! "$@" >/dev/null 2>&1; do
    tries=$((tries - 1))
    if [ "$tries" -le 0 ]; then return 1; fi
    sleep 0.1
  done
}

# Exports the Wine environment for the prefix BUILD_DIR/wineprefix, prepares the prefix once
# (wineboot, no crash dialog) and starts its server so that it outlives single programs.
vx_wine_prepare() {
  local build=$1
  export WINEPREFIX="$build/wineprefix"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES=winemenubuilder.exe=d
  export WINEARCH=win64
  if [ ! -f "$WINEPREFIX/.vx-ready" ]; then
    vx_log "preparing $WINEPREFIX"
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    # Made by the user that runs the tests: Wine refuses a prefix that another user owns.
    "$VX_WINE" wineboot -i >/dev/null 2>&1 || true
    # A crash then ends the program with code 5 instead of opening a dialog that never closes.
    "$VX_WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
      >/dev/null 2>&1
    "$VX_WINESERVER" -w
    touch "$WINEPREFIX/.vx-ready"
  fi
  # As root, the server (which opens every file for the programs) runs without the capability to
  # override file permissions, so that a read-only file is read-only, as on Windows.
  local limit=()
  if [ "$(id -u)" = 0 ] && setpriv --bounding-set=-dac_override,-dac_read_search true 2>/dev/null; then
    limit=(setpriv "--bounding-set=-dac_override,-dac_read_search")
  fi
  "${limit[@]}" "$VX_WINESERVER" -p 30
  # The server's socket folder, removed again at the end (Debian's Wine names it in the prefix).
  if [ -r "$WINEPREFIX/wineserver" ]; then
    VX_WINE_SOCKET_DIR="/tmp/$(cat "$WINEPREFIX/wineserver")"
  fi
}

# Starts Xvfb on a free display number and openbox on it; exports DISPLAY.
vx_display_start() {
  local dir=$1
  local numberFile="$dir/display-number"
  rm -f "$numberFile"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$numberFile" \
    >"$dir/xvfb.log" 2>&1 &
  VX_XVFB_PID=$!
  if ! vx_wait_for 10 test -s "$numberFile"; then
    vx_log "Xvfb did not start"
    return 1
  fi
  DISPLAY=":$(tr -d '[:space:]' <"$numberFile")"
  export DISPLAY
  vx_wait_for 10 xdpyinfo || { vx_log "display $DISPLAY does not answer"; return 1; }
  openbox --sm-disable >"$dir/openbox.log" 2>&1 &
  VX_OPENBOX_PID=$!
  vx_wait_for 10 vx_window_manager_ready || { vx_log "openbox did not start"; return 1; }
  vx_log "display $DISPLAY with openbox"
}

vx_window_manager_ready() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }

# Stops what vx_session_start started. Safe to call more than once.
vx_session_stop() {
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
    "$VX_WINESERVER" -k >/dev/null 2>&1 || true
    # -k returns at once; -w waits until the server of this prefix has gone.
    timeout 10 "$VX_WINESERVER" -w >/dev/null 2>&1 || true
  fi
  if [ -n "$VX_WINE_SOCKET_DIR" ] && [ -d "$VX_WINE_SOCKET_DIR" ]; then
    rm -rf "$VX_WINE_SOCKET_DIR"
  fi
  VX_WINE_SOCKET_DIR=
  local pid
  for pid in "$VX_OPENBOX_PID" "$VX_XVFB_PID"; do
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
  done
  VX_OPENBOX_PID=
  VX_XVFB_PID=
}

# The whole session: Wine prefix and server, display and window manager, cleanup on exit.
vx_session_start() {
  local build
  build=$(cd "$1" && pwd)
  VX_SESSION_DIR="$build/session"
  mkdir -p "$VX_SESSION_DIR"
  trap vx_session_stop EXIT
  trap 'exit 130' INT TERM
  vx_display_start "$VX_SESSION_DIR"
  vx_wine_prepare "$build"
}

# Runs a Windows program; its exit code is the program's (cut to 8 bits).
vx_wine() { "$VX_WINE" "$@"; }

# Prints the id of the first visible window whose title matches the regular expression, waiting
# at most $2 seconds (default 10); fails when none appears.
vx_wait_window() {
  local pattern=$1 seconds=${2:-10}
  local tries=$((seconds * 10)) id
  while [ "$tries" -gt 0 ]; do
    id=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n 1)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    tries=$((tries - 1))
    sleep 0.1
  done
  return 1
}

# Waits at most $2 seconds (default 10) until window $1 has the keyboard focus, then 0.1 s more
# so that the first key is not lost.
vx_wait_focus() {
  local id=$1 seconds=${2:-10}
  vx_wait_for "$seconds" vx_has_focus "$id" || return 1
  sleep 0.1
}

vx_has_focus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }

# Releases keys that a program may have left held in the X server when it exited on a key-down.
vx_release_keys() { xdotool keyup Escape Return Tab space shift ctrl alt 2>/dev/null || true; }

# Waits at most $2 seconds for process $1 to end; prints nothing, returns its exit code, or 124
# (after killing it) when it did not end in time.
vx_wait_exit() {
  local pid=$1 seconds=${2:-20}
  local tries=$((seconds * 10))
  while kill -0 "$pid" 2>/dev/null; do
    tries=$((tries - 1))
    if [ "$tries" -le 0 ]; then
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
      return 124
    fi
    sleep 0.1
  done
  local code=0
  wait "$pid" || code=$?
  return "$code"
}

# Saves a picture of the whole screen.
vx_screenshot() { import -window root "$1"; }
