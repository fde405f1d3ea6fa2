#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the native build, the sanitizer build,
# the fuzz targets, the web page in Chromium, and the Windows build under Wine. The builds treat
# warnings as errors, and the C++ files must be formatted as .clang-format says
# (scripts/check-format.sh --fix formats them).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)

echo "=== format"
scripts/check-format.sh

for preset in native sanitize; do
  echo "=== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "=== $preset tests"
  ctest --preset "$preset" -j "$jobs"
done

# The fuzz targets, briefly each (scripts/fuzz.sh runs them longer).
echo "=== fuzz build and runs"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
ctest --preset fuzz -j "$jobs"

# The native build as a tool: dependency files read by Make and Ninja, projects that use
# voxtrel_add_include, the Debian package.
echo "=== build integration"
for script in system_tests/integration/*_e2e.sh; do
  echo "--- $script"
  VX_JOBS=$jobs bash "$script" build/native
done

# The web page in headless Chromium, against the native vxt.
echo "=== web page"
VX_JOBS=$jobs scripts/test-web.sh

scripts/test-windows.sh
