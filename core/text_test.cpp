/*
 * Pins the results of the text and number operations, mostly through tables of inputs and expected
 * outputs that lean towards edge cases: empty texts, extreme widths and indexes, wrapping numbers,
 * overlapping matches. The tests share no state and can run in any order. The splitting test takes
 * its expected values from the counting and single-item functions, so a change to how one of the
 * three cuts a text has to be made in the others too.
 */
#include "core/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace vx {
namespace {

TEST(ParseIntegerTest, ReadsSignBaseAndDigitsUpToTheFirstNonDigit) {
  struct Case {
    const char16_t* text;
    int64_t expected;
  };
  // The sign comes before the base mark, so "$-1" stops at "-" with no digits and gives 0. A digit
  // outside the base ends the number: "%12" reads 1 and stops at 2, and "0x1F" reads 0 and stops
  // at x.
  const Case cases[] =
      {
          {u"  42abc", 42}, {u"\t 12", 12}, {u"-17", -17},   {u"+5", 5},     {u"007", 7},
          {u"$ff", 255},    {u"$FF", 255},  {u"$aB", 171},   {u"-$10", -16}, {u"%101", 5},
          {u"%12", 1},      {u"-%11", -3},  {u"1e3", 1},     {u"12.9", 12},  {u"0x1F", 0},
          {u"$", 0},        {u"%", 0},      {u"-", 0},       {u"abc", 0},    {u"", 0},
          {u"- 5", 0},      {u"$-1", 0},    {u"+-3", 0},     {u"\n5", 0},    {u"$G", 0},
          {u"--1", 0},      {u"12 34", 12}, {u"\u00A05", 0},  // only blank and tab are skipped
      };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseInteger(c.text), c.expected) << testing::PrintToString(Text(c.text));
  }
}

