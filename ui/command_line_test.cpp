/*
 * Checks how a command line is cut into tokens and how the arguments after the program's name are
 * read from an environment. The splitting tests call SplitCommandLine directly and compare whole
 * token lists; the last test goes through ArgumentCount and ArgumentAt, changing the line between
 * calls to show that no earlier split is kept.
 */
#include "ui/command_line.h"

#include <gtest/gtest.h>

#include "core/utf8.h"
#include "platform/headless/headless_environment.h"

namespace vx {
namespace {

struct LineCase {
  const char16_t* line;
  std::vector<Text> arguments;  // the tokens after the program's name
};

TEST(CommandLineTest, SplitsEveryShapeOfLine) {
  const LineCase cases[] = {
      {u"tool.exe", {}},
      {u"tool.exe    ", {}},
      {u"tool.exe data.bin", {u"data.bin"}},
      {u"tool.exe   data.bin   ", {u"data.bin"}},
      {u"\"C:\\Program Files\\tool.exe\" data.bin", {u"data.bin"}},
      {u"tool.exe \"C:\\My Files\\a.bin\"", {u"C:\\My Files\\a.bin"}},
      {u"tool.exe C:\\My Files\\a.bin", {u"C:\\My", u"Files\\a.bin"}},
      {u"tool.exe \"\" data.bin", {u"", u"data.bin"}},
      {u"tool.exe \"C:\\dir\\\"x.bin", {u"C:\\dir\\", u"x.bin"}},
      {u"tool.exe a\"b c\"", {u"a\"b", u"c\""}},
      {u"tool.exe \"unclosed name", {u"unclosed name"}},
      {u"tool.exe a.bin b.bin", {u"a.bin", u"b.bin"}},
      // Only the blank separates; a tab is part of a token.
      {u"tool.exe a\tb", {u"a\tb"}},
      {u"tool.exe \"\"", {u""}},
      {u"tool.exe \"", {u""}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(Utf8FromText(c.line));
    const std::vector<Text> tokens = SplitCommandLine(c.line);
    // Stops the test when no token came back, because begin() + 1 below needs at least the
    // program's name.
    ASSERT_FALSE(tokens.empty());
    EXPECT_EQ(std::vector<Text>(tokens.begin() + 1, tokens.end()), c.arguments);
  }
}

TEST(CommandLineTest, ProgramNameIsCutByTheSameRules) {
  EXPECT_EQ(SplitCommandLine(u"C:\\Program Files\\tool.exe"),
            (std::vector<Text>{u"C:\\Program", u"Files\\tool.exe"}));
  // A quote that opens a token makes blanks part of it, and the quotes themselves are dropped.
  EXPECT_EQ(SplitCommandLine(u"\"C:\\Program Files\\tool.exe\""),
            (std::vector<Text>{u"C:\\Program Files\\tool.exe"}));
  EXPECT_TRUE(SplitCommandLine(u"").empty());
  EXPECT_TRUE(SplitCommandLine(u"   ").empty());
}

TEST(CommandLineTest, ArgumentsAreReadAfreshFromTheEnvironment) {
  HeadlessEnvironment environment(u"", u"tool.exe");
  EXPECT_EQ(ArgumentCount(environment), 0);
  EXPECT_EQ(ArgumentAt(environment, 0), u"");

  environment.SetCommandLine(u"tool.exe \"\" data.bin");
  EXPECT_EQ(ArgumentCount(environment), 2);
  EXPECT_EQ(ArgumentAt(environment, 0), u"");
  EXPECT_EQ(ArgumentAt(environment, 1), u"data.bin");
  // An index past the end or below zero gives the same empty text as the real empty argument at
  // index 0, so only ArgumentCount tells them apart.
  EXPECT_EQ(ArgumentAt(environment, 2), u"");
  EXPECT_EQ(ArgumentAt(environment, -1), u"");

  environment.SetCommandLine(u"");
  EXPECT_EQ(ArgumentCount(environment), 0);
}

}  // namespace
}  // namespace vx
