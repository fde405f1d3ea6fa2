/*
 * Tests the comparison of an include file with a fresh conversion of its input, down to the exact
 * lines reported for a difference. A test first puts the include file, where there is to be one,
 * into the fixture's file system; Check then stores the input and hands CheckOne the conversion to
 * run. The outcome and the error lines are compared whole, so a change to the wording or to the
 * excerpt shown fails here too.
 */
#include "cli/vxt_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/vxt_arguments.h"
#include "test_support/vxt_fixture.h"

namespace vx {
namespace {

// std::remove only moves the kept characters forward; erase then cuts off the leftover tail.
std::string Without(std::string text, char c) {
  text.erase(std::remove(text.begin(), text.end(), c), text.end());
  return text;
}

struct Fixture : VxtFixture {
  // Checks include against the conversion of bytes, put in /d/in.bin.
  CheckOutcome Check(const std::string& bytes, const Text& include,
                     const ConversionOptions& options = HexOptions()) {
    files.SetFile(u"/d/in.bin", bytes);
    // The conversion must run on checking, the system CheckOne passes in: on the fixture's own
    // system its text would go to the console's output instead of being compared. Failed and
    // OutputClosed both come back as false.
    return CheckOne(system, u"/d/in.bin", include, [&](VxtSystem& checking) {
      return ConvertOne(checking, u"/d/in.bin", kStandardStream, options) ==
             ConvertResult::Converted;
    });
  }
};

TEST(CheckOneTest, TellsWhetherTheFileHoldsTheConversionAndWhereItFirstDiffers) {
  const std::string bytes = Pattern(20);
  const std::string text = TextOf(bytes);
  struct Case {
    const char* what;
    std::string file;
    CheckOutcome outcome;
    std::vector<Text> errors;
  };
  const Case cases[] = {
      {"the same", text, CheckOutcome::Same, {}},
      {"a changed value",
       text.substr(0, 30) + "1" + text.substr(31),
       CheckOutcome::Differs,
       {u"vxt: /d/in.inc:2: differs from the conversion of /d/in.bin",
        u"  conversion: db 0x1C,0x23,0x2A,0x31", u"  file:       db 0x11,0x23,0x2A,0x31"}},
      {"cut short",
       text.substr(0, text.size() - 5),
       CheckOutcome::Differs,
       {u"vxt: /d/in.inc:5: differs from the conversion of /d/in.bin",
        u"  conversion: db 0x70,0x77,0x7E,0x85",
        u"  file:       db 0x70,0x77,0x7E,0 (the text ends here)"}},
      {"longer",
       text + "db 0x00",
       CheckOutcome::Differs,
       {u"vxt: /d/in.inc:6: differs from the conversion of /d/in.bin",
        u"  conversion:  (the text ends here)", u"  file:       db 0x00"}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.files.SetFile(u"/d/in.inc", c.file);
    EXPECT_EQ(f.Check(bytes, u"/d/in.inc"), c.outcome) << c.what;
    EXPECT_EQ(f.console.errors, c.errors) << c.what;
    // Exactly the two files put there: the check may leave no output or temporary file.
    EXPECT_EQ(f.files.FilePaths(), (std::vector<Text>{u"/d/in.bin", u"/d/in.inc"})) << c.what;
    EXPECT_EQ(f.console.output, "") << c.what;
  }
}

// Differences that the two lines would not show by themselves are named.
TEST(CheckOneTest, ShowsDifferencesThatDoNotShowInTheLines) {
  ConversionOptions longLines = HexOptions();
  longLines.bytesPerLine = 100;
  longLines.lineEnd = LineEnd::Lf;
  const std::string bytes = Pattern(120);
  const std::string text = TextOf(bytes);
  const std::string longText = TextOf(bytes, longLines);
  const std::string longShown =
      "...29,0x30,0x37,0x3E,0x45,0x4C,0x53,0x5A,0x61,0x68,0x6F,0x76,0x7D,0x84,0x8B,0x92,0x99,"
      "0xA0,0xA7,0xAE,0xB5";
  struct Case {
    const char* what;
    std::string file;
    ConversionOptions options;
    std::vector<Text> errors;
  };
  // The first long line has 3 + 100 * 4 + 99 = 502 characters, so offset 502 is just before its
  // LF. The explicit length 8 keeps the bytes from the embedded NUL on. The zero width space
  // follows 5 characters, hence column 6.
  const Case cases[] = {
      {"LF for CR LF",
       Without(text, '\r'),
       HexOptions(),
       {u"vxt: /d/in.inc:1: differs from the conversion of /d/in.bin",
        u"  conversion: db 0x00,0x07,0x0E,0x15", u"  file:       db 0x00,0x07,0x0E,0x15",
        u"  line ends differ: CR LF expected, LF found"}},
      {"CR LF for LF at the end of a long line",
       longText.substr(0, 502) + "\r" + longText.substr(502),
       longLines,
       {u"vxt: /d/in.inc:1: differs from the conversion of /d/in.bin",
        u"  conversion: " + TextFromUtf8(longShown), u"  file:       " + TextFromUtf8(longShown),
        u"  line ends differ: LF expected, CR LF found"}},
      {"a byte order mark",
       "\xEF\xBB\xBF" + text,
       HexOptions(),
       {u"vxt: /d/in.inc:1: differs from the conversion of /d/in.bin",
        u"  conversion: db 0x00,0x07,0x0E,0x15", u"  file:       \uFEFFdb 0x00,0x07,0x0E,0x15",
        u"  the file begins with a byte order mark"}},
      {"control characters and bytes that are not UTF-8",
       text.substr(0, 3) + std::string("\x1B[31m\0\t\xFF", 8) + "\r\n",
       HexOptions(),
       {u"vxt: /d/in.inc:1: differs from the conversion of /d/in.bin",
        u"  conversion: db 0x00,0x07,0x0E,0x15", u"  file:       db \\x1B[31m\\x00\\t\\xFF"}},
      {"a character that does not show",
       text.substr(0, 5) + "\xE2\x80\x8B" + text.substr(5),
       HexOptions(),
       {u"vxt: /d/in.inc:1: differs from the conversion of /d/in.bin",
        u"  conversion: db 0x00,0x07,0x0E,0x15", u"  file:       db 0x\u200B00,0x07,0x0E,0x15",
        u"  the lines differ at column 6, in a character that does not show"}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.files.SetFile(u"/d/in.inc", c.file);
    EXPECT_EQ(f.Check(bytes, u"/d/in.inc", c.options), CheckOutcome::Differs) << c.what;
    EXPECT_EQ(f.console.errors, c.errors) << c.what;
  }
}

TEST(CheckOneTest, AnIncludeFileThatCannotBeReadIsAFailure) {
  Fixture f;
  // The input exists and only the include file is absent, so the one expected error line names the
  // include file.
  EXPECT_EQ(f.Check("\x01", u"/d/none.inc"), CheckOutcome::Failed);
  EXPECT_EQ(f.console.errors,
            std::vector<Text>{u"vxt: cannot read: /d/none.inc: No such file or directory"});
}

}  // namespace
}  // namespace vx
