#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the native build, the sanitizer build,
# and the Windows build under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)

for preset in native sanitize; do
  echo "=== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "=== $preset tests"
  ctest --preset "$preset" -j "$jobs"
done

if [ -x scripts/test-windows.sh ]; then
  scripts/test-windows.sh
fi
