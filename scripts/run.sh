#!/usr/bin/env bash
# Builds vxt with the native preset and converts FILE (default: the shipped sample
# samples/hello.bin) to standard output. Extra arguments go to vxt before the file, e.g.
#   scripts/run.sh data.bin --base hex --hex-format '0x%s' --per-line 16 --array
# The build's own output goes to standard error, so standard output holds only the text.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# Only what building vxt needs; scripts/install-deps.sh installs everything the tests need.
needed=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev)
missing=()
for p in "${needed[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq >&2
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

(cd "$root" && cmake --preset native && cmake --build --preset native --target vxt) >&2

file=${1:-$root/samples/hello.bin}
[ $# -gt 0 ] && shift
exec "$root/build/native/app/vxt" -o - "$@" -- "$file"
