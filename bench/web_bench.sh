#!/usr/bin/env bash
# The web page against native vxt on a 64 MiB random file, measured in the same run.
#   bench/web_bench.sh [VXT_BINARY]     (default: build/native/app/vxt, built when missing)
# Builds the site (preset web) when missing and installs the test's node modules (npm ci).
# Prints the times (best of a few runs: vxt writing the file; the page, opened from its folder and
# served over HTTP, from the call to its
# downloadable Blob, reading the file from the disk as a picked file), the ratio of the page's
# speed to vxt's (target: at least 1/3), the engine's memory, and the peak growth of the
# browser's memory during the conversion (target: a small multiple of the input).
# BENCH_DIR chooses the scratch folder; BENCH_MIB the input size.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=bench_lib.sh
source "$(dirname "$0")/bench_lib.sh"
vxt=$(bench_vxt "${1:-}")
cd "$bench_root"
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
site=build/web/site
if [ ! -f "$site/vxt_worker.js" ]; then
  (cmake --preset web >/dev/null && cmake --build --preset web) >&2
fi
[ -d web/test/node_modules ] || (cd web/test && npm ci --no-audit --no-fund --loglevel=error) >&2

mib=${BENCH_MIB:-64}
runs=3
bench_scratch web-bench
input=$scratch/input.bin
head -c $((mib * 1024 * 1024)) /dev/urandom >"$input"
cat "$input" >/dev/null

flags=(--no-settings --base hex --hex-format '0x%s' --per-line 16 --array)
remove_output() { rm -f "$scratch/out.inc"; }
best_of remove_output /dev/null /dev/null "$vxt" "${flags[@]}" -o "$scratch/out.inc" "$input"
native=$best
native_rss=$((rss_kib * 1024))
size=$(stat -c %s "$scratch/out.inc")

input_bytes=$((mib * 1024 * 1024))
printf 'input %d MiB, text %.1f MiB\n' "$mib" "$(calc "$size / 1048576")"
printf 'vxt:  %.3f s (%.0f MiB/s of input), peak memory %.1f MiB\n' "$native" \
  "$(calc "$mib / $native")" "$(calc "$native_rss / 1048576")"
for mode in http file; do
  read -r page _ wasm browser others < <(node bench/web_bench.mjs "$mode" "$site" "$input" "$size" "$runs" "${flags[@]}")
  case $mode in
    http) echo "page served over HTTP (the text into a file of the origin's private file system):" ;;
    file) echo "page opened from its folder (the text into Blob parts):" ;;
  esac
  printf '  %.3f s (%.0f MiB/s of input); page speed / vxt speed: %.2f (target >= 0.33)\n' \
    "$page" "$(calc "$mib / $page")" "$(calc "$native / $page")"
  printf '  memory: engine %.1f MiB; growth during the run: page and worker %.1f MiB (%.2f x input), browser process %.1f MiB (%.2f x input)\n' \
    "$(calc "$wasm / 1048576")" "$(calc "$others / 1048576")" "$(calc "$others / $input_bytes")" \
    "$(calc "$browser / 1048576")" "$(calc "$browser / $input_bytes")"
done
