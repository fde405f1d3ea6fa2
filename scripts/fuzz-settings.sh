#!/usr/bin/env bash
# Builds the settings file's libFuzzer target with clang and runs it for a few seconds (or for
# the seconds given as the first argument). Needs Debian's clang-14 and libclang-rt-14-dev; not
# part of the default builds.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
out=build/settings-fuzz
mkdir -p "$out/corpus"
clang++-14 -std=c++20 -Wall -Wextra -Wpedantic -g -O1 -I. -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  settings/fuzz/settings_file_fuzzer.cpp settings/settings_file.cpp settings/settings_encoding.cpp core/text.cpp core/utf8.cpp \
  platform/file_system.cpp platform/file_error.cpp platform/same_content.cpp test_support/memory_file_system.cpp -o "$out/settings_file_fuzzer"
"$out/settings_file_fuzzer" -max_total_time="$seconds" -max_len=512 "$out/corpus"