TEST(ParseIntegerTest, WrapsModulo2To64) {
  EXPECT_EQ(ParseInteger(u"4294967296"), int64_t{4294967296});
  // 2^64 + 1 leaves 1 after wrapping.
  EXPECT_EQ(ParseInteger(u"18446744073709551617"), 1);
  EXPECT_EQ(ParseInteger(u"18446744073709551615"), -1);
  EXPECT_EQ(ParseInteger(u"9223372036854775808"), std::numeric_limits<int64_t>::min());
  // The magnitude 2^63 is its own negation modulo 2^64, so this gives the same value as the
  // unsigned spelling above.
  EXPECT_EQ(ParseInteger(u"-9223372036854775808"), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(ParseInteger(u"$FFFFFFFFFFFFFFFF"), -1);
  // Seventeen hexadecimal digits: the leading 1 is multiplied out of the 64 bits and only the last
  // digit remains.
  EXPECT_EQ(ParseInteger(u"$10000000000000001"), 1);
  EXPECT_EQ(ParseInteger(u"-18446744073709551615"), 1);
  // The wrapped result is above the largest int64_t, so it is written unsigned and cast.
  EXPECT_EQ(ParseInteger(u"99999999999999999999999999999999"),
            static_cast<int64_t>(uint64_t{9632337040368467967u}));
}

TEST(LowBits32Test, KeepsTheLow32BitsAsSigned) {
  EXPECT_EQ(LowBits32(ParseInteger(u"4294967296")), 0);
  EXPECT_EQ(LowBits32(ParseInteger(u"4294967295")), -1);
  // Only bit 31 is set, which is the sign bit once the value is cut to 32 bits.
  EXPECT_EQ(LowBits32(ParseInteger(u"2147483648")), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(LowBits32(ParseInteger(u"4294967297")), 1);
  EXPECT_EQ(LowBits32(ParseInteger(u"-1")), -1);
  // Only bit 63 is set here, so the low half is 0.
  EXPECT_EQ(LowBits32(std::numeric_limits<int64_t>::min()), 0);
  EXPECT_EQ(LowBits32(2147483647), 2147483647);
}

TEST(NumberTextTest, DecimalBinaryAndHexDigits) {
  struct Case {
    int64_t value;
    const char16_t* decimal;
    const char16_t* binary;
    const char16_t* hex;
  };
  // The largest value has 63 binary digits because its leading zero is dropped, while negative
  // values need all 64, the full length of the digit buffer. Zero must still give one digit.
  const Case cases[] = {
      {0, u"0", u"0", u"0"},
      {1, u"1", u"1", u"1"},
      {5, u"5", u"101", u"5"},
      {10, u"10", u"1010", u"A"},
      {127, u"127", u"1111111", u"7F"},
      {255, u"255", u"11111111", u"FF"},
      {-1, u"-1", u"1111111111111111111111111111111111111111111111111111111111111111",
       u"FFFFFFFFFFFFFFFF"},
      {-2147483648, u"-2147483648",
       u"1111111111111111111111111111111110000000000000000000000000000000", u"FFFFFFFF80000000"},
      {std::numeric_limits<int64_t>::max(), u"9223372036854775807",
       u"111111111111111111111111111111111111111111111111111111111111111", u"7FFFFFFFFFFFFFFF"},
      {std::numeric_limits<int64_t>::min(), u"-9223372036854775808",
       u"1000000000000000000000000000000000000000000000000000000000000000", u"8000000000000000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecimalText(c.value), c.decimal) << c.value;
    EXPECT_EQ(BinaryText(c.value), c.binary) << c.value;
    EXPECT_EQ(HexText(c.value), c.hex) << c.value;
  }
}

TEST(FillLeftOrCutTest, FillsOnTheLeftAndCutsOnTheRight) {
  struct Case {
    const char16_t* text;
    int32_t width;
    const char16_t* fill;
    const char16_t* expected;
  };
  // Cutting keeps the left end, so "255" at width 2 is "25". Negative widths must give an empty
  // text and not turn into a huge unsigned length. Of the fill "xy" only "x" is used.
  const Case cases[] = {
      {u"7", 3, u"0", u"007"},   {u"101", 8, u"0", u"00000101"},
      {u"255", 2, u"0", u"25"},  {u"", 3, u"0", u"000"},
      {u"255", 3, u"0", u"255"}, {u"abc", 0, u"0", u""},
      {u"abc", -5, u"0", u""},   {u"", std::numeric_limits<int32_t>::min(), u"0", u""},
      {u"7", 4, u"xy", u"xxx7"}, {u"7", 3, u"", u"007"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FillLeftOrCut(c.text, c.width, c.fill), c.expected)
        << testing::PrintToString(Text(c.text)) << " width " << c.width;
  }
}

TEST(CountOfTest, CountsNonOverlappingOccurrences) {
  EXPECT_EQ(CountOf(u"a|b|", u"|"), 2);
  // The search resumes after each match: matches at 0 and 2 count, the overlapping one at 1 does
  // not.
  EXPECT_EQ(CountOf(u"aaaa", u"aa"), 2);
  EXPECT_EQ(CountOf(u"aaa", u"aa"), 1);
  EXPECT_EQ(CountOf(u"abc", u"|"), 0);
  EXPECT_EQ(CountOf(u"", u"|"), 0);
  EXPECT_EQ(CountOf(u"abc", u""), 0);
  EXPECT_EQ(CountOf(u"||", u"|"), 2);
}

TEST(FieldOfTest, TakesTheIndexthItem) {
  struct Case {
    const char16_t* text;
    int32_t index;
    const char16_t* separator;
    const char16_t* expected;
  };
  // "a||b|" has four items, the last one empty, so items 4 and 5 look the same in the result. The
  // largest index ends quickly, since the walk returns at the first separator it cannot find.
  const Case cases[] = {
      {u"a||b|", 1, u"|", u"a"},       {u"a||b|", 2, u"|", u""},
      {u"a||b|", 3, u"|", u"b"},       {u"a||b|", 4, u"|", u""},
      {u"a||b|", 5, u"|", u""},        {u"a||b|", 0, u"|", u""},
      {u"a||b|", -1, u"|", u""},       {u"", 1, u"|", u""},
      {u"aaa", 1, u"aa", u""},         {u"aaa", 2, u"aa", u"a"},
      {u"aaa", 3, u"aa", u""},         {u"$%s|0%sh", 2, u"|", u"0%sh"},
      {u"abc", 1, u"", u"abc"},        {u"abc", 2, u"", u""},
      {u"x|y", 2147483647, u"|", u""}, {u"x|y", std::numeric_limits<int32_t>::min(), u"|", u""},
      {u"a<>b<>c", 3, u"<>", u"c"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FieldOf(c.text, c.index, c.separator), c.expected)
        << testing::PrintToString(Text(c.text)) << " item " << c.index;
  }
}

TEST(SplitFieldsTest, GivesEveryItemThatFieldOfGives) {
  struct Case {
    const char16_t* text;
    const char16_t* separator;
  };
  // In "<<>" the separator is first found at position 1, giving the items "<" and "".
  const Case cases[] = {
      {u"a||b|", u"|"}, {u"", u"|"},   {u"abc", u"|"},      {u"|", u"|"},    {u"aaaa", u"aa"},
      {u"aaa", u"aa"},  {u"abc", u""}, {u"a<>b<>c", u"<>"}, {u"<<>", u"<>"},
  };
  for (const Case& c : cases) {
    const std::vector<TextView> fields = SplitFields(c.text, c.separator);
    // ASSERT ends the test on a wrong count, before items are compared one by one.
    ASSERT_EQ(fields.size(), static_cast<size_t>(CountOf(c.text, c.separator)) + 1)
        << testing::PrintToString(Text(c.text));
    for (size_t i = 0; i < fields.size(); ++i) {
      // Item numbers start at 1, vector positions at 0.
      EXPECT_EQ(Text(fields[i]), FieldOf(c.text, static_cast<int32_t>(i) + 1, c.separator))
          << testing::PrintToString(Text(c.text)) << " item " << i + 1;
    }
  }
}

TEST(ReplaceAllTest, ReplacesLeftToRightWithoutRescanning) {
  struct Case {
    const char16_t* text;
    const char16_t* needle;
    const char16_t* replacement;
    const char16_t* expected;
  };
  // Replaced text is not searched again: "%s" replaced by "%s%s" would otherwise never finish. In
  // "%%ss" the match starts at the second "%", giving "%xs".
  const Case cases[] = {
      {u"$%s", u"%s", u"7F", u"$7F"},    {u"%s%s", u"%s", u"FF", u"FFFF"},
      {u"%%ss", u"%s", u"x", u"%xs"},    {u"%S", u"%s", u"x", u"%S"},
      {u"plain", u"%s", u"x", u"plain"}, {u"abc", u"", u"x", u"abc"},
      {u"aaa", u"aa", u"b", u"ba"},      {u"%s", u"%s", u"%s%s", u"%s%s"},
      {u"", u"%s", u"x", u""},           {u"a%sb", u"%s", u"", u"ab"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReplaceAll(c.text, c.needle, c.replacement), c.expected)
        << testing::PrintToString(Text(c.text));
  }
}

// The left side is made a Text so that == compares contents; two bare literals would compare as
// pointers.
TEST(TextTest, ComparesCodeUnitsExactly) {
  EXPECT_TRUE(Text(u"") == u"");
  EXPECT_TRUE(Text(u"db ") == u"db ");
  EXPECT_FALSE(Text(u"a") == u"A");
  EXPECT_FALSE(Text(u"a") == u"a ");
  EXPECT_FALSE(Text(u"") == u" ");
}

}  // namespace
}  // namespace vx
