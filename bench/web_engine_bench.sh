#!/usr/bin/env bash
# The web build's engine under node, the WebAssembly SIMD line writer against the slot path,
# side by side in one run (bench/web_engine_bench.cpp):
#   bench/web_engine_bench.sh [MIB [RUNS [TEXT]]]  (defaults: 64 MiB, best of 5; TEXT: only the
#                                                 shapes whose name holds it)
# Builds vx_web_engine_bench with the preset web. Node runs the optimised code from the start
# (--no-liftoff), as a browser does once a conversion has run for a moment. Target: the SIMD
# writer never slower than the slot path on a shape it covers.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=bench_lib.sh
source "$(dirname "$0")/bench_lib.sh"
cd "$bench_root"
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
(cmake --preset web >/dev/null && cmake --build --preset web --target vx_web_engine_bench) >&2
node --no-liftoff build/web/web/vx_web_engine_bench.js "${1:-64}" "${2:-5}" "${3:-}"
