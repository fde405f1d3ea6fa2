/*
 * Checks the settings encodings against literal bytes: a table for decoding, one text written in
 * each encoding, then whole files taken through both directions. Literals with zero bytes carry
 * the s suffix, since a plain literal would end at its first zero when it becomes a std::string.
 */
#include "settings/settings_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace vx {
namespace {

using namespace std::string_literals;

TEST(SettingsEncodingTest, DecodesByMarkAndContent) {
  struct Case {
    const char* what;
    std::string bytes;
    SettingsEncoding encoding;
    std::string utf8;
    bool exact;
  };
  // One broken sequence makes all the bytes ISO 8859-1, so even the valid C3 A9 in that row reads
  // as two characters, C3 83 C2 A9. In the UTF-16 rows the units D83D DE00 are one surrogate pair,
  // F0 9F 98 80 in UTF-8.
  const Case cases[] = {
      {"zero bytes", "", SettingsEncoding::Utf8, "", true},
      {"ASCII", "k=v\n", SettingsEncoding::Utf8WithMark, "k=v\n", true},
      {"ISO 8859-1", "k=d\xE9\n", SettingsEncoding::Utf8WithMark, "k=d\xC3\xA9\n", true},
      {"UTF-8 without mark", "k=d\xC3\xA9\n", SettingsEncoding::Utf8WithMark, "k=d\xC3\xA9\n",
       true},
      {"valid UTF-8 but one broken sequence", "a=\xC3\xA9 b=\xC3(", SettingsEncoding::Utf8WithMark,
       "a=\xC3\x83\xC2\xA9 b=\xC3\x83(", true},
      {"UTF-8 mark, bytes kept", "\xEF\xBB\xBFk=\xFF\n", SettingsEncoding::Utf8WithMark, "k=\xFF\n",
       true},
      {"UTF-16 LE", "\xFF\xFEk\0=\0\xE9\0\x3D\xD8\x00\xDE"s, SettingsEncoding::Utf16LeWithMark,
       "k=\xC3\xA9\xF0\x9F\x98\x80", true},
      {"UTF-16 BE", "\xFE\xFF\0k\0=\0\xE9\xD8\x3D\xDE\x00"s, SettingsEncoding::Utf16BeWithMark,
       "k=\xC3\xA9\xF0\x9F\x98\x80", true},
      {"UTF-16 mark only", "\xFF\xFE", SettingsEncoding::Utf16LeWithMark, "", true},
      {"UTF-16 odd last byte", "\xFF\xFEk\0="s, SettingsEncoding::Utf16LeWithMark, "k\xEF\xBF\xBD",
       false},
      {"UTF-16 unpaired surrogate", "\xFF\xFEk\0\x00\xD8"s, SettingsEncoding::Utf16LeWithMark,
       "k\xEF\xBF\xBD", false},
  };
  for (const Case& c : cases) {
    const SettingsText text = DecodeSettings(c.bytes);
    EXPECT_EQ(text.encoding, c.encoding) << c.what;
    EXPECT_EQ(text.utf8, c.utf8) << c.what;
    EXPECT_EQ(text.exact, c.exact) << c.what;
  }
}

TEST(SettingsEncodingTest, EncodesWithTheMarkOfTheEncoding) {
  // The leading line break belongs to the text: EncodeSettings adds only the mark, and
  // SettingsFile renders the empty line after it.
  const std::string utf8 = "\r\nk = \xC3\xA9\r\n";
  EXPECT_EQ(EncodeSettings(utf8, SettingsEncoding::Utf8), utf8);
  EXPECT_EQ(EncodeSettings(utf8, SettingsEncoding::Utf8WithMark), "\xEF\xBB\xBF" + utf8);
  EXPECT_EQ(EncodeSettings(utf8, SettingsEncoding::Utf16LeWithMark),
            "\xFF\xFE\r\0\n\0k\0 \0=\0 \0\xE9\0\r\0\n\0"s);
  EXPECT_EQ(EncodeSettings(utf8, SettingsEncoding::Utf16BeWithMark),
            "\xFE\xFF\0\r\0\n\0k\0 \0=\0 \0\xE9\0\r\0\n"s);
}

TEST(SettingsEncodingTest, EveryExactTextComesBackAsItWasRead) {
  // In the UTF-16 files 20 20 is the single character U+2020, the same in either byte order,
  // though each byte alone would be a blank.
  const std::string files[] = {
      "\xEF\xBB\xBF\r\n[g]\r\nk = \xC3\xA9\xF0\x9F\x98\x80\r\n",
      "\xFF\xFE\r\0\n\0[\0g\0]\0\r\0\n\0\x20\x20\r\0\n\0"s,
      "\xFE\xFF\0\r\0\n\0[\0g\0]\0\r\0\n\x20\x20\0\r\0\n"s,
  };
  for (const std::string& bytes : files) {
    const SettingsText text = DecodeSettings(bytes);
    // Text that is not exact has lost bytes to U+FFFD and could not come back.
    ASSERT_TRUE(text.exact);
    EXPECT_EQ(EncodeSettings(text.utf8, text.encoding), bytes) << testing::PrintToString(bytes);
  }
}

}  // namespace
}  // namespace vx
