/*
 * Checks the conversion of bytes into lines of source-text data by comparing whole outputs with
 * literals. Expected texts mostly go through Build, which makes the text in memory and then again
 * through two sinks, so one literal covers three routes. Hex and Decimal start from the shared
 * options, and With sets the line layout on top, so a case spells out just what it varies. Small
 * sources and sinks with a chosen block or chunk size move the cuts to awkward places. The
 * remaining tests cover single values, sink failure, the buffer source and the length bound.
 */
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

// Values past 255 wrap through the cast. Range(0x10, 12) gives 0x10 to 0x1B.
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

// The templates form one string with its items separated by '|', and index counts them from 0:
// index 1 of "$%s|0%sh" turns 0x7F into 07Fh. An empty string means plain two-digit hex, whatever
// the index.
ConversionOptions Hex(const char16_t* templates, int32_t index) {
  ConversionOptions options = Options();
  options.numberBase = NumberBase::Hexadecimal;
  options.hexTemplates = templates;
  options.hexFormatIndex = index;
  return options;
}

// Width 0 leaves the digits unfilled, and a positive width fixes the exact length: 5 at width 3
// becomes 005, while 255 at width 2 is cut to 25.
ConversionOptions Decimal(int32_t width) {
  ConversionOptions options = Options();
  options.numberBase = NumberBase::Decimal;
  options.decimalWidth = width;
  return options;
}

// The text from the in-memory overload, checked against both sinks with a streamed source.
Text Build(const std::vector<uint8_t>& input, const ConversionOptions& options);

