#!/usr/bin/env bash
# Building from source where GoogleTest and Google Benchmark are not installed (hidden from
# CMake here): the tests and benchmarks are left out with a line saying how to get them, vxt is
# built all the same; asked for with -DVX_TESTS=ON, the missing library stops the configuration.
# Usage: optional_parts_e2e.sh BUILD_DIR (unused; the sources are configured afresh).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
jobs=${VX_JOBS:-8}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

hidden=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)
echo "optional parts: left out without their libraries"
cmake -S "$root" -B "$work/bin" -G Ninja "${hidden[@]}" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; fail "configure"; }
for wanted in "GoogleTest was not found, so the tests are not built" \
  "Google Benchmark was not found, so the benchmarks are not built" "libgtest-dev" \
  "libbenchmark-dev"; do
  grep -q "$wanted" "$work/configure.log" || fail "no '$wanted' in $(cat "$work/configure.log")"
done
! grep -q 'vx_toolchain_tests\|vx_engine_bench' "$work/bin/build.ninja" || fail "tests are built"
cmake --build "$work/bin" -j "$jobs" --target vxt >"$work/build.log" 2>&1 ||
  { cat "$work/build.log"; fail "vxt was not built"; }
"$work/bin/app/vxt" --version >/dev/null || fail "vxt does not run"

echo "optional parts: required when asked for"
if cmake -S "$root" -B "$work/asked" -G Ninja "${hidden[@]}" -DVX_TESTS=ON >"$work/asked.log" 2>&1; then
  fail "configured with -DVX_TESTS=ON and no GoogleTest"
fi
grep -q "GTest" "$work/asked.log" || fail "the failure does not name GoogleTest: $(cat "$work/asked.log")"
echo "optional parts: passed"
