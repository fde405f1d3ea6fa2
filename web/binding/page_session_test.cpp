/*
 * Holds the page's functions against vxt's own behaviour. PageFixture offers an input file through
 * a page reader and a settings file in memory, while NativeText runs the same arguments over an
 * ordinary in-memory disk with the same contents, so the two texts can be compared directly.
 * Further tests cover a failing read, the options shown for stored settings and for a style, and
 * settings that are written from controls and read back by a second fixture.
 */
#include "web/binding/page_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/vxt_program.h"
#include "platform/headless/headless_environment.h"
#include "test_support/memory_file_system.h"
#include "test_support/vxt_test_console.h"

namespace vx {
namespace {

// The stored bpl of 6 and the style's 4 differ on purpose, so a test can tell which of them was
// used. The header ends in a backslash and an "n" as two characters, not in a line break.
const std::string kSettings =
    "[general]\r\ndbstyle=db |.byte |DC.B \r\nhext=$%s|0x%s\r\n"
    "[user]\r\nnbase=2\r\nhexf=1\r\nbpl=6\r\n"
    "[style mine]\r\nfrom=c\r\nbpl=4\r\nheader=// ${name}: ${size}\\n\r\n";

std::string Bytes() {
  std::string bytes;
  // 37 is odd, so the first 256 steps give each byte value exactly once; 300 bytes therefore
  // contain them all, in an order that is not simply ascending.
  for (int i = 0; i < 300; ++i) bytes.push_back(static_cast<char>((i * 37) % 256));
  return bytes;
}

// The page's files: input.bin read through the page at most 7 bytes a call, and vxt.ini.
struct PageFixture {
  // input is declared before files and the reader captures this, so a fixture must stay where it
  // was built and not be copied.
  std::string input = Bytes();
  bool failReads = false;
  PageFileSystem files{
      [this](int32_t, uint64_t offset, std::span<uint8_t> buffer) -> std::optional<size_t> {
        if (failReads) return std::nullopt;
        // Seven bytes a call force the engine to go on after short reads: 300 bytes take 42 full
        // calls and one of 6. The subtraction cannot wrap, since the page handle asks only for
        // offsets below the size.
        const size_t count = std::min<size_t>({buffer.size(), 7, input.size() - offset});
        std::copy_n(input.data() + offset, count, buffer.data());
        return count;
      }};
  PageFixture() {
    files.AddPageFile(u"input.bin", 3, input.size());
    files.AddMemoryFile(kPageSettingsName, kSettings);
  }
};

// What vxt gives on a disk holding the same files, to standard output.
std::string NativeText(std::vector<Text> arguments) {
  // Fresh files, environment and console for each call keep one case from influencing the next.
  MemoryFileSystem files;
  files.SetFile(u"input.bin", Bytes());
  files.SetFile(u"vxt.ini", kSettings);
  HeadlessEnvironment environment;
  TestConsole console;
  VxtSystem system{files, environment, console};
  EXPECT_EQ(RunVxt(arguments, system), kExitSuccess);
  return console.output;
}

TEST(PageSessionTest, RunsGiveVxtsTextForTheSameArguments) {
  const std::vector<std::vector<Text>> cases = {
      {},
      {u"--no-settings"},
      {u"-b", u"dec", u"-w", u"3", u"-n", u"16", u"-l", u"after", u"--start", u"100"},
      {u"--style", u"mine", u"--offset", u"-50", u"--length", u"20"},
      {u"--style", u"nasm", u"--name", u"blob", u"--eol", u"lf", u"--lowercase"},
      {u"-b", u"hex", u"-x", u"0%sh", u"-p", u"DEFB ", u"-a", u"--max-line", u"30"},
  };
  for (const std::vector<Text>& flags : cases) {
    std::vector<Text> arguments = flags;
    // "-o" with "-" sends the text to standard output, where both consoles can collect it.
    for (const char16_t* tail : {u"-o", u"-", u"--", u"input.bin"}) arguments.emplace_back(tail);
    PageFixture page;
    std::string text;
    const PageRunResult result = RunInPage(arguments, page.files, [&](std::string_view bytes) {
      text.append(bytes);
      return true;
    });
    EXPECT_EQ(result.exitCode, kExitSuccess);
    EXPECT_TRUE(result.errors.empty());
    // Without this, two runs that both wrote nothing would pass as equal.
    EXPECT_FALSE(text.empty());
    // The argument count printed on failure identifies the case, as it differs for all six: 4, 5,
    // 14, 10, 11 and 13.
    EXPECT_EQ(text, NativeText(arguments)) << arguments.size();
  }
}

// A failed read must not look like the end of the file, which would give a shorter text and a
// successful exit. The reader's nullopt has to arrive as an error line and a failing exit code.
TEST(PageSessionTest, AFailedReadIsReportedNotShortened) {
  PageFixture page;
  page.failReads = true;
  const std::vector<Text> arguments = {u"-o", u"-", u"input.bin"};
  const PageRunResult result =
      RunInPage(arguments, page.files, [](std::string_view) { return true; });
  EXPECT_EQ(result.exitCode, kExitFileFailed);
  ASSERT_EQ(result.errors.size(), 1u);
  EXPECT_NE(result.errors[0].find(u"cannot read: input.bin"), Text::npos);
}

TEST(PageSessionTest, OptionsShownAreTheStoredOnesOrTheStyles) {
  PageFixture page;
  const PageOptions stored = OptionsShown({}, page.files);
  EXPECT_EQ(stored.error, u"");
  // nbase=2 is the third base, hexadecimal, and hexf=1 the second template, "0x%s", as positions
  // count from 0.
  EXPECT_EQ(stored.options.numberBase, NumberBase::Hexadecimal);
  EXPECT_EQ(stored.options.bytesPerLine, 6);
  EXPECT_EQ(stored.options.hexFormatIndex, 1);
  EXPECT_EQ(stored.dataPrefixes, (std::vector<Text>{u"db ", u".byte ", u"DC.B "}));
  EXPECT_EQ(stored.hexTemplates, (std::vector<Text>{u"$%s", u"0x%s"}));

  const std::vector<Text> mine = {u"--style", u"mine"};
  const PageOptions style = OptionsShown(mine, page.files);
  EXPECT_TRUE(style.styleChosen);
  // The style's bpl of 4 wins over the 6 stored in the user group.
  EXPECT_EQ(style.options.bytesPerLine, 4);

  const std::vector<Text> unknown = {u"--style", u"nothing"};
  EXPECT_NE(OptionsShown(unknown, page.files).error.find(u"unknown style"), Text::npos);
}

TEST(PageSessionTest, ControlsWrittenIntoTheSettingsReadBackAndKeepTheStyles) {
  PageFixture page;
  PageControls controls;
  controls.dataPrefix = u"FCB ";  // new: joins the list
  controls.dataPrefixes = {u"db ", u".byte "};
  controls.hexTemplate = u"0x%s";
  controls.hexTemplates = {u"$%s", u"0x%s"};
  controls.numberBase = 1;
  controls.lineNumberMode = 2;
  controls.bytesPerLine = u"12";
  controls.lineStart = u"5";
  controls.lineStep = u"10";
  controls.binaryPrefix = u"0b";
  controls.decimalWidth = u"3";
  controls.arrayMode = true;
  // This pair goes into the group "web" as a key named "style". It must not be mistaken for a
  // style group, which the last check of this test confirms.
  const std::pair<Text, Text> extra[] = {{u"style", u"mine"}};
  const std::string written = SettingsWithControls(page.files, controls, u"web", extra);
  EXPECT_NE(written.find("[style mine]"), std::string::npos);
  EXPECT_NE(written.find("[web]"), std::string::npos);

  PageFixture again;
  // Replaces the fixture's own settings, so whatever is shown below comes from the written bytes
  // alone.
  again.files.AddMemoryFile(kPageSettingsName, written);
  const PageOptions shown = OptionsShown({}, again.files);
  // The list from the controls replaces the stored one: "DC.B " is gone, and "FCB " stands last,
  // where its saved position 2 finds it again.
  EXPECT_EQ(shown.dataPrefixes, (std::vector<Text>{u"db ", u".byte ", u"FCB "}));
  EXPECT_EQ(shown.options.dataPrefix, u"FCB ");
  EXPECT_EQ(shown.options.hexFormatIndex, 1);
  EXPECT_EQ(shown.options.numberBase, NumberBase::Decimal);
  EXPECT_EQ(shown.options.lineNumberMode, LineNumberMode::NumberAfter);
  EXPECT_EQ(shown.options.bytesPerLine, 12);
  EXPECT_EQ(shown.options.lineStart, 5);
  EXPECT_EQ(shown.options.lineStep, 10);
  EXPECT_EQ(shown.options.binaryPrefix, u"0b");
  EXPECT_EQ(shown.options.decimalWidth, 3);
  EXPECT_TRUE(shown.options.arrayMode);
  // The style group was not touched by the save, so its name is still found.
  EXPECT_EQ(UserStyleNames(again.files), std::vector<Text>{u"mine"});
}

TEST(PageSessionTest, WithoutSettingsTheControlsMakeANewFile) {
  // No page file is added, so this reader only fills the constructor's parameter.
  PageFileSystem files([](int32_t, uint64_t, std::span<uint8_t>) { return size_t{0}; });
  PageControls controls;
  controls.bytesPerLine = u"8";
  // vxt.ini does not exist yet; it is created empty in memory, and the empty extra list adds no
  // group of its own.
  const std::string written = SettingsWithControls(files, controls, u"web", {});
  EXPECT_NE(written.find("bpl = 8"), std::string::npos);
  EXPECT_TRUE(UserStyleNames(files).empty());
}

}  // namespace
}  // namespace vx
