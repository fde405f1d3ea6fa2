#include "core/byte_form.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

// No compiler here reads #embed: its text is checked as text.
TEST(ByteFormTest, EmbedNamesTheFileItsLimitAndTheVendorsOffset) {
  FormedBytes bytes{"logo", 10, 0, 40, "/a/logo.png", "\n"};
  const std::string whole = IncludingText(u"c", ByteForm::Embed, bytes);
  EXPECT_NE(whole.find("const unsigned char logo[10] = {\n#embed \"/a/logo.png\" limit(10)\n};\n"
                       "const size_t logo_len = 10;\n#endif\n"),
            std::string::npos)
      << whole;
  bytes.skip = 7;
  const std::string slice = IncludingText(u"cpp", ByteForm::Embed, bytes);
  EXPECT_NE(slice.find("alignas(16) inline constexpr unsigned char logo[10] = {\n"
                       "#if defined(__clang__)\n#embed \"/a/logo.png\" clang::offset(7) limit(10)\n"
                       "#else\n#embed \"/a/logo.png\" gnu::offset(7) limit(10)\n#endif\n};\n"),
            std::string::npos)
      << slice;
}

// Above what MSVC takes in one literal, C's string form is a literal a row of a two-dimensional
// array, and the name is a macro for the address of the rows.
TEST(ByteFormTest, CStringsAboveOneLiteralAreRows) {
  struct Case {
    uint64_t size;
    uint64_t rowBytes;
    std::string declared;
    std::string defined;
  };
  const Case cases[] = {
      {65534, 0, "extern const unsigned char x[65534];\n", "const unsigned char x[65534] =\n"},
      {65535, 65534,
       "extern const unsigned char x_rows[2][65534];\n"
       "extern const size_t x_len;\n#ifdef __cplusplus\n}\n#endif\n"
       "#define x ((const unsigned char *)x_rows)\n",
       "const unsigned char x_rows[2][65534] = {\n"},
      {3 * 65534, 65534, "extern const unsigned char x_rows[3][65534];\n",
       "const unsigned char x_rows[3][65534] = {\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const StringFrame frame = StringFrameOf(u"c", {"x", c.size, 0, c.size, "", "\n"});
    EXPECT_EQ(frame.rowBytes, c.rowBytes);
    EXPECT_NE(frame.before.find(c.declared), std::string::npos) << frame.before;
    EXPECT_TRUE(frame.before.ends_with(c.defined)) << frame.before;
    EXPECT_TRUE(frame.after.starts_with(c.rowBytes ? "\n};\n" : ";\n")) << frame.after;
  }
}

}  // namespace
}  // namespace vx
