// libFuzzer target for the decoder. The first bytes choose the options; the rest is, in turn,
// a text that the decoder reads (it may refuse it anywhere, never crash or hand out more bytes
// than the text could hold) and bytes whose conversion it must read back exactly. Built with
// the CMake preset "fuzz".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "core/include_decoder.h"
#include "core/include_text.h"
#include "core/utf8.h"

namespace {

// Options from the bits of four bytes: base, values per line, line numbers, array, case, line
// end, separator, and the templates and prefixes that fit them.
vx::ConversionOptions OptionsOf(std::span<const uint8_t> choice) {
  vx::ConversionOptions options;
  options.numberBase = static_cast<vx::NumberBase>(choice[0] % 3);
  options.bytesPerLine = 1 + choice[1] % 40;
  options.lineNumberMode = static_cast<vx::LineNumberMode>(choice[2] % 3);
  options.lineStart = (choice[2] >> 2) - 20;
  options.lineStep = (choice[3] >> 4) - 4;
  options.arrayMode = (choice[0] & 0x10) != 0;
  options.lowercaseHex = (choice[0] & 0x20) != 0;
  options.lineEnd = (choice[0] & 0x40) != 0 ? vx::LineEnd::Lf : vx::LineEnd::CrLf;
  options.separator =
      (choice[0] & 0x80) != 0 ? vx::ValueSeparator::None : vx::ValueSeparator::Comma;
  options.dataPrefix = (choice[3] & 1) != 0 ? u"db " : u"\t.byte ";
  options.hexTemplates = (choice[3] & 2) != 0 ? u"0x%s|$%s" : u"%sh";
  options.hexFormatIndex = (choice[3] & 4) != 0 ? 1 : 0;
  options.binaryPrefix = (choice[3] & 8) != 0 ? u"%" : u"0b";
  options.decimalWidth = (choice[1] >> 6) == 3 ? 3 : 0;
  return options;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  vx::DecodeLayout layout;
  layout.options = OptionsOf({data, 4});
  if (!vx::CheckDecodable(layout)) return 0;
  const std::span<const uint8_t> rest(data + 4, size - 4);

  // Any text: read as far as it matches.
  vx::BufferSource text(rest);
  uint64_t handed = 0;
  const vx::DecodeResult read =
      vx::DecodeIncludeText(text, layout, [&](std::span<const uint8_t> bytes) {
        handed += bytes.size();
        return true;
      });
  if (read.bytes != handed || handed > rest.size()) std::abort();

  // The conversion of any bytes: read back exactly.
  const std::string converted = vx::Utf8FromText(vx::BuildIncludeText(rest, layout.options));
  vx::BufferSource convertedSource(
      {reinterpret_cast<const uint8_t*>(converted.data()), converted.size()});
  std::vector<uint8_t> back;
  const vx::DecodeResult decoded =
      vx::DecodeIncludeText(convertedSource, layout, [&](std::span<const uint8_t> bytes) {
        back.insert(back.end(), bytes.begin(), bytes.end());
        return true;
      });
  if (decoded.outcome != vx::DecodeResult::Outcome::Decoded) std::abort();
  if (!std::equal(back.begin(), back.end(), rest.begin(), rest.end())) std::abort();
  return 0;
}
