// The run readers against the plain value reader: runs as the conversion writes them, and the
// same runs with one byte changed anywhere.
#include "core/value_run_kernels.h"

#include <gtest/gtest.h>

#include <array>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/include_decoder.h"
#include "core/include_text.h"
#include "core/style.h"
#include "core/text.h"
#include "core/text_template.h"
#include "core/utf8.h"

namespace vx {
namespace {

struct Shape {
  const char* name;
  NumberBase base;
  const char16_t* templates;
  const char16_t* binaryPrefix;
  int32_t width;
  ValueSeparator separator = ValueSeparator::Comma;
};

ConversionOptions OptionsOf(const Shape& shape) {
  ConversionOptions options;
  options.numberBase = shape.base;
  options.hexTemplates = shape.templates;
  options.hexFormatIndex = 0;
  options.binaryPrefix = shape.binaryPrefix;
  options.decimalWidth = shape.width;
  options.separator = shape.separator;
  return options;
}

struct PlainAnswer {
  std::vector<uint8_t> bytes;
  size_t end = 0;
};

// The plain reader's answer for count values at text, each followed by separator: the bytes and
// the end of the last separator, or nothing when one is not a value.
std::optional<PlainAnswer> PlainRun(const ValueReader& reader, const std::string& text,
                                    size_t count, std::string_view separator = ",") {
  std::vector<uint8_t> bytes;
  const auto* data = reinterpret_cast<const uint8_t*>(text.data());
  size_t at = 0;
  for (size_t i = 0; i < count; ++i) {
    size_t length = 0;
    const int value = reader.Read(data + at, text.size() - at, &length);
    if (value < 0 || text.compare(at + length, separator.size(), separator) != 0) {
      return std::nullopt;
    }
    bytes.push_back(static_cast<uint8_t>(value));
    at += length + separator.size();
  }
  return PlainAnswer{bytes, at};
}

// Hexadecimal pairs with nothing between them have a reader for every processor with kernels.
TEST(ValueRunKernelPlanTest, BareHexPairsAgreeWithThePlainReader) {
  ConversionOptions options;
  options.numberBase = NumberBase::Hexadecimal;
  options.hexTemplates = u"%s";
  options.hexFormatIndex = 0;
  options.separator = ValueSeparator::None;
  const ValueReader reader(options);
  EXPECT_EQ(PlanValueRunKernel(reader, KernelIsa::Scalar).read, nullptr);
  std::mt19937 random(37);
  const std::string likely = "0123456789abcdefABCDEF/:@G`g\x80\xC6,";
  bool tested = false;
  for (const KernelIsa isa : {KernelIsa::Simd128, KernelIsa::Avx2, KernelIsa::Avx512}) {
    SCOPED_TRACE(KernelIsaName(isa));
    if (!CanRunKernels(isa)) {
      std::cout << "not tested: this processor does not run the " << KernelIsaName(isa)
                << " kernels\n";
      continue;
    }
    tested = true;
    const ValueRunKernel kernel = PlanValueRunKernel(reader, isa);
    ASSERT_NE(kernel.read, nullptr);
    for (int round = 0; round < 4000; ++round) {
      const size_t count = 1 + random() % 40;
      std::string text;
      for (size_t i = 0; i < count; ++i) {
        text += Utf8FromText(FormatValue(static_cast<uint8_t>(random()), options));
      }
      if (round % 2 == 1) text[random() % text.size()] = likely[random() % likely.size()];
      if (round % 8 == 3) {
        for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      }
      const size_t length = text.size();
      const std::optional<PlainAnswer> expected = PlainRun(reader, text, count, "");
      // Neither digits nor other bytes beyond the run may change what it reads.
      text.append(64, round % 4 < 2 ? 'f' : 'x');
      std::vector<uint8_t> out(count);
      const auto* in = reinterpret_cast<const uint8_t*>(text.data());
      const uint8_t* end = kernel.read(kernel, in, count, out.data());
      ASSERT_EQ(end != nullptr, expected.has_value()) << text.substr(0, length);
      if (end == nullptr) continue;
      EXPECT_EQ(end, in + expected->end) << text.substr(0, length);
      EXPECT_EQ(out, expected->bytes) << text.substr(0, length);
    }
  }
  if (!tested) GTEST_SKIP() << "not tested: this processor runs no kernels";
}

// Each test runs for each kernel isa; one the processor cannot run is reported as skipped.
class ValueRunKernelTest : public testing::TestWithParam<KernelIsa> {
 protected:
  void SetUp() override {
    if (!CanRunKernels(GetParam())) {
      GTEST_SKIP() << "not tested: this processor does not run the " << KernelIsaName(GetParam())
                   << " kernels";
    }
  }
};

TEST_P(ValueRunKernelTest, AgreesWithThePlainReader) {
  const KernelIsa isa = GetParam();
  const Shape shapes[] = {
      {"hex template", NumberBase::Hexadecimal, u"0x%s", u"%", 0},
      {"plain hex", NumberBase::Hexadecimal, u"", u"%", 0},
      {"long hex template", NumberBase::Hexadecimal, u"(char)0x%s", u"%", 0},
      {"binary", NumberBase::Binary, u"", u"%", 0},
      {"binary without prefix", NumberBase::Binary, u"", u"", 0},
      {"filled decimal", NumberBase::Decimal, u"", u"%", 3},
      {"unfilled decimal", NumberBase::Decimal, u"", u"%", 0},
  };
  std::mt19937 random(23);
  const std::string likely = "0123456789abcdefABCDEFx,G ";
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    const ConversionOptions options = OptionsOf(shape);
    const ValueReader reader(options);
    const ValueRunKernel kernel = PlanValueRunKernel(reader, isa);
    ASSERT_NE(kernel.read, nullptr);
    int changedButRead = 0;
    for (int round = 0; round < 2000; ++round) {
      const size_t count = 1 + random() % 40;
      std::vector<uint8_t> bytes(count);
      std::string text;
      std::vector<size_t> starts;
      for (uint8_t& byte : bytes) {
        byte = static_cast<uint8_t>(random());
        starts.push_back(text.size());
        text += Utf8FromText(FormatValue(byte, options)) + ",";
      }
      const size_t length = text.size();
      if (round % 2 == 1) {
        const char changed =
            static_cast<char>(round % 4 == 1 ? random() : likely[random() % likely.size()]);
        // Also a value's first byte made a zero: a leading zero, where digits are not filled.
        const size_t at = round % 8 == 7 ? starts[random() % count] : random() % length;
        text[at] = round % 8 == 7 ? '0' : changed;
      }
      if (round % 8 == 3) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      }
      const std::optional<PlainAnswer> expected = PlainRun(reader, text, count);
      text.append(64, ' ');                 // the room the reader may load beyond the run
      std::vector<uint8_t> out(count + 8);  // the room a reader may store spare bytes into
      const auto* in = reinterpret_cast<const uint8_t*>(text.data());
      const uint8_t* end = kernel.read(kernel, in, count, out.data());
      out.resize(count);
      ASSERT_EQ(end != nullptr, expected.has_value()) << text.substr(0, length);
      if (end == nullptr) continue;
      changedButRead += round % 2;
      EXPECT_EQ(end, in + expected->end) << text.substr(0, length);
      EXPECT_EQ(out, expected->bytes) << text.substr(0, length);
    }
    EXPECT_GT(changedButRead, 0) << "some changes leave values, which must be read as such";
  }
}

