#!/usr/bin/env bash
# Installs the Debian packages of a group when any of them is missing; the one place that
# installs packages. Groups:
#   all    (the default) everything building and testing need, with recommended packages
#   build  only what building vxt needs, without recommended packages (scripts/run.sh)
# Its messages go to standard error, so that a caller's standard output stays its own.
set -euo pipefail
group=${1:-all}

build=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev)
case "$group" in
  build)
    packages=("${build[@]}")
    recommends=--no-install-recommends
    ;;
  all)
    packages=(
      "${build[@]}" googletest
      g++-mingw-w64-x86-64 wine64 xvfb openbox xdotool x11-utils imagemagick python3-xlib
      xxd time
      # Dropping privileges for the permission tests (setpriv).
      util-linux
      # The real toolchains that take vxt's styles back to bytes.
      gcc binutils rustc cargo fp-compiler nasm yasm cc65 z80asm pasmo bwbasic
      # More clients of the same styles: other C compilers, GNU as of other targets, Debian's
      # rustfmt and clippy (run by absolute path, never a per-user toolchain), BBC BASIC.
      clang tcc sdcc binutils-arm-linux-gnueabihf binutils-aarch64-linux-gnu rustfmt rust-clippy
      brandy
      # The fuzz targets (clang's libFuzzer and sanitizers) and the format check.
      libclang-rt-14-dev clang-format
      # Packaging and the build systems that use vxt.
      make dpkg-dev file lintian man-db unzip
      # The web page: its compiler and the browser its tests run in (the tests' node modules
      # come from npm through npm ci).
      emscripten chromium
    )
    # Node and npm may come from elsewhere than Debian (emscripten runs with any node); only
    # a missing command is installed.
    command -v node >/dev/null || packages+=(nodejs)
    command -v npm >/dev/null || packages+=(npm)
    # With their recommended packages (fonts and libraries of Wine's, among them), as the
    # Windows tests were set up and checked.
    recommends=--install-recommends
    ;;
  *)
    echo "install-deps.sh: unknown group '$group' (all, build)" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq >&2
  apt-get install -y -qq "$recommends" "${missing[@]}" >&2
fi
