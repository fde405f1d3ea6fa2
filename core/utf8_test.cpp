#include "core/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace vx {
namespace {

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
  EXPECT_EQ(Utf8FromText(Text{u'a', char16_t{0xD83D}, u'b'}), "a" + replacement + "b");
  EXPECT_EQ(Utf8FromText(Text{char16_t{0xD83D}, char16_t{0xD83D}, char16_t{0xDE00}}),
            replacement + "\xF0\x9F\x98\x80");
}

TEST(TextFromUtf8Test, DecodesWellFormedSequences) {
  EXPECT_EQ(TextFromUtf8(""), u"");
  EXPECT_EQ(TextFromUtf8("dbstyle=db |dc.b "), u"dbstyle=db |dc.b ");
  EXPECT_EQ(TextFromUtf8("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), u"\u00E9\u20AC\U0001F600");
  EXPECT_EQ(TextFromUtf8(std::string("a\0b", 3)), (Text{u'a', u'\0', u'b'}));
  EXPECT_EQ(TextFromUtf8("\xEF\xBB\xBF"), u"\uFEFF");
}

TEST(TextFromUtf8Test, EachInvalidOrTruncatedSequenceBecomesOneReplacement) {
  struct Case {
    std::string bytes;
    Text expected;
  };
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
  for (char32_t c : {U'\u0001', U'\u007F', U'\u0080', U'\u07FF', U'\u0800', U'\uD7FF', U'\uE000',
                     U'\uFFFD', U'\uFFFF', U'\U00010000', U'\U0010FFFF'}) {
    if (c < 0x10000) {
      text.push_back(static_cast<char16_t>(c));
    } else {
      text.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      text.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
  }
  EXPECT_EQ(TextFromUtf8(Utf8FromText(text)), text);
}

TEST(TextFromLatin1Test, EveryByteIsTheCharacterWithItsNumber) {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  const Text text = TextFromLatin1(bytes);
  ASSERT_EQ(text.size(), 256u);
  for (int b = 0; b < 256; ++b) EXPECT_EQ(text[b], static_cast<char16_t>(b));
}

}  // namespace
}  // namespace vx