// How many whole lines from the start of text the plain reader reads as the options write them,
// and their bytes.
PlainAnswer PlainLines(const ValueReader& reader, const ConversionOptions& options,
                       const std::string& text, size_t lines) {
  const std::string head = Utf8FromText(options.dataPrefix);
  const std::string lineEnd = options.lineEnd == LineEnd::Lf ? "\n" : "\r\n";
  const auto perLine = static_cast<size_t>(options.bytesPerLine);
  PlainAnswer answer;
  for (size_t line = 0; line < lines; ++line) {
    size_t at = answer.end;
    if (options.lineNumberMode == LineNumberMode::NumberFirst) {
      const auto number = static_cast<uint32_t>(options.lineStart) +
                          static_cast<uint32_t>(line) * static_cast<uint32_t>(options.lineStep);
      const std::string shown = Utf8FromText(DecimalText(static_cast<int32_t>(number)));
      if (text.compare(at, shown.size(), shown) != 0) return answer;
      at += shown.size();
    }
    if (text.compare(at, head.size(), head) != 0) return answer;
    at += head.size();
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < perLine; ++i) {
      size_t length = 0;
      const int value = reader.Read(reinterpret_cast<const uint8_t*>(text.data()) + at,
                                    text.size() - at, &length);
      if (value < 0) return answer;
      bytes.push_back(static_cast<uint8_t>(value));
      at += length;
      if (i + 1 < perLine || options.arrayMode) {
        if (text[at] != ',') return answer;
        ++at;
      }
    }
    if (text.compare(at, lineEnd.size(), lineEnd) != 0) return answer;
    answer.bytes.insert(answer.bytes.end(), bytes.begin(), bytes.end());
    answer.end = at + lineEnd.size();
  }
  return answer;
}

