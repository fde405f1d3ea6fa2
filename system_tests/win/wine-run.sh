#!/bin/sh
# Runs a Windows program under Wine for CTest, passing on its output and exit code. The output
# goes through files: helper processes that Wine starts along the way (its services, the desktop)
# inherit the program's standard streams and outlive it, and would keep a pipe open long after
# the program ended.
out=$(mktemp) || exit 1
err=$(mktemp) || { rm -f "$out"; exit 1; }
/usr/lib/wine/wine64 "$@" >"$out" 2>"$err" </dev/null
code=$?
cat "$out"
cat "$err" >&2
rm -f "$out" "$err"
exit "$code"
