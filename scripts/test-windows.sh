#!/usr/bin/env bash
# Builds the Windows program with mingw-w64 and runs its tests under Wine: the cross-built test
# programs through CTest, then the end-to-end scripts of system_tests/win against the real voxtrel.exe.
# Everything it starts (Wine server, Xvfb, openbox) is stopped again, also on failure.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build="$root/build/win"
jobs=$(nproc)

echo "=== windows build"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"

# The end-to-end comparison needs the native console converter; build it when it is missing.
export VXT=${VXT:-$root/build/native/app/vxt}
if [ ! -x "$VXT" ]; then
  cmake --preset native >/dev/null
  cmake --build --preset native --target vxt -j "$jobs"
fi

# shellcheck source-path=SCRIPTDIR source=../system_tests/win/session.sh
source system_tests/win/session.sh
vx_session_start "$build"

echo "=== windows tests"
ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 120

echo "=== windows end-to-end"
for script in system_tests/win/*_e2e.sh; do
  echo "--- $script"
  bash "$script" "$build"
  vx_release_keys
done
echo "=== windows: all passed"
