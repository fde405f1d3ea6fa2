/*
 * Checks the UTF-8, UTF-16 and ISO 8859-1 conversions against exact bytes and units, using
 * GoogleTest. Most tests walk a table or list of inputs and print the input that failed; others
 * convert there and back and compare with the start. The inputs gather at the edges of the
 * encoding: changes of sequence length, the surrogate range, the highest code point, and truncated
 * or broken sequences.
 */
#include "core/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace vx {
namespace {

// The cases stand on both sides of a change in length: U+07FF is the last code point with two
// bytes and U+0800 the first with three. U+FFFF is the last with three, and U+10FFFF the highest
// there is.
TEST(Utf8FromTextTest, EncodesEveryLength) {
  struct Case {
    Text text;
    std::string expected;
  };
  const Case cases[] = {
      {u"", ""},
      {u"db $7F\r\n", "db $7F\r\n"},
      {u"\u00E9", "\xC3\xA9"},
      {u"\u07FF\u0800", "\xDF\xBF\xE0\xA0\x80"},
      {u"\u20AC", "\xE2\x82\xAC"},
      {u"\uFFFF", "\xEF\xBF\xBF"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8FromText(c.text), c.expected) << testing::PrintToString(c.text);
  }
}

TEST(Utf8FromTextTest, UnpairedSurrogatesBecomeReplacementCharacters) {
  const std::string replacement = "\xEF\xBF\xBD";
  EXPECT_EQ(Utf8FromText(Text(1, char16_t{0xD800})), replacement);
  EXPECT_EQ(Utf8FromText(Text(1, char16_t{0xDC00})), replacement);
  // A low surrogate before a high one pairs with nothing.
  EXPECT_EQ(Utf8FromText(Text{char16_t{0xDC00}, char16_t{0xD800}}), replacement + replacement);
  // The unit after a lone high surrogate must survive: "b" is not swallowed as a second half.
  EXPECT_EQ(Utf8FromText(Text{u'a', char16_t{0xD83D}, u'b'}), "a" + replacement + "b");
  // The first D83D has no partner, yet the second must still pair with DE00.
  EXPECT_EQ(Utf8FromText(Text{char16_t{0xD83D}, char16_t{0xD83D}, char16_t{0xDE00}}),
            replacement + "\xF0\x9F\x98\x80");
}

TEST(AppendUtf8Test, AppendsWhatUtf8FromTextGives) {
  const Text texts[] = {u"", u"db 1,2\r\n", u"a\u00E9b\U0001F600c", Text{u'x', char16_t{0xDC00}}};
  for (const Text& text : texts) {
    // Text already in the string shows that the function appends and does not overwrite.
    std::string out = "kept ";
    AppendUtf8(text, out);
    EXPECT_EQ(out, "kept " + Utf8FromText(text)) << testing::PrintToString(text);
  }
}

TEST(TextFromUtf8Test, DecodesWellFormedSequences) {
  EXPECT_EQ(TextFromUtf8(""), u"");
  EXPECT_EQ(TextFromUtf8("dbstyle=db |dc.b "), u"dbstyle=db |dc.b ");
  EXPECT_EQ(TextFromUtf8("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), u"\u00E9\u20AC\U0001F600");
  // The length is given because a plain C string would end at the NUL.
  EXPECT_EQ(TextFromUtf8(std::string("a\0b", 3)), (Text{u'a', u'\0', u'b'}));
  // A byte order mark is decoded like another character, so removing it is left to the caller.
  EXPECT_EQ(TextFromUtf8("\xEF\xBB\xBF"), u"\uFEFF");
}

TEST(TextFromUtf8Test, EachInvalidOrTruncatedSequenceBecomesOneReplacement) {
  struct Case {
    std::string bytes;
    Text expected;
  };
  // The number of U+FFFD shows where each part ends. In E0 80 80 the first 80 is below the A0 that
  // E0 requires, so E0 is one part and each 80 another, three in all. In E2 82 both bytes could
  // begin a character, so they share one.
  const Case cases[] = {
      {"\x80", u"\uFFFD"},                      // stray continuation byte
      {"\x80\x80", u"\uFFFD\uFFFD"},            // each stray byte on its own
      {"\xC3", u"\uFFFD"},                      // truncated at the end
      {"\xE2\x82", u"\uFFFD"},                  // truncated three-byte sequence
      {"\xF0\x9F\x98", u"\uFFFD"},              // truncated four-byte sequence
      {"\xE2\x82x", u"\uFFFDx"},                // broken, decoding resumes at "x"
      {"\xC3\xC3\xA9", u"\uFFFD\u00E9"},        // a lead byte breaks the sequence before it
      {"\xC0\xAF", u"\uFFFD\uFFFD"},            // overlong: C0 never opens a sequence
      {"\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},  // overlong three-byte form
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xF5", u"\uFFFD"},
      {"\xFF\xFE", u"\uFFFD\uFFFD"},
      {"a\xE9z", u"a\uFFFDz"},  // ISO 8859-1 text read as UTF-8
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextFromUtf8(c.bytes), c.expected) << testing::PrintToString(c.bytes);
  }
}

TEST(TextFromUtf8Test, RoundTripsEveryCodePointRange) {
  Text text;
  // D7FF and E000 are the neighbours of the surrogate range, which has no UTF-8 form of its own
  // and is therefore skipped.
  for (char32_t c : {U'\u0001', U'\u007F', U'\u0080', U'\u07FF', U'\u0800', U'\uD7FF', U'\uE000',
                     U'\uFFFD', U'\uFFFF', U'\U00010000', U'\U0010FFFF'}) {
    if (c < 0x10000) {
      text.push_back(static_cast<char16_t>(c));
    } else {
      // The pair is computed here so that the expected text does not depend on the code under
      // test: U+10FFFF gives DBFF DFFF.
      text.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      text.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
  }
  EXPECT_EQ(TextFromUtf8(Utf8FromText(text)), text);
}

TEST(TextFromLatin1Test, EveryByteIsTheCharacterWithItsNumber) {
  std::string bytes;
  // From 128 on the cast gives negative values where char is signed, which tests that the
  // conversion widens without a sign.
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  const Text text = TextFromLatin1(bytes);
  ASSERT_EQ(text.size(), 256u);
  for (int b = 0; b < 256; ++b) EXPECT_EQ(text[b], static_cast<char16_t>(b));
}

TEST(IsValidUtf8Test, AcceptsOnlyWellFormedSequences) {
  for (const char* bytes : {"", "ascii", "d\xC3\xA9", "\xE2\x82\xAC", "\xF4\x8F\xBF\xBF"}) {
    EXPECT_TRUE(IsValidUtf8(bytes)) << testing::PrintToString(bytes);
  }
  EXPECT_TRUE(IsValidUtf8(std::string("a\0b", 3)));
  // The last input opens with a good sequence, so a check of the first character alone would
  // wrongly pass it.
  for (const char* bytes : {"d\xE9", "\xC3", "\xED\xA0\x80", "\xC0\xAF", "\xC3\xA9\xFF"}) {
    EXPECT_FALSE(IsValidUtf8(bytes)) << testing::PrintToString(bytes);
  }
}

TEST(Utf8EscapedTest, CarriesEveryByteThatIsNotUtf8AndGivesItBack) {
  struct Case {
    std::string bytes;
    Text text;
  };
  // The surrogates are written with \x, which sets a unit by number. Such an escape takes in every
  // hex digit after it, so the next character must not be one.
  const Case cases[] = {
      {"lat\xE9n.bin", u"lat\xDCE9n.bin"},
      {"d\xC3\xA9", u"d\u00E9"},
      {"\xE2\x82x", u"\xDCE2\xDC82x"},                // each byte of a broken sequence on its own
      {"\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},        // an encoded surrogate is not UTF-8
      {"\xF0\x90\x82\x80\x80", u"\U00010080\xDC80"},  // a pair ending in DC80, then a byte
      {"\xFF\xFE", u"\xDCFF\xDCFE"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextFromUtf8Escaped(c.bytes), c.text) << testing::PrintToString(c.bytes);
    EXPECT_EQ(Utf8FromTextEscaped(c.text), c.bytes) << testing::PrintToString(c.bytes);
  }
  std::string every;
  // In this order no byte from 80 up joins a well-formed sequence: 80 to BF have no lead before
  // them, and each lead is followed by a byte that cannot continue it. All 128 are therefore
  // carried.
  for (int b = 0; b < 256; ++b) every.push_back(static_cast<char>(b));
  EXPECT_EQ(Utf8FromTextEscaped(TextFromUtf8Escaped(every)), every);
  // Surrogates that carry no byte become U+FFFD, as in Utf8FromText.
  EXPECT_EQ(Utf8FromTextEscaped(Text{char16_t{0xDC7F}, char16_t{0xD800}, u'a'}),
            "\xEF\xBF\xBD\xEF\xBF\xBD"
            "a");
}

TEST(Utf8EscapedTest, MessagesShowCarriedBytesAsHex) {
  EXPECT_EQ(WithEscapesShown(TextFromUtf8Escaped("lat\xE9n\xC3.bin")), u"lat\\xE9n\\xC3.bin");
  // U+10080 ends in the unit DC80, which must not be shown as the byte 80.
  EXPECT_EQ(WithEscapesShown(u"d\u00E9\U00010080"), u"d\u00E9\U00010080");
}

TEST(Utf16BytesTest, BothByteOrders) {
  const Text text = u"k\u00E9\U0001F600";
  // The explicit length of 8 keeps the NUL bytes inside the strings.
  const std::string little("k\0\xE9\0\x3D\xD8\x00\xDE", 8);
  const std::string big("\0k\0\xE9\xD8\x3D\xDE\x00", 8);
  EXPECT_EQ(Utf16BytesFromText(text, false), little);
  EXPECT_EQ(Utf16BytesFromText(text, true), big);
  EXPECT_EQ(TextFromUtf16Bytes(little, false), text);
  EXPECT_EQ(TextFromUtf16Bytes(big + "x", true), text) << "an odd last byte is left out";
  EXPECT_FALSE(HasUnpairedSurrogate(text));
  // Three units end after D83D, which cuts the pair in half.
  EXPECT_TRUE(HasUnpairedSurrogate(text.substr(0, 3)));
  EXPECT_TRUE(HasUnpairedSurrogate(Text{char16_t{0xDE00}, u'a'}));
}

}  // namespace
}  // namespace vx
