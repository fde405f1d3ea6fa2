#!/usr/bin/env bash
# The web page's tests: builds the site (preset web, emscripten), runs the engine's own tests
# compiled to WebAssembly under node (its SIMD kernels against the plain path), and runs the site
# in Debian's headless Chromium against the native vxt of build/native (built first by
# scripts/test.sh).
# VX_WEB_SHOTS=DIR also saves screenshots there.
set -euo pipefail
cd "$(dirname "$0")/.."
# Emscripten's tools look for their modules where Debian puts them, whichever node runs them.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
jobs=${VX_JOBS:-$(nproc)}
cmake --preset web >/dev/null
cmake --build --preset web -j "$jobs"
cmake --build --preset web -j "$jobs" --target vx_core_node_tests
node build/web/web/vx_core_node_tests.js --gtest_brief=1
cmake --build --preset native -j "$jobs" --target vxt
(cd web/test && npm ci --no-audit --no-fund --loglevel=error)
node web/test/page_test.mjs build/web/site build/native/app/vxt