// Blocks of one byte force the engine to carry its place in the line, and whether a comma is due,
// from one block to the next. The vector is held by reference, so it must outlive the source.
class ByteBySource final : public ByteSource {
 public:
  explicit ByteBySource(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  std::span<const uint8_t> NextBlock() override {
    // An empty span means the end of the input. next_ stays at the size from then on, so further
    // calls keep answering empty.
    if (next_ == bytes_.size()) return {};
    return std::span<const uint8_t>(bytes_).subspan(next_++, 1);
  }

 private:
  const std::vector<uint8_t>& bytes_;
  size_t next_ = 0;
};

// Mismatches between the routes are reported with EXPECT, so the text is still returned and the
// caller's own comparison runs as well.
Text Build(const std::vector<uint8_t>& input, const ConversionOptions& options) {
  const Text text = BuildIncludeText(input, options);

  ByteBySource byteBySource(input);
  TextSink textSink;
  BuildIncludeText(byteBySource, options, textSink);
  EXPECT_EQ(textSink.text(), text) << "text sink, one byte per block";

  std::string utf8;
  BufferSource whole(input);
  // A chunk size of 7 doesn't line up with the values or lines, so the cuts fall at changing
  // places within them.
  Utf8ChunkSink utf8Sink(
      [&](std::string_view chunk) {
        utf8.append(chunk);
        return true;
      },
      7);
  BuildIncludeText(whole, options, utf8Sink);
  // Finish must run before the comparison, since it hands out the rest that didn't fill a chunk:
  // the 17 characters of "db 000h,07Fh,0FFh" leave 3 after two chunks of 7.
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
  // Only the first line is complete, so it alone gets a number and a line end; 255 is one value of
  // two.
  EXPECT_EQ(Build(input, decimal), u"db 000,127;10\r\ndb 255");

  ConversionOptions binary = Options();
  binary.numberBase = NumberBase::Binary;
  binary.binaryPrefix = u"%";
  binary.bytesPerLine = 1;
  binary.lineNumberMode = LineNumberMode::NumberFirst;
  binary.lineStart = 1;
  binary.lineStep = 1;
  binary.arrayMode = true;
  // With one value per line every line is complete, so the last one ends in CR LF too. Array mode
  // still puts no comma after the final value.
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
  // The second line holds 4 of 8 values, so the number 90 that the step of -10 leads to is never
  // written.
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

// One input under options that differ from the defaults in a few fields.
struct EdgeCase {
  const char* name;
  std::vector<uint8_t> input;
  ConversionOptions options;
  const char16_t* expected;
};

// The options are taken by value, so one base set can be reused for many cases without one
// changing the next.
ConversionOptions With(ConversionOptions options, int32_t bytesPerLine, bool arrayMode,
                       LineNumberMode mode = LineNumberMode::NoLineNumber, int32_t start = 0,
                       int32_t step = 1) {
  options.bytesPerLine = bytesPerLine;
  options.arrayMode = arrayMode;
  options.lineNumberMode = mode;
  options.lineStart = start;
  options.lineStep = step;
  return options;
}

TEST(IncludeTextTest, LinesCommasAndNumbers) {
  using enum LineNumberMode;
  const auto three = Bytes({0x00, 0x7F, 0xFF});
  const auto four = Bytes({1, 2, 3, 4});
  const ConversionOptions hex = Hex(u"", 0);
  const ConversionOptions none = [] {
    ConversionOptions options = Options();
    // -1 matches no base, so values become empty text while prefixes, commas and line ends remain:
    // three bytes at two per line give "db ," and "db ".
    options.numberBase = static_cast<NumberBase>(-1);
    return options;
  }();
  // A number placed first appears on an incomplete last line too, but one placed after needs a
  // complete line. Per-line counts below 1 act as 1. Line numbers wrap as 32-bit values:
  // 2147483647 plus 1 goes on at -2147483648, and adding the smallest step twice to 0 returns to
  // 0.
  const EdgeCase cases[] = {
      {"empty input", {}, With(hex, 2, true, NumberFirst), u""},
      {"complete last line", four, With(hex, 2, false), u"db 01,02\r\ndb 03,04\r\n"},
      {"complete last line, number after", four, With(hex, 2, false, NumberAfter, 7),
       u"db 01,02;7\r\ndb 03,04;8\r\n"},
      {"incomplete last line, number after", three, With(hex, 2, false, NumberAfter, 7),
       u"db 00,7F;7\r\ndb FF"},
      {"incomplete last line, number first", three, With(hex, 2, false, NumberFirst, 7),
       u"7db 00,7F\r\n8db FF"},
      {"one per line", three, With(hex, 1, false), u"db 00\r\ndb 7F\r\ndb FF\r\n"},
      {"one per line, array", three, With(hex, 1, true), u"db 00,\r\ndb 7F,\r\ndb FF\r\n"},
      {"array, incomplete last line", three, With(hex, 2, true), u"db 00,7F,\r\ndb FF"},
      {"zero per line behaves as one", three, With(hex, 0, false), u"db 00\r\ndb 7F\r\ndb FF\r\n"},
      {"negative per line behaves as one", three, With(hex, -5, true),
       u"db 00,\r\ndb 7F,\r\ndb FF\r\n"},
      {"smallest per line", three, With(hex, std::numeric_limits<int32_t>::min(), false),
       u"db 00\r\ndb 7F\r\ndb FF\r\n"},
      {"more per line than input", three, With(hex, std::numeric_limits<int32_t>::max(), true),
       u"db 00,7F,FF"},
      {"no base selected", three, With(none, 2, false), u"db ,\r\ndb "},
      {"no base selected, numbered", three, With(none, 2, true, NumberAfter, 1), u"db ,,;1\r\ndb "},
      {"invalid line number mode", three, With(hex, 2, false, static_cast<LineNumberMode>(3), 5),
       u"db 00,7F\r\ndb FF"},
      {"step zero", three, With(hex, 1, false, NumberFirst, 4, 0),
       u"4db 00\r\n4db 7F\r\n4db FF\r\n"},
      {"counting down through zero", three, With(hex, 1, false, NumberAfter, 1, -1),
       u"db 00;1\r\ndb 7F;0\r\ndb FF;-1\r\n"},
      {"line number wraps", three,
       With(hex, 1, false, NumberFirst, std::numeric_limits<int32_t>::max(), 1),
       u"2147483647db 00\r\n-2147483648db 7F\r\n-2147483647db FF\r\n"},
      {"step wraps", three,
       With(hex, 1, false, NumberFirst, 0, std::numeric_limits<int32_t>::min()),
       u"0db 00\r\n-2147483648db 7F\r\n0db FF\r\n"},
      {"no prefix", three,
       [&] {
         ConversionOptions options = With(hex, 2, false, NumberFirst, 1);
         // Without a prefix nothing separates the line number from the data: number 1 before 00,7F
         // reads 100,7F.
         options.dataPrefix = u"";
         return options;
       }(),
       u"100,7F\r\n2FF"},
  };
  for (const EdgeCase& c : cases) {
    EXPECT_EQ(Build(c.input, c.options), c.expected) << c.name;
  }
}

TEST(IncludeTextTest, ArrayModeOnlyAddsCommasAtCompleteLineEnds) {
  const std::vector<uint8_t> input = Range(0, 7);
  ConversionOptions options = Hex(u"", 0);
  options.bytesPerLine = 3;
  const Text plain = Build(input, options);
  options.arrayMode = true;
  const Text array = Build(input, options);
  // Seven values at three per line make two complete lines and a lone 06, so array mode adds
  // exactly two commas.
  EXPECT_EQ(plain, u"db 00,01,02\r\ndb 03,04,05\r\ndb 06");
  EXPECT_EQ(array, u"db 00,01,02,\r\ndb 03,04,05,\r\ndb 06");
}

TEST(IncludeTextTest, LowerCaseDigitsAndLfLineEndsChangeNothingElse) {
  const std::vector<uint8_t> input = {0xAB, 0xCD, 0xEF, 0x0F, 0x10};
  ConversionOptions options = Hex(u"0X%s", 0);  // the template's own letters stay
  options.bytesPerLine = 2;
  options.lineNumberMode = LineNumberMode::NumberAfter;
  options.lowercaseHex = true;
  EXPECT_EQ(Build(input, options), u"db 0Xab,0Xcd;0\r\ndb 0Xef,0X0f;1\r\ndb 0X10");
  // All other settings carry over from the comparison above, so the line ends are the sole
  // difference.
  options.lineEnd = LineEnd::Lf;
  EXPECT_EQ(Build(input, options), u"db 0Xab,0Xcd;0\ndb 0Xef,0X0f;1\ndb 0X10");
  // Assigning a fresh set drops the template and the line numbers used so far.
  options = Decimal(0);
  options.bytesPerLine = 1;
  options.lowercaseHex = true;  // only hexadecimal digits have a case
  options.lineEnd = LineEnd::Lf;
  EXPECT_EQ(Build({255, 1}, options), u"db 255\ndb 1\n");
}

TEST(FormatValueTest, RendersEachBase) {
  struct Case {
    const char* name;
    ConversionOptions options;
    uint8_t value;
    const char16_t* expected;
  };
  ConversionOptions binary = Options();
  // The prefix isn't set here, so the first case also pins the default binaryPrefix of "%".
  binary.numberBase = NumberBase::Binary;
  ConversionOptions emptyBinaryPrefix = binary;
  emptyBinaryPrefix.binaryPrefix = u"";
  // An index outside a non-empty template list gives empty text, as do an empty item, a negative
  // width and an unknown base. In "%%ss" the placeholder is the middle two characters, which
  // leaves %7Fs.
  const Case cases[] = {
      {"binary", binary, 5, u"%00000101"},
      {"binary, no prefix", emptyBinaryPrefix, 0xFF, u"11111111"},
      {"decimal", Decimal(0), 5, u"5"},
      {"decimal", Decimal(0), 99, u"99"},
      {"decimal", Decimal(0), 255, u"255"},
      {"decimal width 3", Decimal(3), 5, u"005"},
      {"decimal width 3", Decimal(3), 99, u"099"},
      {"decimal width 3", Decimal(3), 255, u"255"},
      {"decimal width 2", Decimal(2), 5, u"05"},
      {"decimal width 2", Decimal(2), 99, u"99"},
      {"decimal width 2 cuts on the right", Decimal(2), 255, u"25"},
      {"decimal width 1", Decimal(1), 255, u"2"},
      {"decimal width 5", Decimal(5), 0, u"00000"},
      {"decimal negative width", Decimal(-1), 255, u""},
      {"decimal smallest width", Decimal(std::numeric_limits<int32_t>::min()), 7, u""},
      {"plain hex whatever the position", Hex(u"", 7), 0x0A, u"0A"},
      {"plain hex, nothing selected", Hex(u"", -1), 0xFF, u"FF"},
      {"first template", Hex(u"$%s|0%sh", 0), 0x7F, u"$7F"},
      {"second template", Hex(u"$%s|0%sh", 1), 0x7F, u"07Fh"},
      {"nothing selected", Hex(u"$%s|0%sh", -1), 0x7F, u""},
      {"past the last template", Hex(u"$%s|0%sh", 2), 0x7F, u""},
      {"largest position", Hex(u"$%s|0%sh", std::numeric_limits<int32_t>::max()), 0x7F, u""},
      {"empty template item", Hex(u"$%s||0%sh", 1), 0x7F, u""},
      {"placeholder twice", Hex(u"%s%s", 0), 0x7F, u"7F7F"},
      {"no placeholder", Hex(u"x", 0), 0x7F, u"x"},
      {"placeholder is case-sensitive", Hex(u"%S", 0), 0x7F, u"%S"},
      {"replaced text is not scanned again", Hex(u"%%ss", 0), 0x7F, u"%7Fs"},
      {"no base",
       [] {
         ConversionOptions options = Options();
         options.numberBase = static_cast<NumberBase>(3);
         return options;
       }(),
       0x7F, u""},
  };
  for (const Case& c : cases) {
    // The unary plus promotes the byte to int, so the message shows a number and not a character.
    EXPECT_EQ(FormatValue(c.value, c.options), c.expected) << c.name << ", value " << +c.value;
  }
}

// Pieces longer than any buffer the engine works in are written in parts.
TEST(IncludeTextTest, LongFillsPrefixesAndTemplates) {
  ConversionOptions wide = Decimal(40000);
  wide.bytesPerLine = 1;
  wide.arrayMode = true;
  wide.dataPrefix = u"";
  // The fill is the width less the digits: 40000 - 1 zeros before 5 and 40000 - 3 before 255.
  EXPECT_EQ(Build(Bytes({5, 255}), wide),
            Text(39999, u'0') + u"5,\r\n" + Text(39997, u'0') + u"255\r\n");

  ConversionOptions longPrefix = Hex(u"", 0);
  // The non-ASCII character after 20000 plain ones makes the UTF-8 route encode two bytes at the
  // end of a long run.
  longPrefix.dataPrefix = Text(20000, u'p') + u"\u00E9";
  longPrefix.bytesPerLine = 2;
  const Text prefix = longPrefix.dataPrefix;
  EXPECT_EQ(Build(Bytes({1, 2, 3}), longPrefix), prefix + u"01,02\r\n" + prefix + u"03");

  const Text longTemplate = Text(50, u't') + u"%s";
  EXPECT_EQ(Build(Bytes({0xAB, 0xCD}), Hex(longTemplate.c_str(), 0)),
            u"db " + Text(50, u't') + u"AB," + Text(50, u't') + u"CD");
}

TEST(IncludeTextTest, Utf8SinkEncodesCharactersOutsideAscii) {
  ConversionOptions options = Hex(u"\u20AC%s", 0);
  options.dataPrefix = u"d\u00E9 ";
  std::string utf8;
  Utf8ChunkSink sink([&](std::string_view chunk) {
    utf8.append(chunk);
    return true;
  });
  const std::vector<uint8_t> input = Bytes({0x01, 0xFE});
  BufferSource source(input);
  BuildIncludeText(source, options, sink);
  EXPECT_TRUE(sink.Finish());
  // The literal is split after \xAC because a hex escape takes in all hex digits that follow, so
  // the 01 and FE would otherwise become part of it.
  EXPECT_EQ(utf8,
            "d\xC3\xA9 \xE2\x82\xAC"
            "01,\xE2\x82\xAC"
            "FE");
}

// Hands out blocks of one size, counting how many were taken.
class CountingSource final : public ByteSource {
 public:
  // Every call returns a view of the same buffer, so the spans stay valid only as long as the
  // source lives.
  CountingSource(size_t blocks, size_t blockSize) : block_(blockSize, 0x41), blocks_(blocks) {}
  std::span<const uint8_t> NextBlock() override {
    // Only blocks really handed out are counted, so taken_ stops at blocks_.
    if (taken_ == blocks_) return {};
    ++taken_;
    return block_;
  }
  size_t taken() const { return taken_; }

 private:
  std::vector<uint8_t> block_;
  size_t blocks_;
  size_t taken_ = 0;
};

TEST(Utf8ChunkSinkTest, StopsHandingOutAfterAFailedChunk) {
  int calls = 0;
  Utf8ChunkSink sink(
      [&](std::string_view chunk) {
        // The million input bytes make far more than two chunks of text, so both calls see a full
        // one and no short rest.
        EXPECT_EQ(chunk.size(), 1000u);
        ++calls;
        // calls is already raised here, so the first chunk succeeds and the second fails.
        return calls < 2;
      },
      1000);
  CountingSource source(1000, 1000);
  BuildIncludeText(source, Hex(u"", 0), sink);
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(sink.failed());
  // The engine has to notice the failure and stop pulling blocks, not just drop the text.
  EXPECT_LT(source.taken(), 1000u) << "the engine goes on after the sink failed";
  // After a failure Finish reports it and doesn't hand out what is left, so calls stays at 2.
  EXPECT_FALSE(sink.Finish());
  EXPECT_EQ(calls, 2);
}

TEST(Utf8ChunkSinkTest, FinishHandsOutTheShortLastChunkOnce) {
  std::vector<std::string> chunks;
  Utf8ChunkSink sink(
      [&](std::string_view chunk) {
        chunks.emplace_back(chunk);
        return true;
      },
      4);
  const std::vector<uint8_t> input = Bytes({0x12, 0x34, 0x56});
  BufferSource source(input);
  BuildIncludeText(source, Hex(u"", 0), sink);  // "db 12,34,56"
  // The 11 characters fill two chunks of 4; the last 3 wait for Finish.
  EXPECT_EQ(chunks, (std::vector<std::string>{"db 1", "2,34"}));
  EXPECT_TRUE(sink.Finish());
  EXPECT_EQ(chunks, (std::vector<std::string>{"db 1", "2,34", ",56"}));

  // This callback would fail if called, so a true result shows that it wasn't.
  Utf8ChunkSink empty([&](std::string_view) { return false; });
  EXPECT_TRUE(empty.Finish()) << "an empty text hands out nothing";
}

TEST(BufferSourceTest, HandsOutTheWholeBufferOnce) {
  const std::vector<uint8_t> bytes = Bytes({1, 2, 3});
  BufferSource source(bytes);
  EXPECT_EQ(source.NextBlock().size(), 3u);
  EXPECT_TRUE(source.NextBlock().empty());
  EXPECT_TRUE(source.NextBlock().empty());
}

TEST(IncludeTextLengthBoundTest, BoundsTheLengthAndSaturates) {
  ConversionOptions hex = Hex(u"0x%s", 0);
  hex.bytesPerLine = 16;
  hex.arrayMode = true;
  EXPECT_EQ(IncludeTextLengthBound(0, hex), 0u);
  const std::vector<uint8_t> input = Range(0, 100);
  EXPECT_GE(IncludeTextLengthBound(100, hex), BuildIncludeText(input, hex).size());
  // Four units and a comma per value, 7 lines of prefix and CR LF: a tight bound for hex.
  EXPECT_EQ(IncludeTextLengthBound(100, hex), 100u * 5 + 7 * 5);

  const ConversionOptions widest = Decimal(std::numeric_limits<int32_t>::max());
  // One value already needs 2147483647 digits besides the prefix, so the bound must be counted in
  // 64 bits.
  EXPECT_GT(IncludeTextLengthBound(1, widest), uint64_t{2147483647});
  EXPECT_EQ(IncludeTextLengthBound(std::numeric_limits<uint64_t>::max(), widest),
            std::numeric_limits<uint64_t>::max());
  // Four units a value would already reach 2^64, so the bound stays at the largest value and
  // doesn't wrap to a small one.
  EXPECT_EQ(IncludeTextLengthBound(uint64_t{1} << 62, hex), std::numeric_limits<uint64_t>::max());
}

}  // namespace
}  // namespace vx
