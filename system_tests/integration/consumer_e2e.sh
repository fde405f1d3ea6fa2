#!/usr/bin/env bash
# voxtrel_add_include in a real project, with Ninja and with Unix Makefiles: once against the
# package installed from BUILD_DIR (find_package), once against these sources (add_subdirectory).
# The embedded bytes are checked by the program itself; touching an input or the settings file
# rebuilds exactly its include, touching nothing rebuilds nothing.
# Usage: consumer_e2e.sh BUILD_DIR (a configured and built native build).
set -euo pipefail
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
jobs=${VX_JOBS:-8}

fail() {
  echo "FAIL [$case]: $*" >&2
  exit 1
}

cmake --install "$build" --prefix "$work/prefix" >/dev/null

# Builds and prints the build tool's output.
build_it() { cmake --build "$bin" -j "$jobs" 2>&1; }

# Nothing to do: Ninja would run nothing and explains nothing; Make generates, compiles and
# links nothing.
expect_up_to_date() {
  if [ "$generator" = Ninja ] && [ "$mode" = "odd folder" ]; then
    # Ninja misreads the compiler's own dependency files there ("'", "&"), so the objects are
    # built again each time; no include must be generated again.
    local dry
    dry=$(ninja -C "$bin" -n 2>&1)
    ! grep Generating <<<"$dry" || fail "$1: ninja would generate again"
  elif [ "$generator" = Ninja ]; then
    local dry
    dry=$(ninja -C "$bin" -n -d explain 2>&1 | grep -v 'Entering directory' || true)
    [ "$dry" = "ninja: no work to do." ] || fail "$1: ninja would do work: $dry"
  else
    local log
    log=$(build_it)
    ! grep -E 'Generating|Building|Linking' <<<"$log" || fail "$1: make did work"
  fi
}

# Builds; the arguments are what must be generated (the other includes must not be), and the
# program must then pass. The build's output stays in $log.
expect_rebuilt() {
  local include
  log=$(build_it)
  for include in voxtrel_include/data.inc styled.h "generated files/table.inc"; do
    if [[ " $* " == *" $include "* ]]; then
      grep -q "Generating $include" <<<"$log" || fail "$include was not generated: $log"
    elif grep -q "Generating $include" <<<"$log"; then
      fail "$include was generated as well"
    fi
  done
  (cd "$src" && "$bin/check_bytes" data.bin "my data.bin") || fail "the embedded bytes differ"
}

# Calls that cannot work stop the configuration with a message that names the fault.
case="wrong calls"
echo "consumer: $case"
mkdir -p "$work/wrong"
while IFS='|' read -r call message; do
  printf 'cmake_minimum_required(VERSION 3.20)\nproject(wrong C)\nfind_package(Voxtrel REQUIRED)\n%s\n%s\n' \
    'add_executable(app main.c)' "${call//\\n/$'\n'}" >"$work/wrong/CMakeLists.txt"
  if cmake -S "$work/wrong" -B "$work/wrong/bin" -DCMAKE_PREFIX_PATH="$work/prefix" \
    >"$work/wrong.log" 2>&1; then
    fail "$call configured"
  fi
  grep -q "$message" "$work/wrong.log" || fail "$call: no '$message' in $(cat "$work/wrong.log")"
  rm -rf "$work/wrong/bin"
done <<'CALLS'
voxtrel_add_include(INPUT data.bin)|TARGET must name an existing target
voxtrel_add_include(TARGET nothing INPUT data.bin)|TARGET must name an existing target
voxtrel_add_include(TARGET app)|INPUT is required
voxtrel_add_include(TARGET app INPUT data.bin STYLES c)|unknown arguments: STYLES;c
add_executable(mixed a.c b.cpp)\nvoxtrel_add_include(TARGET mixed INPUT data.bin)|give STYLE
add_library(none INTERFACE)\nvoxtrel_add_include(TARGET none INPUT data.bin)|give STYLE
voxtrel_add_include(TARGET app INPUT a/font.bin)\nvoxtrel_add_include(TARGET app INPUT b/font.bin)|would both be written
voxtrel_add_include(TARGET app INPUT f.bin)\nvoxtrel_add_include(TARGET app INPUT f.bin STYLE cpp)|two calls with different options
voxtrel_add_include(TARGET app INPUT a-b.txt OUTPUT 1.h)\nvoxtrel_add_include(TARGET app INPUT a_b.txt OUTPUT 2.h)|would both declare
CALLS

