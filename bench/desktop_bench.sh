#!/usr/bin/env bash
# How long voxtrel.exe takes under Wine to show a big file that is named on its command line,
# against vxt.exe converting the same file into a file under the same Wine in the same run.
#   bench/desktop_bench.sh [BUILD_DIR]    (default: build/win, built when voxtrel.exe is missing)
# BUILD_DIR holds app/voxtrel.exe and app/vxt.exe. BENCH_MIB lists the input sizes in MiB
# (default "1 8 64"); the options are the window's initial ones (binary, 10 values a line).
# Prints, per size, both wall-clock times (Wine's start included) and their ratio. The session
# (prefix, display, server) lives in build/bench-win and is stopped at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/win}" && pwd)
if [ ! -x "$build/app/voxtrel.exe" ]; then
  (cd "$root" && cmake --preset windows >/dev/null && cmake --build --preset windows) >&2
fi
sizes=${BENCH_MIB:-1 8 64}

session=$root/build/bench-win
mkdir -p "$session"
# shellcheck source-path=SCRIPTDIR source=../system_tests/win/session.sh
source "$root/system_tests/win/session.sh"
vx_session_start "$session"
scratch=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/vxt-desktop-bench.XXXXXX")
trap 'vx_session_stop; rm -rf "$scratch"' EXIT
# Without X resources of its own, Wine rereads ~/.Xdefaults for every line the edit control lays
# out; one resource line keeps that cost out of the figures.
echo '*background: gray' >"$scratch/xresources"
export XENVIRONMENT=$scratch/xresources

calc() { awk "BEGIN { printf \"%.2f\", $1 }"; }

# Runs the command in the scratch folder and prints its wall-clock time in seconds.
seconds() {
  local t0 t1
  t0=$(date +%s.%N)
  (cd "$scratch" && "$@" >/dev/null 2>&1) || {
    echo "desktop_bench: $* failed" >&2
    exit 1
  }
  t1=$(date +%s.%N)
  calc "$t1 - $t0"
}

printf '%8s %14s %14s %8s\n' MiB voxtrel.exe/s vxt.exe/s ratio
for mib in $sizes; do
  head -c $((mib * 1024 * 1024)) /dev/urandom >"$scratch/input.bin"
  reference=$(seconds vx_wine "$build/app/vxt.exe" --no-settings -o out.inc input.bin)
  desktop=$(seconds vx_wine "$build/app/voxtrel.exe" input.bin)
  printf '%8s %14s %14s %8s\n' "$mib" "$desktop" "$reference" "$(calc "$desktop / $reference")"
  rm -f "$scratch/input.bin" "$scratch/out.inc"
done
