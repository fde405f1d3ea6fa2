/*
 * Feeds one settings text with several style groups to ChooseStyle and checks the resulting
 * options, the rules inherited from a base and the exact error messages. Most tests go through
 * Choose, which builds a new file system for every call, so no test depends on another.
 */
#include "cli/vxt_style.h"

#include <gtest/gtest.h>

#include "test_support/memory_file_system.h"

namespace vx {
namespace {

const Text kSettingsPath = u"vxt.ini";

constexpr char kSettings[] =
    "[general]\r\ndbstyle = db |dw \r\n"
    "[style Mine]\r\ndbstyle = .db |  .byte \r\ndprefix = 1\r\nhext = $%s|0x%s\r\nhexf = 1\r\n"
    "nbase = 2\r\nbpl = $20\r\nlinenum = 2\r\nnumberstart = 5\r\nnumberstep = -1\r\n"
    "array = 1\r\nlowercase = 1\r\neol = lf\r\nseparator = none\r\nmaxline = 100\r\n"
    "header = ${name}:\\n\\t; \\\\ start\\x\r\nfooter = ; ${size}\\n\r\n"
    "[style tight]\r\nfrom = gas\r\nbpl = 4\r\n"
    "[style hx]\r\nfrom = ca65\r\nhext = 0x%s\r\n"
    "[style c]\r\nbpl = 1\r\n"
    "[style broken]\r\nfrom = cobol\r\n"
    "[style badeol]\r\neol = cr\r\n"
    "[style badseparator]\r\nseparator = ;\r\n"
    "[style big]\r\nfrom = c\r\nhext = 0x%s\r\nhexf = 2147483647\r\ndbstyle = db \r\n"
    "dprefix = 2147483647\r\n";

Result<Style> Choose(const char16_t* name) {
  MemoryFileSystem files;
  files.SetFile(kSettingsPath, kSettings);
  return ChooseStyle(files, kSettingsPath, name);
}

TEST(ChooseStyleTest, AUsersGroupGivesEveryKeyItsValue) {
  const Result<Style> choice = Choose(u"mine");  // group names match without case
  ASSERT_TRUE(choice.has_value()) << testing::PrintToString(choice.error());
  const Style& s = *choice;
  EXPECT_EQ(s.name, u"mine");
  // Positions count from 0, so dprefix = 1 picks the second item, with the spaces around it kept.
  EXPECT_EQ(s.options.dataPrefix, u"  .byte ");
  EXPECT_EQ(s.options.hexTemplates, u"$%s|0x%s");
  EXPECT_EQ(s.options.hexFormatIndex, 1);
  EXPECT_EQ(s.options.numberBase, NumberBase::Hexadecimal);
  // The file says $20, which is read as hexadecimal: 2 * 16 = 32.
  EXPECT_EQ(s.options.bytesPerLine, 32);
  EXPECT_EQ(s.options.lineNumberMode, LineNumberMode::NumberAfter);
  EXPECT_EQ(s.options.lineStart, 5);
  EXPECT_EQ(s.options.lineStep, -1);
  EXPECT_TRUE(s.options.arrayMode);
  EXPECT_TRUE(s.options.lowercaseHex);
  EXPECT_EQ(s.options.lineEnd, LineEnd::Lf);
  EXPECT_EQ(s.options.separator, ValueSeparator::None);
  EXPECT_EQ(s.maxLine, 100);
  // The unknown escape \x keeps its backslash, while the doubled one shrinks to a single
  // backslash.
  EXPECT_EQ(s.header, u"${name}:\n\t; \\ start\\x");
  EXPECT_EQ(s.footer, u"; ${size}\n");
  // A dialect of its own: no target's rules apply.
  EXPECT_FALSE(s.nameRule.needed);
  EXPECT_FALSE(s.limits.checked);
}

TEST(ChooseStyleTest, AGroupMadeFromABuiltInStyleKeepsWhatItDoesNotSet) {
  const Result<Style> choice = Choose(u"tight");
  ASSERT_TRUE(choice.has_value());
  const Style& gas = *FindBuiltInStyle(u"gas");
  EXPECT_EQ(choice->options.bytesPerLine, 4);
  EXPECT_EQ(choice->options.dataPrefix, gas.options.dataPrefix);
  EXPECT_EQ(choice->header, gas.header);
  // Copied from gas; a group without "from" has this off.
  EXPECT_TRUE(choice->limits.checked);
  // The rule is the base's, but the message carries the group's own name.
  EXPECT_EQ(MessageOf(CheckName(*choice, u"9")), u"name '9' cannot start with '9' in style tight");
  // Its values are checked against the target like the built-in style's.
  const Result<Style> hx = Choose(u"hx");
  ASSERT_TRUE(hx.has_value());
  // The group sets hext without hexf, so position 0 selects its only template, 0x%s, which the
  // rules taken from ca65 refuse.
  EXPECT_EQ(MessageOf(CheckStyleOptions(*hx, hx->options)),
            u"--hex-format '0x%s' is not read as a hexadecimal number in style hx (use '$%s', "
            u"'0%sh' or '0%sH')");
}

// The largest positions select nothing, as any position past a list's end does.
TEST(ChooseStyleTest, TheLargestListPositionsSelectNothing) {
  // Both positions are 2147483647, the largest int32_t, so adding one to them while walking a list
  // would overflow.
  const Result<Style> big = Choose(u"big");
  ASSERT_TRUE(big.has_value());
  EXPECT_EQ(big->options.dataPrefix, u"");
  // With no template selected there is no %s for a value to go into, which the check reports.
  EXPECT_EQ(MessageOf(CheckStyleOptions(*big, big->options)),
            u"a --hex-format without %s gives no values in style big");
}

TEST(ChooseStyleTest, BuiltInNamesWinAndUnknownOnesAreErrors) {
  const Result<Style> c = Choose(u"c");
  ASSERT_TRUE(c.has_value());
  // The settings hold a [style c] with bpl = 1; the built-in value shows that this group was
  // ignored.
  EXPECT_EQ(c->options.bytesPerLine, FindBuiltInStyle(u"c")->options.bytesPerLine);
  // The message lists the built-in names in their table order, so a style added, renamed or moved
  // changes this text.
  EXPECT_EQ(Choose(u"nope").error(),
            u"unknown style 'nope' (built in: c, c-declare, c-define, cpp, rust, pascal, fpc, "
            u"nasm, gas, masm, ca65, z80, basic, c64, applesoft, bbc, plain-hex)");
  // From here on the group is found, so the error tells what is wrong inside it instead of calling
  // the name unknown.
  EXPECT_EQ(Choose(u"broken").error(), u"style broken is made from unknown style 'cobol'");
  EXPECT_EQ(Choose(u"badeol").error(), u"invalid eol 'cr' in style badeol (choose crlf or lf)");
  EXPECT_EQ(Choose(u"badseparator").error(),
            u"invalid separator ';' in style badseparator (choose comma or none)");
  // An empty file system: "mine", found in the first test, must now fail both without a settings
  // path and with a path that leads to no file.
  MemoryFileSystem files;
  EXPECT_FALSE(ChooseStyle(files, std::nullopt, u"mine").has_value());
  EXPECT_FALSE(ChooseStyle(files, kSettingsPath, u"mine").has_value());  // no such file
}

}  // namespace
}  // namespace vx