TEST_P(ValueRunKernelTest, LinesAgreeWithThePlainReader) {
  const Shape shapes[] = {
      {"hex template", NumberBase::Hexadecimal, u"0x%s", u"%", 0},
      {"plain hex", NumberBase::Hexadecimal, u"", u"%", 0},
      {"long hex template", NumberBase::Hexadecimal, u"(char)0x%s", u"%", 0},
      {"hex in a long template", NumberBase::Hexadecimal, u"0x%s /* byte */", u"%", 0},
      {"binary", NumberBase::Binary, u"", u"%", 0},
      {"binary without prefix", NumberBase::Binary, u"", u"", 0},
      {"filled decimal", NumberBase::Decimal, u"", u"%", 3},
  };
  std::mt19937 random(29);
  int covered = 0;
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    for (int round = 0; round < 1500; ++round) {
      ConversionOptions options = OptionsOf(shape);
      options.bytesPerLine = static_cast<int32_t>(1 + random() % 70);
      options.arrayMode = random() % 2 == 0;
      options.lineEnd = random() % 2 == 0 ? LineEnd::Lf : LineEnd::CrLf;
      options.dataPrefix = std::array<const char16_t*, 3>{u"", u"db ", u".byte "}[random() % 3];
      const ValueReader reader(options);
      const LineRunKernel kernel = PlanLineRunKernel(
          reader, Utf8FromText(options.dataPrefix), static_cast<uint64_t>(options.bytesPerLine),
          options.arrayMode, options.lineEnd == LineEnd::Lf ? "\n" : "\r\n", GetParam());
      if (kernel.read == nullptr) continue;
      ++covered;
      const size_t lines = 1 + random() % 6;
      std::vector<uint8_t> input(lines * static_cast<size_t>(options.bytesPerLine));
      for (uint8_t& byte : input) byte = static_cast<uint8_t>(random());
      input.push_back(0);  // a last line after the whole ones, so that they all end
      std::string text = Utf8FromText(BuildIncludeText(input, options));
      if (round % 2 == 1) {
        const std::string likely = "0123456789abcdefABCDEF,;x \r\n";
        text[random() % text.size()] = likely[random() % likely.size()];
      }
      const PlainAnswer expected = PlainLines(reader, options, text, lines);
      text.append(LineRunKernel::kReach, ' ');
      std::vector<uint8_t> out(input.size() + 8);
      const auto* in = reinterpret_cast<const uint8_t*>(text.data());
      const size_t read = kernel.read(kernel, in, lines, out.data());
      ASSERT_EQ(read * kernel.lineBytes, expected.end) << text;
      // The same lines without their bytes.
      if (kernel.check != nullptr) {
        ASSERT_EQ(kernel.check(kernel, in, lines, out.data()), read) << text;
      }
      out.resize(expected.bytes.size());
      ASSERT_EQ(out, expected.bytes) << text;
    }
  }
  EXPECT_GT(covered, 2000);
}

// A reader of lines of varying length read lines to end and their bytes into out, as the plain
// reader's answer (lines lines) says.
void ExpectLinesRead(const std::string& shown, const uint8_t* in, size_t read, const uint8_t* end,
                     std::vector<uint8_t> out, size_t lines, const PlainAnswer& expected) {
  EXPECT_EQ(read, lines) << shown;
  EXPECT_EQ(end, in + expected.end) << shown;
  out.resize(expected.bytes.size());
  EXPECT_EQ(out, expected.bytes) << shown;
}

