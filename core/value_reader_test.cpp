/*
 * Checks that ValueReader is the inverse of FormatValue: what the options write for a byte must
 * read back as that byte, and near misses must give -1. Options builds each set of conversion
 * options, and ReadText hands the reader a value with text after it, as in the middle of an array.
 */
#include "core/value_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "core/include_text.h"
#include "core/utf8.h"

namespace vx {
namespace {

ConversionOptions Options(NumberBase base, int32_t width, const char16_t* templates) {
  ConversionOptions options;
  options.numberBase = base;
  options.decimalWidth = width;
  options.hexTemplates = templates;
  options.hexFormatIndex = 0;
  options.binaryPrefix = u"0b";
  return options;
}

int ReadText(const ValueReader& reader, const std::string& text, size_t* length) {
  // The added bytes keep a short value such as "0x1" from ending the buffer: its second digit
  // place then holds a comma, which is no digit.
  const std::string padded = text + ",...";  // what may follow a value
  return reader.Read(reinterpret_cast<const uint8_t*>(padded.data()), padded.size(), length);
}

TEST(ValueReader, ReadsEveryByteBackFromItsText) {
  const ConversionOptions sets[] = {
      Options(NumberBase::Binary, 0, u""),
      Options(NumberBase::Decimal, 0, u""),
      Options(NumberBase::Decimal, 3, u""),
      Options(NumberBase::Decimal, 80, u""),
      Options(NumberBase::Hexadecimal, 0, u""),
      Options(NumberBase::Hexadecimal, 0, u"0x%s"),
      Options(NumberBase::Hexadecimal, 0, u"%s-%s"),
      Options(NumberBase::Hexadecimal, 0, u"\u00E9%sh"),
  };
  for (const ConversionOptions& options : sets) {
    const ValueReader reader(options);
    // Were two bytes written alike, one could not read back as itself, so the test stops here.
    ASSERT_TRUE(reader.ambiguity().empty());
    for (int value = 0; value < 256; ++value) {
      const std::string text = Utf8FromText(FormatValue(static_cast<uint8_t>(value), options));
      size_t length = 0;
      EXPECT_EQ(ReadText(reader, text, &length), value) << text;
      EXPECT_EQ(length, text.size()) << text;
    }
  }
}

TEST(ValueReader, ReadsNoTextThatNoByteIsWrittenAs) {
  struct Case {
    ConversionOptions options;
    const char* text;
  };
  // "1000" must not pass as "100" with a digit left over, "1001" has a nonzero fill digit, and the
  // two groups of "10-11" disagree.
  const Case cases[] = {
      {Options(NumberBase::Binary, 0, u""), "0b0000000"},
      {Options(NumberBase::Binary, 0, u""), "0b00000002"},
      {Options(NumberBase::Binary, 0, u""), "0c00000000"},
      {Options(NumberBase::Decimal, 0, u""), "256"},
      {Options(NumberBase::Decimal, 0, u""), "00"},
      {Options(NumberBase::Decimal, 0, u""), "1000"},
      {Options(NumberBase::Decimal, 0, u""), ""},
      {Options(NumberBase::Decimal, 4, u""), "256"},
      {Options(NumberBase::Decimal, 4, u""), "0256"},
      {Options(NumberBase::Decimal, 4, u""), "1001"},
      {Options(NumberBase::Hexadecimal, 0, u"0x%s"), "0x1"},
      {Options(NumberBase::Hexadecimal, 0, u"0x%s"), "0X10"},
      {Options(NumberBase::Hexadecimal, 0, u"0x%s"), "0xG0"},
      {Options(NumberBase::Hexadecimal, 0, u"%s-%s"), "10-11"},
  };
  for (const Case& c : cases) {
    size_t length = 0;
    EXPECT_EQ(ReadText(ValueReader(c.options), c.text, &length), -1) << c.text;
  }
}

TEST(ValueReader, ReadsHexadecimalDigitsInEitherCase) {
  const ValueReader reader(Options(NumberBase::Hexadecimal, 0, u"0x%s"));
  size_t length = 0;
  // The digits' cases are mixed within one pair: 10 * 16 + 11 = 171.
  EXPECT_EQ(ReadText(reader, "0xaB", &length), 0xAB);
}

}  // namespace
}  // namespace vx
