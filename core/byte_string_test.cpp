#include "core/byte_string.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vx {
namespace {

std::string CText(const std::string& bytes) {
  std::string out;
  CStringWriter writer(out, "", "\n");
  writer.Write({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
  writer.Finish();
  return out;
}

std::string RustText(const std::string& bytes) {
  std::string out;
  RustByteStringWriter writer(out, "  ", "\n");
  writer.Write({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
  return out;
}

TEST(CStringWriterTest, WritesTheShortestEscapesThatStayExact) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"Hello, world", R"("Hello, world")"},
      {"\"\\", R"("\"\\")"},
      {"\a\b\t\n\v\f\r", R"("\a\b\t\n\v\f\r")"},
      // Octal escapes take up to three digits: before an octal digit all three are written.
      {std::string("\0x", 2), R"("\0x")"},
      {std::string("\0"
                   "1",
                   2),
       R"("\0001")"},
      {std::string("\0"
                   "8",
                   2),
       R"("\08")"},
      {"\x1b"
       "7",
       R"("\0337")"},
      {"\xff"
       "0",
       R"("\3770")"},
      {"\x7f\x80", R"("\177\200")"},
      // A hex digit after an escape is harmless: no hex escapes are written.
      {"\x01"
       "a",
       R"("\1a")"},
      // "??" and one of =(/)'<!>- is a trigraph; the third character is escaped instead.
      {"\?\?=", R"("??\75")"},
      {"\?\?\?/", R"("???\57")"},
      {"\?\?a\?\?-", R"("??a??\55")"},
      {"?\x01?=", R"("?\1?=")"},
      {"\?\?=1", R"("??\0751")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CText(c.bytes), c.text);
  }
}

TEST(CStringWriterTest, CutsPiecesBetweenEscapesAtAboutOneKibibyte) {
  const std::string bytes(3000, '\xff');  // four characters each
  const std::string text = CText(bytes);
  size_t pieces = 0;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    EXPECT_EQ(line.front(), '"');
    EXPECT_EQ(line.back(), '"');
    EXPECT_LE(line.size(), kStringPieceCharacters + 6);
    EXPECT_EQ((line.size() - 2) % 4, 0u) << "an escape was cut";
    ++pieces;
    start = end + 1;
  }
  EXPECT_EQ(pieces, 12u);
}

TEST(CStringWriterTest, ATrigraphCannotFormAcrossPieces) {
  // The piece ends between two "?", so that the "??" never stands together.
  std::string bytes(kStringPieceCharacters - 1, 'a');
  bytes += "\?\?=";
  const std::string text = CText(bytes);
  EXPECT_EQ(text.substr(text.size() - 7), "?\"\n\"?=\"");
}

TEST(CStringWriterTest, EndsALiteralEveryRow) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  // Rows of 3 bytes: an escape at the end of a row takes its fewest digits, since the next
  // literal's digit cannot extend it, and no row ends with a "," of its own.
  const Case cases[] = {
      {"abc", R"("abc")"},
      {"abcd", "\"abc\",\n\"d\""},
      {std::string("ab\0"
                   "1",
                   4),
       "\"ab\\0\",\n\"1\""},
      {"a\?\?=", "\"a??\",\n\"=\""},
      {"abcdef", "\"abc\",\n\"def\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string out;
    CStringWriter writer(out, "", "\n", 3);
    writer.Write({reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()});
    writer.Finish();
    EXPECT_EQ(out, c.text);
  }
}

TEST(RustByteStringWriterTest, EscapesAndBreaksLines) {
  EXPECT_EQ(RustText(std::string("a\"\\\n\r\t\0\x7f\xff b", 11)), R"(a\"\\\n\r\t\0\x7f\xff b)");
  // Rust skips the blanks after a line break, so a blank there is escaped.
  EXPECT_EQ(RustText(" x"), R"(\x20x)");
  const std::string text = RustText(std::string(kStringPieceCharacters, 'a') + " b");
  EXPECT_EQ(text, std::string(kStringPieceCharacters, 'a') + "\\\n  \\x20b");
}

}  // namespace
}  // namespace vx