// Lines of decimal values without zero fill, whose lengths vary: the reader stops at the first
// line that differs, at the line limit, and before a line that starts after the last place.
TEST_P(ValueRunKernelTest, DecimalLinesAgreeWithThePlainReader) {
  std::mt19937 random(41);
  int covered = 0;
  int shaped = 0;  // the rounds of shapes that the isa has a reader for
  for (int round = 0; round < 3000; ++round) {
    ConversionOptions options = OptionsOf({"", NumberBase::Decimal, u"", u"%", 0});
    options.bytesPerLine = static_cast<int32_t>(1 + random() % (round % 3 == 0 ? 70 : 20));
    options.arrayMode = random() % 2 == 0;
    options.lineEnd = random() % 2 == 0 ? LineEnd::Lf : LineEnd::CrLf;
    options.dataPrefix =
        std::array<const char16_t*, 4>{u"", u"db ", u".byte ", u"\t.byte 1"}[random() % 4];
    const ValueReader reader(options);
    const std::string head = Utf8FromText(options.dataPrefix);
    const auto perLine = static_cast<size_t>(options.bytesPerLine);
    const DecimalLineKernel kernel =
        PlanDecimalLineKernel(reader, head, perLine, options.arrayMode,
                              options.lineEnd == LineEnd::Lf ? "\n" : "\r\n", GetParam());
    // AVX2 has a reader for lines with a comma at their end up to 16 values a line; AVX-512
    // for all of them.
    if (GetParam() == KernelIsa::Avx2 && options.arrayMode && perLine > 16) continue;
    ++shaped;
    if (kernel.read == nullptr) FAIL() << "no reader for " << perLine << " values a line";
    ++covered;
    const size_t lines = 1 + random() % 8;
    std::vector<uint8_t> input(lines * perLine);
    // Small values too, so that short values stand next to long ones; and, since lines of up to
    // 16 values are read from 64 bytes, lines of three digits a value only, which fill them.
    const bool longest = round % 10 == 5 && perLine <= 16;
    for (uint8_t& byte : input) {
      byte = static_cast<uint8_t>(longest ? 100 + random() % 156 : random() >> (random() % 8));
    }
    input.push_back(0);  // a last line after the whole ones, so that they all end
    std::string text = Utf8FromText(BuildIncludeText(input, options));
    if (round % 2 == 1) {
      const std::string likely = "0123456789,,;x \r\n";
      const size_t at = random() % text.size();
      const char unit = likely[random() % likely.size()];
      if (round % 6 == 1) {
        text[at] = unit;
      } else if (round % 6 == 3) {
        text.insert(text.begin() + static_cast<ptrdiff_t>(at), unit);
      } else {
        text.erase(at, 1);  // also a value's only digit: an empty value
      }
    }
    // A line may start up to the last place, and the reader reads at most limit lines.
    const size_t limit = 1 + random() % (lines + 1);
    const size_t lastAt = random() % 4 == 0 ? random() % text.size() : text.size();
    PlainAnswer expected = PlainLines(reader, options, text, limit);
    size_t expectedLines = expected.bytes.size() / perLine;
    while (expectedLines > 0 && expected.end > 0) {
      // The start of the last line read must be at or before the last place.
      const size_t start = text.rfind('\n', expected.end - 2) + 1;
      if (start <= lastAt) break;
      expected = PlainLines(reader, options, text, --expectedLines);
    }
    if (expectedLines == 0) expected = PlainAnswer{};
    const size_t length = text.size();
    text.append(kernel.reach, ' ');
    std::vector<uint8_t> out(limit * perLine + 8);  // the room a reader may store spare bytes into
    const auto* in = reinterpret_cast<const uint8_t*>(text.data());
    const uint8_t* end = nullptr;
    const size_t read = kernel.read(kernel, in, in + lastAt, limit, out.data(), &end);
    ExpectLinesRead(text.substr(0, length), in, read, end, out, expectedLines, expected);
    if (kernel.check != nullptr) {
      // The same lines without their bytes.
      const uint8_t* checkedEnd = nullptr;
      EXPECT_EQ(kernel.check(kernel, in, in + lastAt, limit, out.data(), &checkedEnd), read);
      EXPECT_EQ(checkedEnd, end);
    }
  }
  EXPECT_EQ(covered, shaped);
  EXPECT_GT(shaped, 1000);
}

