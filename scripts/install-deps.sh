#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when any is missing.
set -euo pipefail
packages=(
  cmake ninja-build g++ libgtest-dev libgmock-dev googletest libbenchmark-dev
  g++-mingw-w64-x86-64 wine64 xvfb openbox xdotool x11-utils imagemagick python3-xlib
  xxd time
  # Dropping privileges for the permission tests (setpriv).
  util-linux
  # The real toolchains that take vxt's styles back to bytes.
  gcc binutils rustc fp-compiler nasm yasm cc65 z80asm pasmo bwbasic
  # Packaging and the build systems that use vxt.
  make dpkg-dev lintian man-db
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # With their recommended packages (fonts and libraries of Wine's, among them), as the Windows
  # tests were set up and checked.
  apt-get install -y -qq "${missing[@]}"
fi