# What the function does unasked: the style from the target's language, one output shared by
# the targets of a folder that convert the same file alike, and files of one name apart.
for generator in Ninja "Unix Makefiles"; do
  case="defaults, $generator"
  echo "consumer: $case"
  src="$work/defaults-${generator// /}"
  mkdir -p "$src/assets" "$src/levels"
  printf 'FONT' >"$src/assets/font.bin"
  printf 'a-b' >"$src/assets/a-b.txt"
  printf 'a_b' >"$src/levels/a_b.txt"
  cat >"$src/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(defaults C CXX)
find_package(Voxtrel REQUIRED)
add_executable(cgame main.c)
voxtrel_add_include(TARGET cgame INPUT assets/font.bin)
voxtrel_add_include(TARGET cgame INPUT assets/a-b.txt)
voxtrel_add_include(TARGET cgame INPUT levels/a_b.txt NAME level)
add_executable(ctool main.c)
voxtrel_add_include(TARGET ctool INPUT assets/font.bin)
voxtrel_add_include(TARGET ctool INPUT assets/a-b.txt)
voxtrel_add_include(TARGET ctool INPUT levels/a_b.txt NAME level)
add_executable(cppgame main.cpp)
set_target_properties(cppgame PROPERTIES CXX_STANDARD 17)
voxtrel_add_include(TARGET cppgame INPUT assets/font.bin OUTPUT cpp/font.hpp)
CMAKE
  cat >"$src/main.c" <<'C'
#include "font.inc"
#include "a-b.inc"
#include "a_b.inc"
int main(void) { return font_bin_len == 4 && a_b_txt[1] == '-' && level[1] == '_' ? 0 : 1; }
C
  cat >"$src/main.cpp" <<'CXX'
#include "font.hpp"
int main() { return font_bin_size == 4 && font_bin[0] == 'F' ? 0 : 1; }
CXX
  cmake -S "$src" -B "$src/bin" -G "$generator" -DCMAKE_PREFIX_PATH="$work/prefix" \
    >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "configure"; }
  cmake --build "$src/bin" -j "$jobs" >"$work/build.log" 2>&1 || { cat "$work/build.log"; fail "build"; }
  for program in cgame ctool cppgame; do "$src/bin/$program" || fail "$program: the bytes differ"; done
done

# Inputs named with "#" and "$", which CMake's dependency file step for Ninja does not carry:
# the function falls back to the inputs alone, and a build with nothing touched does nothing.
for generator in Ninja "Unix Makefiles"; do
  mode="odd names"
  case="$mode, $generator"
  echo "consumer: $case"
  src="$work/odd-names-${generator// /}"
  bin="$src/bin"
  mkdir -p "$src/assets"
  printf abc >"$src/assets/my#1.bin"
  printf def >"$src/assets/my\$1.bin"
  cat >"$src/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(odd_names C)
find_package(Voxtrel REQUIRED)
add_executable(game main.c)
voxtrel_add_include(TARGET game INPUT "assets/my#1.bin" OUTPUT "gen dir/f.h" STYLE c NAME f)
voxtrel_add_include(TARGET game INPUT "assets/my$1.bin" OUTPUT "gen dir/g.h" STYLE c NAME g)
CMAKE
  printf '#include "f.h"\n#include "g.h"\nint main(void) { return f[0] + g[0] == 197 ? 0 : 1; }\n' \
    >"$src/main.c"
  cmake -S "$src" -B "$bin" -G "$generator" -DCMAKE_PREFIX_PATH="$work/prefix" \
    >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "configure"; }
  build_it >"$work/build.log" || { cat "$work/build.log"; fail "build"; }
  "$bin/game" || fail "the embedded bytes differ"
  expect_up_to_date "after the first build"
  touch "$src/assets/my\$1.bin"
  log=$(build_it)
  grep -q "Generating gen dir/g.h" <<<"$log" || fail "g.h was not generated: $log"
  ! grep -q "Generating gen dir/f.h" <<<"$log" || fail "f.h was generated as well"
  expect_up_to_date "after touching my\$1.bin"
done

# A project in "p[1]" beside "p1", each with its own data.bin: a shell would read p[1] as a
# pattern that matches p1. The bytes of p[1] are embedded, its data.bin rebuilds the include,
# p1's does not.
for generator in Ninja "Unix Makefiles"; do
  mode="brackets"
  case="$mode, $generator"
  echo "consumer: $case"
  place="$work/brackets-${generator// /}"
  src="$place/p[1]"
  bin="$src/bin"
  mkdir -p "$src" "$place/p1"
  printf '\001' >"$src/data.bin"
  printf '\002' >"$place/p1/data.bin"
  cat >"$src/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(brackets C)
