# Shared by the vxt bench scripts (sourced after `set -euo pipefail`): the binary to measure, the
# tools a script needs, a scratch folder, arithmetic, and the best of a few timed runs.
# shellcheck shell=bash

bench_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Prints the vxt binary to measure: $1, or the native build's, built when missing.
bench_vxt() {
  local vxt=${1:-$bench_root/build/native/app/vxt}
  if [ ! -x "$vxt" ]; then
    (cd "$bench_root" && cmake --preset native >/dev/null &&
      cmake --build --preset native --target vxt) >&2 || return 1
  fi
  printf '%s\n' "$vxt"
}

# Ends the script with a message naming the first of the tools it needs that is missing:
#   bench_require TOOL...
bench_require() {
  local tool name=${0##*/}
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "${name%.sh}: $tool is missing" >&2; exit 1; }
  done
}

# Sets scratch to a new folder named after $1 (in BENCH_DIR, else TMPDIR), removed on exit.
bench_scratch() {
  scratch=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/$1.XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
}

calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }

# Runs a command $runs times (3 unless set), each run after the command PREPARE (`:` for none),
# with standard input from IN and standard output to OUT:
#   best_of PREPARE IN OUT COMMAND...
# Leaves the best wall-clock time in seconds in $best and the peak memory of that run (maximum
# resident set size, KiB) in $rss_kib.
best_of() {
  local prepare=$1 in=$2 out=$3 t0 t1 elapsed r
  shift 3
  best=
  for ((r = 0; r < ${runs:-3}; r++)); do
    "$prepare"
    t0=$(date +%s.%N)
    /usr/bin/time -f %M -o "$scratch/rss" "$@" <"$in" >"$out"
    t1=$(date +%s.%N)
    elapsed=$(calc "$t1 - $t0")
    if [ -z "$best" ] || [ "$(calc "$elapsed < $best")" != 0.000000 ]; then
      best=$elapsed
      # shellcheck disable=SC2034 # a result for the caller
      rss_kib=$(cat "$scratch/rss")
    fi
  done
}
