/*
 * Compares the text DepfileText builds, character for character, with what a dependency file must
 * hold, and checks which paths it refuses. OneRule and Unnamable supply the written text and the
 * expected refusal, so the tables need only list paths. The later tests cover the layout of
 * several rules, names that carry raw bytes, and refusals that come from a target or an extra
 * file.
 */
#include "cli/depfile.h"

#include <gtest/gtest.h>

#include "core/utf8.h"

namespace vx {
namespace {

// A refusal becomes "(refused)", which equals no expected line, so a path refused by mistake shows
// up as a failed comparison.
std::string OneRule(const Text& target, const Text& prerequisite) {
  const DependencyRule rule{target, {prerequisite}};
  const Result<std::string> text = DepfileText({&rule, 1}, {});
  return text ? *text : "(refused)";
}

// The refusal of a path that a dependency file cannot name.
Text Unnamable(const Text& path) {
  // Repeats the wording in DepfileText, with the path unescaped; the two must change together.
  return u"cannot name '" + path + u"' in a dependency file: Make or Ninja would misread it";
}

TEST(DepfileTest, EscapesWhatMakeAndNinjaReadSpecially) {
  struct Case {
    const char16_t* path;
    const char* written;
  } const cases[] = {
      {u"plain/in.bin", "plain/in.bin"},
      {u"my file.bin", "my\\ file.bin"},
      {u"two  blanks", "two\\ \\ blanks"},
      {u"back\\ blank", "back\\\\\\ blank"},  // 2N+1 backslashes before a blank: N and a blank
      {u"hash#1", "hash\\#1"},
      {u"cost$5", "cost$$5"},
      {u"C:/data/in.bin", "C:/data/in.bin"},
      {u"C:\\data\\in.bin", "C:\\data\\in.bin"},
      {u"caf\u00e9{a}b!@+,~", "caf\xc3\xa9{a}b!@+,~"},
      {u"sq[1].bin", "sq\\[1\\].bin"},  // else Make reads a pattern that matches sq1.bin
      {u"dir/~x.bin", "dir/~x.bin"},
      // Folder names of real projects: Make reads them as they are.
      {u"/p/Bob's game (v2)/R&D/in.bin", "/p/Bob's\\ game\\ (v2)/R&D/in.bin"},
      {u"x(1/in.bin", "x(1/in.bin"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OneRule(u"out.inc", c.path), std::string("out.inc: ") + c.written + "\n")
        << Utf8FromText(c.path);
  }
}

// Parentheses are refused by position: "d (v2)/f(1)" ends in ")" and so reads as an archive
// member, while "(v2)" inside a folder name passes above. A colon passes only as the second
// character, after a letter and before a slash, which rules out both "a:b" and "dir/C:/x".
TEST(DepfileTest, RefusesNamesThatMakeOrNinjaWouldMisread) {
  const char16_t* const refused[] = {
      u"",       u"line\nbreak",     u"tab\there",   u"semi;colon", u"star*",   u"what?",
      u"pipe|",  u"quote\"",         u"a=b",         u"less<",      u"more>",   u"caret^",
      u"tick`",  u"archive(member)", u"d (v2)/f(1)", u"100%",       u"a:b",     u"dir/C:/x",
      u"ends\\", u"back\\#hash",     u"del\x7f",     u"~",          u"~user/f", u"back\\[1]",
  };
  for (const char16_t* path : refused) {
    EXPECT_FALSE(CanNameInDepfile(path)) << Utf8FromText(path);
    // The bad path follows a good one, so the error has to name the path that failed, not just the
    // first prerequisite.
    const DependencyRule rule{u"out.inc", {u"in.bin", path}};
    const Result<std::string> text = DepfileText({&rule, 1}, {});
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error(), Unnamable(path));
  }
}

TEST(DepfileTest, OneLinePerOutputThenAnEmptyRulePerExtraFile) {
  const DependencyRule rules[] = {
      {u"a.inc", {u"a.bin", u"vxt.ini"}},
      {u"b b.inc", {u"b.bin", u"vxt.ini"}},
      {u"stdin.inc", {u"vxt.ini"}},
  };
  const Text extra[] = {u"vxt.ini"};
  const Result<std::string> text = DepfileText(rules, extra);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text,
            "a.inc: a.bin vxt.ini\n"
            "b\\ b.inc: b.bin vxt.ini\n"
            "stdin.inc: vxt.ini\n"
            "vxt.ini:\n");
}

TEST(DepfileTest, NamesThatCarryBytesAreWrittenWithThoseBytesWhenAsked) {
  // "lat\xE9n" as a POSIX name that is not UTF-8 carries the byte E9 as U+DCE9.
  const DependencyRule rules[] = {{u"lat\xDCE9n.inc", {u"lat\xDCE9n.bin"}}};
  EXPECT_EQ(*DepfileText(rules, {}, CarriedBytes::Restored), "lat\xE9n.inc: lat\xE9n.bin\n");
  // By default the carried byte becomes U+FFFD, EF BF BD in UTF-8, so the text stays valid UTF-8
  // but no longer names the same file.
  EXPECT_EQ(*DepfileText(rules, {}), "lat\xEF\xBF\xBDn.inc: lat\xEF\xBF\xBDn.bin\n");
}

TEST(DepfileTest, AnUnnamableTargetOrExtraFileIsReported) {
  const DependencyRule badTarget{u"out;1.inc", {u"in.bin"}};
  EXPECT_EQ(DepfileText({&badTarget, 1}, {}).error(), Unnamable(u"out;1.inc"));

  // The rule must be nameable here, because extra files are reached only after every rule has been
  // written.
  const DependencyRule good{u"out.inc", {u"in.bin"}};
  const Text extra[] = {u"set|tings.ini"};
  EXPECT_EQ(DepfileText({&good, 1}, extra).error(), Unnamable(u"set|tings.ini"));
}

}  // namespace
}  // namespace vx
