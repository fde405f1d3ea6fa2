#include "core/include_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/utf8.h"

namespace vx {
namespace {

std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> bytes;
  for (int v : values) bytes.push_back(static_cast<uint8_t>(v));
  return bytes;
}

std::vector<uint8_t> Range(int first, int count) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < count; ++i) bytes.push_back(static_cast<uint8_t>(first + i));
  return bytes;
}

ConversionOptions Options() {
  ConversionOptions options;
  options.dataPrefix = u"db ";
  return options;
}

ConversionOptions Hex(const char16_t* templates, int32_t index) {
  ConversionOptions options = Options();
  options.numberBase = NumberBase::Hexadecimal;
  options.hexTemplates = templates;
  options.hexFormatIndex = index;
  return options;
}

ConversionOptions Decimal(int32_t width) {
  ConversionOptions options = Options();
  options.numberBase = NumberBase::Decimal;
  options.decimalWidth = width;
  return options;
}

// The text from the in-memory overload, checked against both sinks with a streamed source.
Text Build(const std::vector<uint8_t>& input, const ConversionOptions& options);

class ByteBySource final : public ByteSource {
 public:
  explicit ByteBySource(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  std::span<const uint8_t> NextBlock() override {
    if (next_ == bytes_.size()) return {};
    return std::span<const uint8_t>(bytes_).subspan(next_++, 1);
  }

 private:
  const std::vector<uint8_t>& bytes_;
  size_t next_ = 0;
};

Text Build(const std::vector<uint8_t>& input, const ConversionOptions& options) {
  const Text text = BuildIncludeText(input, options);

  ByteBySource byteBySource(input);
  TextSink textSink;
  BuildIncludeText(byteBySource, options, textSink);
  EXPECT_EQ(textSink.text(), text) << "text sink, one byte per block";

  std::string utf8;
  BufferSource whole(input);
  Utf8ChunkSink utf8Sink(
      [&](std::string_view chunk) {
        utf8.append(chunk);
        return true;
      },
      7);
  BuildIncludeText(whole, options, utf8Sink);
  EXPECT_TRUE(utf8Sink.Finish());
  EXPECT_EQ(utf8, Utf8FromText(text)) << "UTF-8 sink";
  return text;
}

TEST(IncludeTextTest, ThreeBytesWorkedExamples) {
  const std::vector<uint8_t> input = Bytes({0x00, 0x7F, 0xFF});

  EXPECT_EQ(Build(input, Hex(u"$%s|0%sh", 1)), u"db 000h,07Fh,0FFh");

  ConversionOptions decimal = Decimal(3);
  decimal.bytesPerLine = 2;
  decimal.lineNumberMode = LineNumberMode::NumberAfter;
  decimal.lineStart = 10;
  decimal.lineStep = 10;
  EXPECT_EQ(Build(input, decimal), u"db 000,127;10\r\ndb 255");

  ConversionOptions binary = Options();
  binary.numberBase = NumberBase::Binary;
  binary.binaryPrefix = u"%";
  binary.bytesPerLine = 1;
  binary.lineNumberMode = LineNumberMode::NumberFirst;
  binary.lineStart = 1;
  binary.lineStep = 1;
  binary.arrayMode = true;
  EXPECT_EQ(Build(input, binary), u"1db %00000000,\r\n2db %01111111,\r\n3db %11111111\r\n");
}

TEST(IncludeTextTest, TwelveBytesWorkedExamples) {
  const std::vector<uint8_t> input = Range(0x10, 12);

  ConversionOptions plainHex = Hex(u"", 5);
  plainHex.bytesPerLine = 8;
  plainHex.lineNumberMode = LineNumberMode::NumberAfter;
  plainHex.lineStart = 100;
  plainHex.lineStep = -10;
  plainHex.arrayMode = true;
  EXPECT_EQ(Build(input, plainHex), u"db 10,11,12,13,14,15,16,17,;100\r\ndb 18,19,1A,1B");

  ConversionOptions template0x = Hex(u"0x%s", 0);
  template0x.bytesPerLine = 4;
  template0x.arrayMode = true;
  EXPECT_EQ(Build(input, template0x),
            u"db 0x10,0x11,0x12,0x13,\r\ndb 0x14,0x15,0x16,0x17,\r\ndb 0x18,0x19,0x1A,0x1B\r\n");

  ConversionOptions decimal = Decimal(0);
  decimal.bytesPerLine = 6;
  decimal.lineNumberMode = LineNumberMode::NumberFirst;
  decimal.lineStart = 0;
  decimal.lineStep = 5;
  EXPECT_EQ(Build(input, decimal), u"0db 16,17,18,19,20,21\r\n5db 22,23,24,25,26,27\r\n");
}

}  // namespace
}  // namespace vx
