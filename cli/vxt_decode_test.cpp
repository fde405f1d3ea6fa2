/*
 * Checks that DecodeOne turns include text back into the bytes it was made from, and that a text
 * or file at fault leaves the old output untouched. TextOf makes the text from a known pattern,
 * DecodeOne reads it under HexLayout from the in-memory files or console, and the result is
 * compared with the pattern. DecodedOutputPath, which derives the default output name, is tested
 * on its own at the end.
 */
#include "cli/vxt_decode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "cli/vxt_arguments.h"
#include "test_support/vxt_fixture.h"

namespace vx {
namespace {

// Must describe the layout TextOf uses by default, or the round trips below would stop at a
// mismatch.
DecodeLayout HexLayout() {
  DecodeLayout layout;
  layout.options = HexOptions();
  return layout;
}

struct Fixture : VxtFixture {
  bool Decode(const Text& input, const Text& output) {
    return DecodeOne(system, input, output, HexLayout()) == ConvertResult::Converted;
  }
};

TEST(DecodeOneTest, ReplacesTheOutputWithTheBytesOfAWholeText) {
  Fixture f;
  const std::string bytes = Pattern(3 * kVxtBlockSize + 11);
  f.files.SetFile(u"/d/x.inc", TextOf(bytes));
  f.files.SetFile(u"/d/x", "old");
  ASSERT_TRUE(f.Decode(u"/d/x.inc", u"/d/x"));
  EXPECT_EQ(f.files.Content(u"/d/x"), bytes);
  EXPECT_EQ(f.files.FilePaths(), (std::vector<Text>{u"/d/x", u"/d/x.inc"}));
  EXPECT_TRUE(f.console.errors.empty());
  EXPECT_EQ(f.files.OpenHandleCount(), 0u);
}

TEST(DecodeOneTest, ATextThatDoesNotMatchWritesNothingAndSaysWhere) {
  // The two outputs take different routes: for a file the decoded bytes go to a temporary file
  // that is dropped, for standard output a first pass only checks the text.
  for (const Text output : {u"/d/x", u"-"}) {
    Fixture f;
    f.files.SetFile(u"/d/x.inc", TextOf(Pattern(41)) + ",0x1");
    f.files.SetFile(u"/d/x", "old");
    EXPECT_FALSE(f.Decode(u"/d/x.inc", output));
    EXPECT_EQ(
        f.console.errors,
        std::vector<Text>{u"vxt: /d/x.inc:11:9: expected a value '0x00' to '0xFF', found '0x1'"});
    EXPECT_EQ(f.files.Content(u"/d/x"), "old");
    EXPECT_EQ(f.console.output, "");  // a file's text is checked before standard output gets any
    EXPECT_EQ(f.files.FilePaths(), (std::vector<Text>{u"/d/x", u"/d/x.inc"}));
  }
}

TEST(DecodeOneTest, StandardInputToStandardOutput) {
  Fixture f;
  const std::string bytes = Pattern(1000);
  f.console.input = TextOf(bytes);
  // Standard input cannot be rewound, so this takes a single pass without the check beforehand.
  ASSERT_TRUE(f.Decode(kStandardStream, kStandardStream));
  EXPECT_EQ(f.console.output, bytes);
}

TEST(DecodeOneTest, FailedReadsAndWritesAreReportedAndLeaveNoTemporaryFile) {
  struct Case {
    const char* what;
    std::function<void(MemoryFileSystem&)> inject;
    const char16_t* message;
  };
  const Case cases[] = {
      {"input missing", [](MemoryFileSystem& files) { files.Remove(u"/d/x.inc"); },
       u"vxt: cannot read: /d/x.inc: No such file or directory"},
      {"read fails", [](MemoryFileSystem& files) { files.FailReadsAfter(u"/d/x.inc", 100); },
       u"vxt: cannot read: /d/x.inc: Input/output error"},
      {"write fails",
       [](MemoryFileSystem& files) { files.FailWritesAfter(MemoryFileSystem::kAnyFile, 10); },
       u"vxt: cannot write: /d/x: No space left on device"},
      {"replace fails", [](MemoryFileSystem& files) { files.FailReplace(); },
       u"vxt: cannot write: /d/x: Permission denied"},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.files.SetFile(u"/d/x.inc", TextOf(Pattern(500)));
    f.files.SetFile(u"/d/x", "old");
    c.inject(f.files);
    EXPECT_FALSE(f.Decode(u"/d/x.inc", u"/d/x")) << c.what;
    // One message only: a failure reported during the pass must not be reported again when the
    // replacement is given up.
    EXPECT_EQ(f.console.errors, std::vector<Text>{c.message}) << c.what;
    EXPECT_EQ(f.files.Content(u"/d/x"), "old") << c.what;
    // The first row removes the input, which leaves just /d/x. In the others both files remain,
    // and a higher count would mean a leftover temporary file.
    EXPECT_EQ(f.files.FilePaths().size(), f.files.FileExists(u"/d/x.inc") ? 2u : 1u) << c.what;
  }
}

// Only the last ending goes, so "x.bin.inc" keeps ".bin". A bare ".inc" has no name left, and
// "a/.inc" would leave the folder "a/", so neither gives a path.
TEST(DecodedOutputPathTest, DropsTheIncludeEnding) {
  EXPECT_EQ(DecodedOutputPath(u"a/data.inc"), Text(u"a/data"));
  EXPECT_EQ(DecodedOutputPath(u"x.bin.inc"), Text(u"x.bin"));
  EXPECT_EQ(DecodedOutputPath(u"data.txt"), std::nullopt);
  EXPECT_EQ(DecodedOutputPath(u".inc"), std::nullopt);
  EXPECT_EQ(DecodedOutputPath(u"a/.inc"), std::nullopt);
  EXPECT_EQ(DecodedOutputPath(u"-"), std::nullopt);
}

}  // namespace
}  // namespace vx
