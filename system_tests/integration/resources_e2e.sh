#!/usr/bin/env bash
# voxtrel_add_resources in a real project with Ninja: a folder of files bundled by a pattern and
# one file named, looked up by path by the program itself; a changed file (the same size, so the
# declarations stay the same), an added and a removed one build again exactly what they must,
# and a build with nothing changed does nothing.
# Usage: resources_e2e.sh BUILD_DIR (a configured and built native build).
set -euo pipefail
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL [resources]: $*" >&2
  exit 1
}

src=$work/src
bin=$work/bin
mkdir -p "$src/assets/img" "$src/assets/sub dir"
printf hello >"$src/assets/a-b.txt"
printf x >"$src/assets/a_b.txt"
: >"$src/assets/empty.bin"
head -c 3000 /dev/urandom >"$src/assets/img/logo.png"
printf 'not bundled' >"$src/assets/notes.tmp"
printf named >"$src/extra.bin"
cat >"$src/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.20)
project(resources C)
add_subdirectory("$root" voxtrel EXCLUDE_FROM_ALL)
add_executable(app main.c)
voxtrel_add_resources(TARGET app NAMESPACE res ROOT . GLOB "assets/*.txt" "assets/*.bin"
  "assets/img/*" FILES extra.bin)
CMAKE
# Every path of the table is found, and its bytes are the file's; the paths are printed.
cat >"$src/main.c" <<'C'
#include <stdio.h>
#include <string.h>
#include "res.h"
int main(void) {
  static unsigned char buffer[1 << 16];
  size_t i;
  for (i = 0; i < res_count; ++i) {
    const struct res_entry *e = &res_entries[i];
    FILE *file = fopen(e->path, "rb");
    size_t got;
    if (!file || res_find(e->path) != e) return 1;
    got = fread(buffer, 1, sizeof buffer, file);
    fclose(file);
    if (got != e->size || memcmp(buffer, e->data, got) != 0) return 1;
    printf("%s\n", e->path);
  }
  return 0;
}
C

cmake -S "$src" -B "$bin" -G Ninja -DCMAKE_BUILD_TYPE=Release >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; fail "configure"; }

# Builds, runs the program in the source folder and compares the paths it lists.
expect_paths() {
  cmake --build "$bin" >"$work/build.log" 2>&1 || { cat "$work/build.log"; fail "build"; }
  listed=$(cd "$src" && "$bin/app") || fail "the bundled bytes differ: $(cat "$work/build.log")"
  [ "$listed" = "$1" ] || fail "listed: $listed"
  local dry
  dry=$(ninja -C "$bin" -n 2>&1 | grep -v 'Entering directory' || true)
  [ "$dry" = "ninja: no work to do." ] || fail "ninja would do work: $dry"
}

expect_paths $'assets/a-b.txt\nassets/a_b.txt\nassets/empty.bin\nassets/img/logo.png\nextra.bin'
grep -q '\.incbin' "$bin/voxtrel_include/res.h" || fail "GCC's bundle does not include the files"

# Other bytes of the same size: the bytes are built again.
head -c 3000 /dev/urandom >"$src/assets/img/logo.png"
expect_paths $'assets/a-b.txt\nassets/a_b.txt\nassets/empty.bin\nassets/img/logo.png\nextra.bin'
grep -q 'res.h.define.c.o' "$work/build.log" || fail "the bytes were not built again"

# A file added to a globbed folder, then one removed.
printf new >"$src/assets/img/new.bin"
expect_paths $'assets/a-b.txt\nassets/a_b.txt\nassets/empty.bin\nassets/img/logo.png\nassets/img/new.bin\nextra.bin'
rm "$src/assets/a-b.txt"
expect_paths $'assets/a_b.txt\nassets/empty.bin\nassets/img/logo.png\nassets/img/new.bin\nextra.bin'
echo "resources: passed"