// Lines after their numbers, which change in length where a number gains a digit: the reader
// stops at the first line that differs, at the line limit, before a line that starts after
// the last place, and before numbers it does not take (10^8 on, negative).
TEST_P(ValueRunKernelTest, NumberedLinesAgreeWithThePlainReader) {
  const Shape shapes[] = {
      {"hex template", NumberBase::Hexadecimal, u"0x%s", u"%", 0},
      {"binary", NumberBase::Binary, u"", u"%", 0},
      {"filled decimal", NumberBase::Decimal, u"", u"%", 3},
  };
  const int32_t starts[] = {0, 7, 95, 99990, 99999990, 99999999, 100000000, -3, 2147483600};
  std::mt19937 random(43);
  int covered = 0;
  for (int round = 0; round < 3000; ++round) {
    ConversionOptions options = OptionsOf(shapes[random() % std::size(shapes)]);
    options.bytesPerLine = static_cast<int32_t>(1 + random() % 40);
    options.arrayMode = random() % 2 == 0;
    options.lineEnd = random() % 2 == 0 ? LineEnd::Lf : LineEnd::CrLf;
    options.dataPrefix = std::array<const char16_t*, 3>{u"", u"db ", u".byte "}[random() % 3];
    options.lineNumberMode = LineNumberMode::NumberFirst;
    options.lineStart = starts[random() % std::size(starts)] + static_cast<int32_t>(random() % 3);
    options.lineStep = static_cast<int32_t>(random() % 4 == 0 ? random() % 3 : 1 + random() % 40);
    const ValueReader reader(options);
    const auto perLine = static_cast<size_t>(options.bytesPerLine);
    const LineRunKernel kernel =
        PlanLineRunKernel(reader, Utf8FromText(options.dataPrefix), perLine, options.arrayMode,
                          options.lineEnd == LineEnd::Lf ? "\n" : "\r\n", GetParam());
    if (kernel.read == nullptr) continue;
    if (kernel.readNumbered == nullptr) FAIL() << "no numbered reader";
    ++covered;
    const size_t lines = 1 + random() % 8;
    std::vector<uint8_t> input(lines * perLine + 1);  // the last line after the whole ones
    for (uint8_t& byte : input) byte = static_cast<uint8_t>(random());
    std::string text = Utf8FromText(BuildIncludeText(input, options));
    if (round % 2 == 1) {
      const std::string likely = "0123456789abcdef,;x -\r\n";
      text[random() % text.size()] = likely[random() % likely.size()];
    }
    const size_t limit = 1 + random() % (lines + 1);
    const size_t lastAt = random() % 4 == 0 ? random() % text.size() : text.size();
    PlainAnswer expected = PlainLines(reader, options, text, limit);
    size_t expectedLines = expected.bytes.size() / perLine;
    const auto taken = [&](size_t line) {
      const int64_t number =
          int64_t{options.lineStart} + int64_t{options.lineStep} * static_cast<int64_t>(line);
      return number >= 0 && number < 100000000;
    };
    for (size_t line = 0; line < expectedLines; ++line) {
      if (!taken(line)) expectedLines = line;
    }
    while (expectedLines > 0) {
      expected = PlainLines(reader, options, text, expectedLines);
      const size_t start = text.rfind('\n', expected.end - 2) + 1;
      if (start <= lastAt) break;
      --expectedLines;
    }
    if (expectedLines == 0) expected = PlainAnswer{};
    const size_t length = text.size();
    text.append(LineRunKernel::kNumberedReach, ' ');
    std::vector<uint8_t> out(limit * perLine + 8);
    const auto* in = reinterpret_cast<const uint8_t*>(text.data());
    const uint8_t* end = nullptr;
    const size_t read = kernel.readNumbered(kernel, in, in + lastAt, limit, out.data(),
                                            static_cast<uint32_t>(options.lineStart),
                                            static_cast<uint32_t>(options.lineStep), &end);
    ExpectLinesRead(text.substr(0, length), in, read, end, out, expectedLines, expected);
    if (kernel.checkNumbered != nullptr) {
      // The same lines without their bytes.
      const uint8_t* checkedEnd = nullptr;
      EXPECT_EQ(kernel.checkNumbered(kernel, in, in + lastAt, limit, out.data(),
                                     static_cast<uint32_t>(options.lineStart),
                                     static_cast<uint32_t>(options.lineStep), &checkedEnd),
                read);
      EXPECT_EQ(checkedEnd, end);
    }
  }
  EXPECT_GT(covered, 2000);
}

