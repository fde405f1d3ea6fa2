#!/usr/bin/env bash
# Faults of the environment met by the real programs under Wine: vxt.exe refuses a read-only
# output and removes its temporary file on Ctrl-C; voxtrel.exe keeps the old ".inc" byte for
# byte when the disk is full. Run inside a session (session.sh).
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR source=session.sh
source "$here/session.sh"
vxt_exe="$build/app/vxt.exe"
voxtrel_exe="$build/app/voxtrel.exe"
work=$(mktemp -d)
writer=
cleanup() {
  if [ -n "$writer" ]; then kill "$writer" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

has_temporary() { compgen -G '.vxt*.tmp' >/dev/null; }

echo "faults: vxt.exe refuses a read-only output"
mkdir "$work/locked"
cd "$work/locked"
printf '\001\002' >in.bin
printf 'kept' >out.inc
chmod 0444 out.inc
code=0
"$VX_WINE" "$vxt_exe" --no-settings -o out.inc in.bin 2>err.txt || code=$?
[ "$code" -eq 1 ] || fail "exit code $code"
[ "$(tr -d '\r' <err.txt)" = "vxt: cannot write: out.inc: Permission denied" ] ||
  fail "message: $(cat err.txt)"
[ "$(cat out.inc)" = kept ] || fail "out.inc was changed"
[ "$(ls -A)" = "$(printf 'err.txt\nin.bin\nout.inc')" ] || fail "left behind: $(ls -A)"

echo "faults: Ctrl-C removes vxt.exe's temporary file"
mkdir "$work/interrupted"
cd "$work/interrupted"
printf 'kept' >out.inc
# Standard input stays open, so that the conversion is under way when Ctrl-C comes (Wine turns
# SIGINT into the console's Ctrl-C event).
mkfifo feed
sleep 60 >feed &
writer=$!
"$VX_WINE" "$vxt_exe" --no-settings -o out.inc - <feed &
pid=$!
for _ in $(seq 100); do
  if has_temporary; then break; fi
  sleep 0.1
done
has_temporary || fail "no temporary file appeared: $(ls -A)"
kill -INT "$pid"
code=0
vx_wait_exit "$pid" 20 || code=$?
# STATUS_CONTROL_C_EXIT (0xC000013A), of which a POSIX parent sees the low byte.
[ "$code" -eq 58 ] || fail "exit code $code"
[ "$(cat out.inc)" = kept ] || fail "out.inc was changed"
[ "$(ls -A)" = "$(printf 'feed\nout.inc')" ] || fail "left behind: $(ls -A)"

echo "faults: voxtrel.exe on a full disk keeps the old .inc"
mkdir "$work/full"
cd "$work/full"
printf '[user]\r\nautosave = 1\r\n' >vxt.ini
head -c 3000000 /dev/urandom >big.bin
printf 'old include text\r\n' >big.inc
cp big.inc before.inc
# A file-size limit of 1 MiB stands for the full disk: writes beyond it fail (with the signal
# that would end the process ignored), as they fail when no space is left.
(
  trap '' XFSZ
  ulimit -f 2048
  exec "$VX_WINE" "$voxtrel_exe" big.bin
) &
pid=$!
box=$(vx_wait_window '^Error$' 60) || fail "no error box appeared"
vx_wait_focus "$box" 5 || true
xdotool key Return
code=0
vx_wait_exit "$pid" 20 || code=$?
vx_release_keys
[ "$code" -eq 0 ] || fail "voxtrel.exe exited with $code"
cmp big.inc before.inc || fail "big.inc was changed"
[ "$(ls -A)" = "$(printf 'before.inc\nbig.bin\nbig.inc\nvxt.ini')" ] ||
  fail "left behind: $(ls -A)"
echo "faults: passed"
