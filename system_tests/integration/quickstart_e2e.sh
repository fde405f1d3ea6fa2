#!/usr/bin/env bash
# The README's quick starts, run exactly as they are written: every fenced block after a line
# `<!-- quickstart NAME: EXPECTED -->` runs in a fresh empty folder with bash, against the
# package installed from BUILD_DIR (vxt on the PATH, the CMake package on CMAKE_PREFIX_PATH) and
# the real tool of its language; it must succeed and print EXPECTED.
# Usage: quickstart_e2e.sh BUILD_DIR [NAME...] (a configured and built native build; the names
# pick some of the recipes, all by default).
set -euo pipefail
build=$(cd "$1" && pwd)
shift
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap '[ -n "${VX_KEEP:-}" ] || rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
# Only the system's tools and the installed package: no per-user toolchains (~/.cargo), no
# settings of the user's, no network for Cargo.
export PATH="$work/prefix/bin:/usr/local/bin:/usr/bin:/bin"
export CMAKE_PREFIX_PATH="$work/prefix"
export HOME="$work/home" CARGO_HOME="$work/home/.cargo" CARGO_NET_OFFLINE=true
export VOXTREL="$root"
export CMAKE_BUILD_PARALLEL_LEVEL=${VX_JOBS:-8}
mkdir -p "$HOME"

# Writes each recipe as NAME.sh and its expected text as NAME.expected into $work/recipes.
mkdir "$work/recipes"
awk -v dir="$work/recipes" '
  /^<!-- quickstart [^ :]+: .* -->$/ {
    name = $3; sub(/:$/, "", name)
    expected = $0; sub(/^<!-- quickstart [^ :]+: /, "", expected); sub(/ -->$/, "", expected)
    print expected > (dir "/" name ".expected")
    want = 1; next
  }
  want && /^```/ { want = 0; inside = 1; next }
  inside && /^```$/ { inside = 0; close(dir "/" name ".sh"); next }
  inside { print > (dir "/" name ".sh") }
' "$root/README.md"

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for recipe in "$work/recipes"/*.sh; do names+=("$(basename "$recipe" .sh)"); done
fi
# Every shell block of the quick starts is a recipe: none may lose its marker and go untested.
blocks=$(awk '/^## /{inside = ($0 == "## Quick starts")} inside && /^```sh$/' "$root/README.md" | wc -l)
recipes=$(find "$work/recipes" -name '*.sh' | wc -l)
[ "$blocks" = "$recipes" ] || {
  echo "FAIL: $blocks shell blocks under Quick starts, $recipes marked as quick starts" >&2
  exit 1
}

failed=0
for name in "${names[@]}"; do
  recipe="$work/recipes/$name.sh"
  [ -f "$recipe" ] || { echo "FAIL [$name]: no such quick start" >&2; failed=1; continue; }
  folder="$work/run/$name"
  mkdir -p "$folder"
  if ! (cd "$folder" && bash -euo pipefail "$recipe") >"$folder.log" 2>&1; then
    echo "FAIL [$name]: the recipe failed:" >&2
    tail -20 "$folder.log" >&2
    failed=1
  elif ! grep -qF -- "$(cat "$work/recipes/$name.expected")" "$folder.log"; then
    echo "FAIL [$name]: it did not print '$(cat "$work/recipes/$name.expected")':" >&2
    tail -20 "$folder.log" >&2
    failed=1
  else
    echo "ok [$name]"
  fi
done
exit $failed
