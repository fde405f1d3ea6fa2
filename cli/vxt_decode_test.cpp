#include "cli/vxt_decode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "cli/vxt_arguments.h"
#include "core/include_text.h"
#include "core/utf8.h"
#include "platform/headless/headless_environment.h"
#include "test_support/memory_file_system.h"
#include "test_support/vxt_test_console.h"

namespace vx {
namespace {

ConversionOptions HexOptions() {
  ConversionOptions options;
  options.numberBase = NumberBase::Hexadecimal;
  options.hexTemplates = u"0x%s";
  options.hexFormatIndex = 0;
  options.bytesPerLine = 4;
  options.dataPrefix = u"db ";
  return options;
}

DecodeLayout HexLayout() {
  DecodeLayout layout;
  layout.options = HexOptions();
  return layout;
}

std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 256);
  return bytes;
}

std::string TextOf(const std::string& bytes, const ConversionOptions& options = HexOptions()) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  return Utf8FromText(BuildIncludeText(std::span<const uint8_t>(data, bytes.size()), options));
}

std::string Without(std::string text, char c) {
  text.erase(std::remove(text.begin(), text.end(), c), text.end());
  return text;
}

struct Fixture {
  MemoryFileSystem files;
  HeadlessEnvironment environment{u"/work/"};
  TestConsole console;
  VxtSystem system{files, environment, console};

  bool Decode(const Text& input, const Text& output) {
    return DecodeOne(system, input, output, HexLayout()) == ConvertResult::Converted;
  }
  CheckOutcome Check(const std::string& bytes, const Text& include,
                     const ConversionOptions& options = HexOptions()) {
    files.SetFile(u"/d/in.bin", bytes);
    return CheckOne(system, u"/d/in.bin", include, [&](VxtSystem& checking) {
      return ConvertOne(checking, u"/d/in.bin", kStandardStream, options) ==
             ConvertResult::Converted;
    });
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
    EXPECT_EQ(f.console.errors, std::vector<Text>{c.message}) << c.what;
    EXPECT_EQ(f.files.Content(u"/d/x"), "old") << c.what;
    EXPECT_EQ(f.files.FilePaths().size(), f.files.FileExists(u"/d/x.inc") ? 2u : 1u) << c.what;
  }
}

TEST(DecodedOutputPathTest, DropsTheIncludeEnding) {
  EXPECT_EQ(DecodedOutputPath(u"a/data.inc"), Text(u"a/data"));
  EXPECT_EQ(DecodedOutputPath(u"x.bin.inc"), Text(u"x.bin"));
  EXPECT_EQ(DecodedOutputPath(u"data.txt"), std::nullopt);
  EXPECT_EQ(DecodedOutputPath(u".inc"), std::nullopt);
  EXPECT_EQ(DecodedOutputPath(u"a/.inc"), std::nullopt);
  EXPECT_EQ(DecodedOutputPath(u"-"), std::nullopt);
}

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
  EXPECT_EQ(f.Check("\x01", u"/d/none.inc"), CheckOutcome::Failed);
  EXPECT_EQ(f.console.errors,
            std::vector<Text>{u"vxt: cannot read: /d/none.inc: No such file or directory"});
}

}  // namespace
}  // namespace vx
