// What the unit tests of vxt's runs share: a system of files in memory, a headless environment
// and a test console; hexadecimal options to convert with; a pattern of bytes and its text.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "cli/vxt_convert.h"
#include "core/include_text.h"
#include "core/utf8.h"
#include "platform/headless/headless_environment.h"
#include "test_support/memory_file_system.h"
#include "test_support/vxt_test_console.h"

namespace vx {

struct VxtFixture {
  MemoryFileSystem files;
  HeadlessEnvironment environment{u"/work/"};
  TestConsole console;
  VxtSystem system{files, environment, console};
};

// "db 0x00,0x07,..." with bytesPerLine values a line.
inline ConversionOptions HexOptions(int32_t bytesPerLine = 4) {
  ConversionOptions options;
  options.numberBase = NumberBase::Hexadecimal;
  options.hexTemplates = u"0x%s";
  options.hexFormatIndex = 0;
  options.bytesPerLine = bytesPerLine;
  options.dataPrefix = u"db ";
  return options;
}

// size bytes that run through every value: 0, 7, 14, ... modulo 256.
inline std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 256);
  return bytes;
}

// What the desktop program's engine makes of bytes, as UTF-8.
inline std::string TextOf(std::string_view bytes, const ConversionOptions& options = HexOptions()) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  return Utf8FromText(BuildIncludeText(std::span<const uint8_t>(data, bytes.size()), options));
}

}  // namespace vx
