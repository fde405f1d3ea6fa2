/*
 * Runs the include-text decoder over literal and generated texts and compares the bytes it gives
 * back, or the place and wording of the mismatch it reports. Small helpers build layouts from one
 * hexadecimal base, and Decode pushes a text through TextSource and gathers the chunks that come
 * out. The two large tables repeat their texts with different block sizes, down to one byte, so
 * neither bytes nor positions may depend on how the input is cut. Another test holds the refusals
 * of CheckDecodable against the value texts of all 256 bytes.
 */
#include "core/include_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/utf8.h"

namespace vx {
namespace {

// Hands out a text in blocks of a fixed size.
class TextSource final : public ByteSource {
 public:
  // Keeps a reference to the text, so the string has to outlive the source. The block size must be
  // above 0, or next_ would never advance.
  TextSource(const std::string& text, size_t blockSize) : text_(text), blockSize_(blockSize) {}
  // A text of 10 bytes in blocks of 4 comes out as 4, 4 and 2 bytes. After that size is 0, and
  // further calls return empty spans, which mark the end of the input. The spans point into the
  // string itself.
  std::span<const uint8_t> NextBlock() override {
    const size_t size = std::min(blockSize_, text_.size() - next_);
    const auto* data = reinterpret_cast<const uint8_t*>(text_.data()) + next_;
    next_ += size;
    return {data, size};
  }

