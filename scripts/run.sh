#!/usr/bin/env bash
# Builds vxt with the native preset and converts FILE (default: the shipped sample
# samples/hello.bin) to standard output. Extra arguments go to vxt before the file, e.g.
#   scripts/run.sh data.bin --base hex --hex-format '0x%s' --per-line 16 --array
# The build's own output goes to standard error, so standard output holds only the text.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# Only what building vxt needs; the tests need the whole of scripts/install-deps.sh.
"$root/scripts/install-deps.sh" build

(cd "$root" && cmake --preset native && cmake --build --preset native --target vxt) >&2

file=${1:-$root/samples/hello.bin}
[ $# -gt 0 ] && shift
exec "$root/build/native/app/vxt" -o - "$@" -- "$file"