find_package(Voxtrel REQUIRED)
add_executable(first main.c)
voxtrel_add_include(TARGET first INPUT data.bin NAME data)
CMAKE
  printf '#include "data.inc"\nint main(void) { return data[0]; }\n' >"$src/main.c"
  cmake -S "$src" -B "$bin" -G "$generator" -DCMAKE_PREFIX_PATH="$work/prefix" \
    >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "configure"; }
  build_it >"$work/build.log" || { cat "$work/build.log"; fail "build"; }
  "$bin/first" && status=0 || status=$?
  [ "$status" = 1 ] || fail "embedded $status, not the 1 of p[1]/data.bin"
  printf '\003' >"$src/data.bin"
  log=$(build_it)
  grep -q "Generating voxtrel_include/data.inc" <<<"$log" || fail "p[1]/data.bin did not rebuild"
  "$bin/first" && status=0 || status=$?
  [ "$status" = 3 ] || fail "embedded $status after the change, not 3"
  touch "$place/p1/data.bin"
  log=$(build_it)
  ! grep -q "Generating" <<<"$log" || fail "p1/data.bin rebuilt the include: $log"
done

# "odd folder": the package used from a project whose folder holds characters that a shell,
# Make or Ninja treat specially.
for mode in package source "odd folder"; do
  for generator in Ninja "Unix Makefiles"; do
    case="$mode, $generator"
    echo "consumer: $case"
    place=$work
    if [ "$mode" = "odd folder" ]; then place="$work/Bob's game & (v2)"; fi
    mkdir -p "$place"
    src="$place/src-${mode// /}-${generator// /}"
    bin="$place/bin-${mode// /}-${generator// /}"
    cp -r "$root/system_tests/integration/consumer" "$src"
    /usr/bin/python3 -c 'import sys; sys.stdout.buffer.write(bytes(range(256)) * 4)' >"$src/data.bin"
    head -c 3000 /dev/urandom >"$src/my data.bin"
    args=(-S "$src" -B "$bin" -G "$generator")
    if [ "$mode" = source ]; then
      args+=(-DVOXTREL_SOURCE_DIR="$root" -DCMAKE_BUILD_TYPE=Release)
    else
      args+=(-DCMAKE_PREFIX_PATH="$work/prefix")
    fi
    cmake "${args[@]}" >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "configure"; }
    build_it >"$work/build.log" || { cat "$work/build.log"; fail "build"; }
    (cd "$src" && "$bin/check_bytes" data.bin "my data.bin") || fail "the embedded bytes differ"
    # GCC reads the assembler's include of the file fastest.
    grep -q '\.incbin' "$bin/styled.h" || fail "styled.h does not include data.bin"
    if [ "$mode" = package ]; then
      grep -q "$work/prefix/bin/vxt" "$bin"/{build.ninja,CMakeFiles/check_bytes.dir/build.make} \
        2>/dev/null || fail "the installed vxt is not the one used"
    fi
    expect_up_to_date "after the first build"

    touch "$src/data.bin"
    expect_rebuilt voxtrel_include/data.inc styled.h
    if [ "$generator" = Ninja ] && [ "$mode" != "odd folder" ]; then
      # Both texts came out the same, which --if-changed (the function's default with Ninja,
      # which looks at an output again) left alone: nothing is compiled again but the source
      # that defines styled.h's bytes, whose assembler includes data.bin itself.
      ! grep -v 'styled\.h\.define\.c\.o' <<<"$log" | grep -q '\.c\.o' ||
        fail "sources were compiled again: $log"
      grep -q 'styled\.h\.define\.c\.o' <<<"$log" || fail "data.bin's bytes were not built again"
    fi
    expect_up_to_date "after touching data.bin"

    # Other bytes of the same size: styled.h's declaration stays the same, and the object that
    # includes the file must be built again all the same.
    /usr/bin/python3 -c 'import sys; sys.stdout.buffer.write(bytes(range(255, -1, -1)) * 4)' \
      >"$src/data.bin"
    expect_rebuilt voxtrel_include/data.inc styled.h
    expect_up_to_date "after changing data.bin's bytes"

    head -c 2000 /dev/urandom >"$src/my data.bin"
    expect_rebuilt "generated files/table.inc"
    # The settings file counts through the dependency file that vxt writes.
    touch "$src/vxt.ini"
    expect_rebuilt "generated files/table.inc"
    expect_up_to_date "after touching vxt.ini"
  done
done
echo "consumer: passed"