 private:
  const std::string& text_;
  size_t blockSize_;
  size_t next_ = 0;
};

// The bytes are whatever the decoder handed out, whatever the outcome, so they mean a whole
// decoded text only when the outcome is Decoded.
struct Decoded {
  DecodeResult result;
  std::vector<uint8_t> bytes;
};

// The default block of 65536 bytes passes a short text in one piece. The consumer accepts each
// chunk, so a test of refused output has to call DecodeIncludeText itself.
Decoded Decode(const std::string& text, const DecodeLayout& layout, size_t blockSize = 1 << 16) {
  TextSource source(text, blockSize);
  Decoded decoded;
  decoded.result = DecodeIncludeText(source, layout, [&](std::span<const uint8_t> chunk) {
    decoded.bytes.insert(decoded.bytes.end(), chunk.begin(), chunk.end());
    return true;
  });
  return decoded;
}

// Gives a fixed text for outcomes without a mismatch, so a table can expect success and failure in
// one column. That text also covers OutputFailed and therefore does not prove by itself that
// decoding succeeded.
std::string Message(const Decoded& decoded) {
  if (decoded.result.outcome != DecodeResult::Outcome::Mismatch) return "(no mismatch)";
  return Utf8FromText(decoded.result.mismatch.Message());
}

// Takes int so that the tables can list plain numbers; a value outside 0 to 255 would wrap
// silently, 256 becoming 0.
std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> bytes;
  for (int v : values) bytes.push_back(static_cast<uint8_t>(v));
  return bytes;
}

DecodeLayout Hex(int32_t perLine) {
  DecodeLayout layout;
  layout.options.dataPrefix = u"db ";
  layout.options.numberBase = NumberBase::Hexadecimal;
  layout.options.hexTemplates = u"$%s|0x%s";
  // The list is split at '|' and indexed from 0, so index 1 below picks 0x%s and 127 is written
  // 0x7F, not $7F.
  layout.options.hexFormatIndex = 1;
  layout.options.bytesPerLine = perLine;
  return layout;
}

// Keeps the prefix and the four values per line of Hex. Width 0 leaves the digits as they are,
// while width 5 fills up with zeros, so 255 is written 00255.
DecodeLayout Decimal(int32_t width) {
  DecodeLayout layout = Hex(4);
  layout.options.numberBase = NumberBase::Decimal;
  layout.options.decimalWidth = width;
  return layout;
}

// Two values per line, with lines numbered 10, 20, 30. The number stands directly before the
// prefix, as in 10db, or after a ';' at the line's end. In array mode the comma after a line's
// last value comes before that ';'.
DecodeLayout Numbered(LineNumberMode mode, bool arrayMode) {
  DecodeLayout layout = Hex(2);
  layout.options.lineNumberMode = mode;
  layout.options.lineStart = 10;
  layout.options.lineStep = 10;
  layout.options.arrayMode = arrayMode;
  return layout;
}

DecodeLayout PrefixedWith(const Text& prefix) {
  DecodeLayout layout = Hex(4);
  layout.options.dataPrefix = prefix;
  return layout;
}

// No name is set, so the decoder takes it from the header, and the footer has to repeat it. The
// number read for ${size} must equal the count of bytes decoded before it. The \n in both
// templates matches LF as well as CR LF in the text.
DecodeLayout CStyle() {
  DecodeLayout layout = Hex(2);
  layout.options.dataPrefix = u"  ";
  layout.options.arrayMode = true;
  layout.header = u"const unsigned char ${name}[] = {\n";
  layout.footer = u"};\nconst unsigned int ${name}_len = ${size};\n";
  return layout;
}

TEST(IncludeDecoder, ReadsWhatTheConversionWritesAndWhatEditorsMakeOfIt) {
  struct Case {
    const char* what;
    DecodeLayout layout;
    std::string text;
    std::vector<uint8_t> bytes;
  };
  // The byte order mark is a string literal of its own because the letters of db are hex digits
  // and would be drawn into the escape \xBF. In the array cases the last value of the text has no
  // comma, even where it fills its line.
  const Case cases[] = {
      {"complete last line", Hex(2), "db 0x00,0x7F\r\ndb 0xFF,0x10\r\n",
       Bytes({0, 0x7F, 0xFF, 0x10})},
      {"short last line", Hex(2), "db 0x00,0x7F\r\ndb 0xFF", Bytes({0, 0x7F, 0xFF})},
      {"LF line ends", Hex(2), "db 0x00,0x7F\ndb 0xFF\n", Bytes({0, 0x7F, 0xFF})},
      {"no final line end", Hex(2), "db 0x00,0x7F", Bytes({0, 0x7F})},
      {"byte order mark", Hex(2),
       "\xEF\xBB\xBF"
       "db 0x0a,0xfF",
       Bytes({10, 255})},
      {"empty text", Hex(2), "", Bytes({})},
      {"decimal", Decimal(0), "db 0,9,10,99\r\ndb 100,255", Bytes({0, 9, 10, 99, 100, 255})},
      {"decimal width 5", Decimal(5), "db 00000,00255,00010", Bytes({0, 255, 10})},
      {"numbers first, array", Numbered(LineNumberMode::NumberFirst, true),
       "10db 0x01,0x02,\r\n20db 0x03", Bytes({1, 2, 3})},
      {"numbers after, array, last byte ends a line", Numbered(LineNumberMode::NumberAfter, true),
       "db 0x01,0x02,;10\r\ndb 0x03,0x04;20\r\n", Bytes({1, 2, 3, 4})},
      {"numbers after, no final line end", Numbered(LineNumberMode::NumberAfter, false),
       "db 0x01,0x02;10", Bytes({1, 2})},
      {"header and footer", CStyle(),
       "const unsigned char pic_png[] = {\n  0x01,0x02,\n  0x03\n};\n"
       "const unsigned int pic_png_len = 3;\n",
       Bytes({1, 2, 3})},
      {"header and footer, empty input", CStyle(),
       "const unsigned char x[] = {\r\n};\r\nconst unsigned int x_len = 0;", Bytes({})},
  };
  for (const Case& c : cases) {
    // Blocks of one byte split each CR LF, each value and the byte order mark. Blocks of 3 cut at
    // shifting places, and the largest size holds any of these texts whole.
    for (size_t blockSize : {size_t{1}, size_t{3}, size_t{1} << 16}) {
      const Decoded decoded = Decode(c.text, c.layout, blockSize);
      EXPECT_EQ(decoded.result.outcome, DecodeResult::Outcome::Decoded)
          << c.what << ": " << Message(decoded);
      EXPECT_EQ(decoded.bytes, c.bytes) << c.what << ", blocks of " << blockSize;
    }
  }
}

TEST(IncludeDecoder, NamesWhereATextStopsMatching) {
  struct Case {
    const char* what;
    DecodeLayout layout;
    std::string text;
    const char* message;
  };
  // Positions count from 1, and a bad value is reported where it starts, not at its wrong digit.
  // In "db 12,256,3" the prefix fills columns 1 to 3, 12 fills 4 and 5 and the comma 6, so 256 is
  // named at 1:7. The NUL case passes its length of 12, since a string built from the bare literal
  // would end at the NUL.
  const Case cases[] = {
      {"value out of range", Decimal(0), "db 12,256,3",
       "1:7: expected a value 0 to 255 without leading zeros, found '256'"},
      {"leading zero", Decimal(0), "db 012",
       "1:4: expected a value 0 to 255 without leading zeros, found '012'"},
      {"missing comma", Hex(4), "db 0x01 0x02", "1:8: expected ',', found ' '"},
      {"wrong line number", Numbered(LineNumberMode::NumberFirst, false),
       "10db 0x01,0x02\r\n30db 0x03", "2:1: expected line number 20, found '30'"},
      {"wrong number after", Numbered(LineNumberMode::NumberAfter, false),
       "db 0x01,0x02;10\r\ndb 0x03,0x04;-20\r\n", "2:14: expected line number 20, found '-20'"},
      {"missing number after", Numbered(LineNumberMode::NumberAfter, false), "db 0x01,0x02\r\n",
       "1:13: expected ';', found a line end"},
      {"truncated last line", Hex(4), "db 0x01,0x0",
       "1:9: expected a value '0x00' to '0xFF', found '0x0'"},
      {"stray character", Hex(4), "db 0x01,0x02,0x03,0x04x\r\n",
       "1:23: expected a line end, found 'x'"},
      {"carriage return alone", Hex(1), "db 0x01\rdb 0x02",
       "1:8: expected a line end, found '\\r'"},
      {"empty line in the middle", Hex(2), "db 0x01,0x02\r\n\r\ndb 0x03",
       "2:1: expected 'db ', found a line end"},
      {"short line in the middle", Hex(4), "db 0x01,0x02\r\ndb 0x03",
       "1:13: expected ',', found a line end"},
      {"too many values", Hex(2), "db 0x01,0x02,0x03", "1:13: expected a line end, found ','"},
      {"not a digit", Hex(4), "db 0x01,0xG2",
       "1:9: expected a value '0x00' to '0xFF', found '0xG2'"},
      {"wrong prefix", Hex(4), "dw 0x01", "1:1: expected 'db ', found 'dw '"},
      {"array line without its comma, then more", Numbered(LineNumberMode::NoLineNumber, true),
       "db 0x01,0x02\r\ndb 0x03",
       "2:1: expected the end of the text after a line without a ',' at its end, found 'db 0x03'"},
      {"array comma, then the end", Numbered(LineNumberMode::NoLineNumber, true),
       "db 0x01,0x02,\r\n", "2:1: expected 'db ', found the end of the text"},
      {"a character after the byte order mark counts from 1", Hex(4),
       "\xEF\xBB\xBF"
       "db 0x01;",
       "1:8: expected ',', found ';'"},
      {"columns count characters", Hex(4), "db 0x01,\xC3\xA9",
       "1:9: expected a value '0x00' to '0xFF', found '\xC3\xA9'"},
      {"control characters are shown escaped", Hex(4), "db 0x01,\x1B[31mX\x7F\t",
       "1:9: expected a value '0x00' to '0xFF', found '\\x1B[31mX\\x7F'"},
      {"a NUL is shown escaped", Hex(4),
       std::string("db 0x01\0"
                   "0x02",
                   12),
       "1:8: expected ',', found '\\x00'"},
      {"bytes that are not UTF-8 are shown escaped", Hex(4),
       "\xFF\xFE"
       "d\0b\0",
       "1:1: expected 'db ', found '\\xFF\\xFEd'"},
      {"a control character in the expected text is escaped", PrefixedWith(u"\x1B"), "db ",
       "1:1: expected '\\x1B', found 'd'"},
      {"wrong size in the footer", CStyle(),
       "const unsigned char x[] = {\n  0x01\n};\nconst unsigned int x_len = 2;\n",
       "4:28: expected 1 (the number of bytes), found '2'"},
      {"another name in the footer", CStyle(),
       "const unsigned char x[] = {\n  0x01\n};\nconst unsigned int y_len = 1;\n",
       "4:20: expected 'x', found 'y'"},
      {"footer missing", CStyle(), "const unsigned char x[] = {\n  0x01,0x02,\n  0x03\n",
       "4:1: expected '};', found the end of the text"},
      {"an empty line before the footer", CStyle(),
       "const unsigned char x[] = {\n  0x01\n\n};\nconst unsigned int x_len = 1;\n",
       "2:7: expected ',', found a line end"},
      {"text after the footer", CStyle(),
       "const unsigned char x[] = {\n  0x01\n};\nconst unsigned int x_len = 1;\n\n",
       "5:1: expected the end of the text, found a line end"},
  };
  for (const Case& c : cases) {
    // With blocks of one byte, the text quoted after "found" reaches past the block in which the
    // fault shows, yet the message has to be the same as for the whole text.
    for (size_t blockSize : {size_t{1}, size_t{1} << 16}) {
      const Decoded decoded = Decode(c.text, c.layout, blockSize);
      EXPECT_EQ(Message(decoded), c.message) << c.what << ", blocks of " << blockSize;
    }
  }
}

TEST(IncludeDecoder, AKnownNameMustStandThere) {
  DecodeLayout layout = CStyle();
  // A name that is set turns the header into fixed text, which is compared as a whole.
  layout.name = u"logo";
  const std::string text =
      "const unsigned char logo[] = {\n  0x05\n};\nconst unsigned int logo_len = 1;\n";
  EXPECT_EQ(Decode(text, layout).bytes, Bytes({5}));
  // The fault is therefore reported at 1:1 with the full header line, not at column 21 where the
  // two names begin to differ.
  layout.name = u"icon";
  EXPECT_EQ(
      Message(Decode(text, layout)),
      "1:1: expected 'const unsigned char icon[] = {', found 'const unsigned char logo[] = {'");
}

// Where the values per line depend on the name (a line limit that counts the header's part of
// the first line), they are planned with the name given or read from the text.
TEST(IncludeDecoder, PlansTheValuesPerLineWithTheNameTheTextHolds) {
  DecodeLayout layout = Hex(4);
  layout.header = u"${name} ";
  layout.footer = u"${name}_end\n";
  // Takes the place of the 4 values per line set above. The name "a" gives 3 values and "ab" gives
  // 2, while a name of four characters would leave 0 and so gets no count. The length check has to
  // come first, because the subtraction is unsigned and would wrap for names longer than 4.
  layout.bytesPerLineFor = [](TextView name) -> std::optional<int32_t> {
    if (name.size() > 3) return std::nullopt;
    return static_cast<int32_t>(4 - name.size());
  };
  struct Case {
    // Without a value the name is read from the text; "ab" given in advance must lead to the same
    // plan as "ab" read from the header.
    std::optional<Text> name;
    std::string text;
    std::vector<uint8_t> bytes;
    const char* message;
  };
  const Case cases[] = {
      {{}, "ab db 0x01,0x02\r\ndb 0x03\r\nab_end\n", Bytes({1, 2, 3}), "(no mismatch)"},
      {{}, "a db 0x01,0x02,0x03\r\ndb 0x04\r\na_end\n", Bytes({1, 2, 3, 4}), "(no mismatch)"},
      {u"ab", "ab db 0x01,0x02\r\ndb 0x03\r\nab_end\n", Bytes({1, 2, 3}), "(no mismatch)"},
      {{}, "ab db 0x01,0x02,0x03\r\nab_end\n", {}, "1:16: expected a line end, found ','"},
      {{},
       "abcd db 0x01\r\nabcd_end\n",
       {},
       "1:1: expected a name that leaves room for one value a line within the line limit, "
       "found 'abcd'"},
  };
  for (const Case& c : cases) {
    // Set again for each case, so a name from an earlier case cannot stay in the shared layout.
    layout.name = c.name;
    const Decoded decoded = Decode(c.text, layout);
    EXPECT_EQ(Message(decoded), c.message) << c.text;
    // Checked after a mismatch too. In the case with three values for "ab" no bytes may have been
    // handed out, although two good values stand before the fault.
    EXPECT_EQ(decoded.bytes, c.bytes) << c.text;
  }
}

// Tests both sides of the limit. The message spells out 4096, so a change of kLongestReadName
// needs a change here as well. The 20 characters of the header before the name put it in column
// 21, and the quoted part stops after 40 characters.
TEST(IncludeDecoder, ReadsNamesUpToTheLongestAConversionWrites) {
  const DecodeLayout layout = CStyle();
  auto text = [](size_t length) {
    const std::string name(length, 'n');
    return "const unsigned char " + name + "[] = {\n  0x05\n};\nconst unsigned int " + name +
           "_len = 1;\n";
  };
  EXPECT_EQ(Decode(text(kLongestReadName), layout).bytes, Bytes({5}));
  EXPECT_EQ(
      Message(Decode(text(kLongestReadName + 1), layout)),
      "1:21: expected a name of at most 4096 characters, found '" + std::string(40, 'n') + "'");
}

TEST(IncludeDecoder, CountsLinesAndColumnsAcrossManyWindows) {
  // Lines read whole and lines read with every check, an LF-ended line among them, then a fault.
  std::string text;
  for (int line = 0; line < 30000; ++line) {
    // Each thousandth line ends in LF alone and mixes upper and lower case digits, which makes 30
    // such lines among 30000.
    text += line % 1000 == 999 ? "db 0x0a,0x0B,0xc0,0xFF\n" : "db 0x00,0x7F,0xFF,0x10\r\n";
  }
  text += "db 0x00,0x7F,\xC3\xA9x";
  // The text is about 720000 bytes long. Blocks of 4096 cut it some 175 times at varying places
  // within a line, while the larger block holds it whole.
  for (size_t blockSize : {size_t{4096}, size_t{1} << 20}) {
    EXPECT_EQ(Message(Decode(text, Hex(4), blockSize)),
              "30001:14: expected a value '0x00' to '0xFF', found '\xC3\xA9x'");
  }
}

TEST(IncludeDecoder, ReadsValuesLongerThanItsWindow) {
  // Each value is padded to 300000 digits and so spreads over more than 70 of the 4096-byte blocks
  // used below.
  DecodeLayout wide = Decimal(300000);
  DecodeLayout long_template = Hex(2);
  // The list holds no '|', so the whole string is one template, selected by index 0.
  long_template.options.hexTemplates = Text(100000, u'x') + u"%s" + Text(200000, u'y') + u"%s";
  long_template.options.hexFormatIndex = 0;
  const std::vector<uint8_t> input = Bytes({0, 255, 7});
  for (const DecodeLayout& layout : {wide, long_template}) {
    const std::string text = Utf8FromText(BuildIncludeText(input, layout.options));
    EXPECT_EQ(Decode(text, layout, 4096).bytes, input);
    std::string broken = text;
    // The middle of either text lies inside the second of the three values, in its zeros or its
    // run of y, far from both ends. A decoder that compared only the edges of a long value would
    // miss the change.
    broken[text.size() / 2] = '#';
    EXPECT_EQ(Decode(broken, layout, 4096).result.outcome, DecodeResult::Outcome::Mismatch);
  }
}

TEST(IncludeDecoder, StopsAtTheFirstChunkTheOutputRefuses) {
  std::string text = "db ";
  // All 200000 values stay on one line, as the layout allows 1000000. They must be enough to fill
  // more than one output chunk, or the refusal at the second chunk would never happen.
  for (int i = 0; i < 200000; ++i) text += i == 0 ? "0x01" : ",0x01";
  TextSource source(text, 4096);
  int chunks = 0;
  const DecodeResult result = DecodeIncludeText(
      source, Hex(1000000), [&](std::span<const uint8_t>) { return ++chunks < 2; });
  EXPECT_EQ(result.outcome, DecodeResult::Outcome::OutputFailed);
  // The consumer returns false on its second call; a further call after the refusal would raise
  // the count to 3.
  EXPECT_EQ(chunks, 2);
}

TEST(IncludeDecoder, RefusesOptionsUnderWhichTwoBytesShareATextAndOnlyThose) {
  struct Case {
    DecodeLayout layout;
    const char* refusal;  // empty: decodable
  };
  // The layout is taken by value, so a change stays within its own case.
  auto with = [](DecodeLayout layout, auto change) {
    change(layout.options);
    return layout;
  };
  const Case cases[] = {
      {Decimal(0), ""},
      {Decimal(3), ""},
      {Decimal(1), "a decimal width of 1 cuts the digits (2, 25 and 255 are all written '2')"},
      {Decimal(2), "a decimal width of 2 cuts the digits (25 and 255 are both written '25')"},
      {Decimal(-4), "a negative decimal width writes every value as empty text"},
      {with(Hex(4),
            [](ConversionOptions& o) {
              o.hexFormatIndex = 0;
              o.hexTemplates = u"%s%s";
            }),
       ""},
      {with(Hex(4), [](ConversionOptions& o) { o.hexTemplates.clear(); }), ""},
      {with(Hex(4),
            [](ConversionOptions& o) {
              o.hexFormatIndex = 0;
              o.hexTemplates = u"x|%s";
            }),
       "the hexadecimal template 'x' has no %s, so every byte is written the same"},
      {with(Hex(4), [](ConversionOptions& o) { o.hexFormatIndex = 5; }),
       "no hexadecimal template is selected, so every value is empty"},
      {with(Hex(4), [](ConversionOptions& o) { o.numberBase = static_cast<NumberBase>(-1); }),
       "no number base is selected, so every value is empty"},
      {with(Hex(4), [](ConversionOptions& o) { o.numberBase = NumberBase::Binary; }), ""},
  };
  for (const Case& c : cases) {
    const Text refusal = MessageOf(CheckDecodable(c.layout));
    EXPECT_EQ(Utf8FromText(refusal), c.refusal);
    // A refusal is right exactly when two bytes are written the same.
    bool shared = false;
    // Goes through up to 32640 pairs and leaves both loops at the first shared text. Width 2, for
    // example, ends at 10 and 100, or an earlier pair if there is one.
    for (int a = 0; a < 256 && !shared; ++a) {
      for (int b = a + 1; b < 256 && !shared; ++b) {
        shared = FormatValue(static_cast<uint8_t>(a), c.layout.options) ==
                 FormatValue(static_cast<uint8_t>(b), c.layout.options);
      }
    }
    // Fails both for a refusal without two equal texts and for equal texts without a refusal.
    EXPECT_EQ(shared, !refusal.empty()) << c.refusal;
  }
}

}  // namespace
}  // namespace vx