// Hands a text out in blocks of random sizes, as a file's reads may come.
class PiecesSource final : public ByteSource {
 public:
  PiecesSource(const std::string& text, uint32_t seed) : text_(text), random_(seed) {}
  std::span<const uint8_t> NextBlock() override {
    const size_t size = std::min<size_t>(text_.size() - at_, 1 + random_() % 100000);
    const auto* data = reinterpret_cast<const uint8_t*>(text_.data()) + at_;
    at_ += size;
    return {data, size};
  }

 private:
  const std::string& text_;
  std::mt19937 random_;
  size_t at_ = 0;
};

// Decodes text under layout by the kernels up to isa (Scalar: the plain paths alone).
DecodeResult Decode(const std::string& text, const DecodeLayout& layout, KernelIsa isa,
                    uint32_t seed, std::vector<uint8_t>* bytes) {
  LimitKernels(isa);
  PiecesSource source(text, seed);
  bytes->clear();
  const DecodeResult result = DecodeIncludeText(source, layout, [&](std::span<const uint8_t> b) {
    bytes->insert(bytes->end(), b.begin(), b.end());
    return true;
  });
  LimitKernels(KernelIsa::Avx512);
  return result;
}

// Texts written under random options, whole and with one byte changed, inserted or deleted at a
// random place: the kernels hand the line that differs to the plain reader, so the result and
// its message are those of the plain paths.
TEST_P(ValueRunKernelTest, DecodingGivesThePlainPathsResultsAndMessages) {
  const Shape shapes[] = {
      {"hex template", NumberBase::Hexadecimal, u"0x%s", u"%", 0},
      {"plain hex", NumberBase::Hexadecimal, u"", u"%", 0},
      {"binary", NumberBase::Binary, u"", u"%", 0},
      {"filled decimal", NumberBase::Decimal, u"", u"%", 3},
      {"unfilled decimal", NumberBase::Decimal, u"", u"%", 0},
      {"hex pairs", NumberBase::Hexadecimal, u"%s", u"%", 0, ValueSeparator::None},
      {"binary without prefix", NumberBase::Binary, u"", u"", 0},
  };
  const char16_t* prefixes[] = {u"", u"db ", u".byte ", u"\t.byte "};
  const std::string likely = "0123456789ABCDEFxG,;\r\n ";
  std::mt19937 random(31);
  int decoded = 0;
  for (int round = 0; round < 160; ++round) {
    DecodeLayout layout;
    ConversionOptions& options = layout.options;
    options = OptionsOf(shapes[random() % std::size(shapes)]);
    options.bytesPerLine = static_cast<int32_t>(random() % 2 == 0 ? 16 : 1 + random() % 40);
    options.arrayMode = random() % 2 == 0;
    options.lineEnd = random() % 2 == 0 ? LineEnd::Lf : LineEnd::CrLf;
    options.dataPrefix = prefixes[random() % std::size(prefixes)];
    options.lineNumberMode =
        std::array{LineNumberMode::NoLineNumber, LineNumberMode::NoLineNumber,
                   LineNumberMode::NumberFirst, LineNumberMode::NumberAfter}[random() % 4];
    options.lineStart = static_cast<int32_t>(random() % 3 == 0 ? -20 : random() % 100000);
    options.lineStep = static_cast<int32_t>(1 + random() % 10);
    if (random() % 6 == 0) options.separator = ValueSeparator::None;
    if (random() % 4 == 0) {
      const Style& c = *FindBuiltInStyle(u"c");
      layout.header = c.header;
      layout.footer = c.footer;
      layout.name = u"data";
    }
    if (!CheckDecodable(layout)) continue;
    // Sizes around whole lines, and up to a few windows of text.
    const auto perLine = static_cast<size_t>(options.bytesPerLine);
    size_t size = random() % 4 == 0 ? random() % 300 : random() % 80000;
    if (random() % 2 == 0) size = size / perLine * perLine + random() % 3;
    std::vector<uint8_t> input(size);
    for (uint8_t& byte : input) byte = static_cast<uint8_t>(random());
    const TemplateValues values{u"data", input.size()};
    std::string written = Utf8FromText(ExpandTemplate(layout.header, values, options.lineEnd));
    written += Utf8FromText(BuildIncludeText(input, options));
    if (!layout.footer.empty()) {
      if (input.size() % perLine != 0) written += options.lineEnd == LineEnd::Lf ? "\n" : "\r\n";
      written += Utf8FromText(ExpandTemplate(layout.footer, values, options.lineEnd));
    }
    for (int variant = 0; variant < 5; ++variant) {
      std::string text = written;
      size_t at = text.empty() ? 0 : random() % text.size();
      const char unit = likely[random() % likely.size()];
      if (variant == 1 && !text.empty()) text[at] = unit;
      if (variant == 2) text.insert(text.begin() + static_cast<ptrdiff_t>(at), unit);
      if (variant == 3 && !text.empty()) text.erase(at, 1);
      if (variant == 4) {
        // A comma made a line end, or a line end a comma: the lines' shape changes.
        at = text.find_first_of(",\n", at);
        if (at != std::string::npos) text[at] = text[at] == ',' ? '\n' : ',';
      }
      const auto seed = static_cast<uint32_t>(random());
      std::vector<uint8_t> plainBytes;
      std::vector<uint8_t> kernelBytes;
      const DecodeResult plain = Decode(text, layout, KernelIsa::Scalar, seed, &plainBytes);
      const DecodeResult kernel = Decode(text, layout, GetParam(), seed, &kernelBytes);
      LimitKernels(GetParam());
      PiecesSource checkSource(text, seed);
      const DecodeResult checked = CheckIncludeText(checkSource, layout);
      LimitKernels(KernelIsa::Avx512);
      const std::string where = "round " + std::to_string(round) + ", variant " +
                                std::to_string(variant) + ", at " + std::to_string(at);
      ASSERT_EQ(kernel.outcome, plain.outcome) << where;
      EXPECT_EQ(Utf8FromText(kernel.mismatch.Message()), Utf8FromText(plain.mismatch.Message()))
          << where;
      ASSERT_EQ(kernelBytes, plainBytes) << where;
      // Checked alone, the text gives the same result, and counts the bytes handed out.
      ASSERT_EQ(checked.outcome, plain.outcome) << where;
      EXPECT_EQ(Utf8FromText(checked.mismatch.Message()), Utf8FromText(plain.mismatch.Message()))
          << where;
      EXPECT_EQ(checked.bytes, plain.bytes) << where;
      if (variant == 0) {
        ASSERT_EQ(plain.outcome, DecodeResult::Outcome::Decoded) << where;
        ASSERT_EQ(kernelBytes, input) << where;
        ++decoded;
      }
    }
  }
  EXPECT_GT(decoded, 100);
}

TEST(ValueRunKernelPlanTest, LeavesOtherShapesAndProcessorsToThePlainReader) {
  ConversionOptions wide;
  wide.numberBase = NumberBase::Decimal;
  wide.decimalWidth = 70;
  EXPECT_EQ(PlanValueRunKernel(ValueReader(wide), KernelIsa::Avx512).read, nullptr);
  ConversionOptions hex;
  hex.numberBase = NumberBase::Hexadecimal;
  EXPECT_EQ(PlanValueRunKernel(ValueReader(hex), KernelIsa::Scalar).read, nullptr);
}

INSTANTIATE_TEST_SUITE_P(, ValueRunKernelTest, testing::Values(KernelIsa::Avx2, KernelIsa::Avx512),
                         [](const testing::TestParamInfo<KernelIsa>& info) {
                           return std::string(KernelIsaName(info.param));
                         });

}  // namespace
}  // namespace vx
