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

}  // namespace
}  // namespace vx
