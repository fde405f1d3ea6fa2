/*
 * Checks the options read through the headless controls against settings texts held in memory,
 * then the flags put over them. The samples cover an absent file, a full one, an empty one and one
 * with unusable values, since each takes a different route to its results. The last test works on
 * ApplyOverrides alone and needs no file.
 */
#include "cli/vxt_options.h"

#include <gtest/gtest.h>

#include "test_support/memory_file_system.h"

namespace vx {
namespace {

// The sample a user writes by hand, with the mark and CR LF line ends.
const Text kSettingsPath = u"vxt.ini";

// Positions count from 0: dprefix = 1 picks "dw " out of dbstyle's "db |dw |dd ", and hexf = 1
// picks "0%sh" out of hext.
constexpr char kSample[] =
    "\xEF\xBB\xBF\r\n[general]\r\ndbstyle = db |dw |dd \r\nhext = $%s|0%sh|0x%s\r\n"
    "binprefix = 0b\r\n[user]\r\nlinenum = 1\r\nnbase = 2\r\ndprefix = 1\r\nhexf = 1\r\n"
    "autosave = 0\r\nontop = 1\r\narray = 1\r\ndecimalz = 3\r\nbpl = 16\r\n"
    "numberstart = 100\r\nnumberstep = -10\r\n";

TEST(StoredOptionsTest, WithoutASettingsFileTheControlsInitialValuesCount) {
  MemoryFileSystem files;
  const Text missing = u"vxt.ini";
  for (const std::optional<Text>& path : {std::optional<Text>(), std::optional<Text>(missing)}) {
    // The whole struct is compared, so a control whose initial value drifts from the defaults of
    // ConversionOptions fails here.
    EXPECT_TRUE(StoredOptions(files, path) == ConversionOptions{}) << (path ? "missing" : "none");
  }
}

TEST(StoredOptionsTest, ReadsTheFileAsTheDesktopProgramFillsItsControls) {
  MemoryFileSystem files;
  files.SetFile(u"vxt.ini", kSample);
  const ConversionOptions o = StoredOptions(files, kSettingsPath);
  EXPECT_EQ(o.dataPrefix, u"dw ");  // the trailing blank belongs to the item
  EXPECT_EQ(o.hexTemplates, u"$%s|0%sh|0x%s");
  EXPECT_EQ(o.hexFormatIndex, 1);
  EXPECT_EQ(o.binaryPrefix, u"0b");
  EXPECT_EQ(o.lineNumberMode, LineNumberMode::NumberFirst);
  EXPECT_EQ(o.numberBase, NumberBase::Hexadecimal);
  EXPECT_EQ(o.decimalWidth, 3);
  EXPECT_EQ(o.bytesPerLine, 16);
  EXPECT_EQ(o.lineStart, 100);
  EXPECT_EQ(o.lineStep, -10);
  EXPECT_TRUE(o.arrayMode);
}

TEST(StoredOptionsTest, KeepsTheDesktopProgramsQuirks) {
  MemoryFileSystem files;
  // A file without keys: the read defaults differ from the controls' initial values.
  files.SetFile(u"vxt.ini", "");
  ConversionOptions o = StoredOptions(files, kSettingsPath);
  EXPECT_EQ(o.binaryPrefix, u"");
  EXPECT_EQ(o.lineStart, 10);

  // Positions past their lists select nothing; fields take any text and read it leniently.
  files.SetFile(u"vxt.ini",
                "[general]\nhext = $%s\n[user]\nhexf = 5\nnbase = 7\nbpl = abc\n"
                "numberstart = 4294967297\n");
  o = StoredOptions(files, kSettingsPath);
  // hext holds one template, so position 5 leaves the list without a selection, which reads as -1.
  EXPECT_EQ(o.hexFormatIndex, -1);
  EXPECT_EQ(static_cast<int32_t>(o.numberBase), -1);
  // Text without leading digits reads as 0.
  EXPECT_EQ(o.bytesPerLine, 0);
  // 4294967297 is 2^32 + 1, and its low 32 bits are 1.
  EXPECT_EQ(o.lineStart, 1);
}

TEST(StoredOptionsTest, NeverOpensTheSettingsFileForWriting) {
  MemoryFileSystem files;
  files.SetFile(u"vxt.ini", kSample);
  StoredOptions(files, kSettingsPath);
  // The memory file system records the calls, so the access mode of every open can be looked at
  // afterwards.
  for (const FileCall& call : files.CallsOf(FileCallKind::Open)) {
    EXPECT_EQ(call.mode.access, FileAccess::Read);
  }
  EXPECT_TRUE(files.CallsOf(FileCallKind::Write).empty());
  EXPECT_EQ(files.Content(u"vxt.ini"), kSample);
}

TEST(ApplyOverridesTest, FlagsReplaceStoredValuesAndAHexFormatBecomesTheOnlyTemplate) {
  ConversionOptions options;
  options.hexTemplates = u"$%s|0%sh";
  options.hexFormatIndex = 1;
  options.dataPrefix = u"db ";
  OptionOverrides o;
  // No flag is set yet, so nothing may change.
  ApplyOverrides(o, options);
  EXPECT_EQ(options.hexTemplates, u"$%s|0%sh");
  EXPECT_EQ(options.hexFormatIndex, 1);
  EXPECT_EQ(options.dataPrefix, u"db ");

  o.numberBase = NumberBase::Decimal;
  o.bytesPerLine = 4;
  // Empty, zero and negative values are given on purpose: they must replace the stored ones, not
  // count as absent.
  o.dataPrefix = u"";
  o.hexTemplate = u"0x%s";
  o.binaryPrefix = u"b";
  o.decimalWidth = -1;
  o.lineNumberMode = LineNumberMode::NumberAfter;
  o.lineStart = -3;
  o.lineStep = 0;
  o.arrayMode = true;
  ApplyOverrides(o, options);
  EXPECT_EQ(options.numberBase, NumberBase::Decimal);
  EXPECT_EQ(options.bytesPerLine, 4);
  EXPECT_EQ(options.dataPrefix, u"");
  EXPECT_EQ(options.hexTemplates, u"0x%s");
  // Moves from 1 to 0, the place of the only template.
  EXPECT_EQ(options.hexFormatIndex, 0);
  EXPECT_EQ(options.binaryPrefix, u"b");
  EXPECT_EQ(options.decimalWidth, -1);
  EXPECT_EQ(options.lineNumberMode, LineNumberMode::NumberAfter);
  EXPECT_EQ(options.lineStart, -3);
  EXPECT_EQ(options.lineStep, 0);
  EXPECT_TRUE(options.arrayMode);
}

}  // namespace
}  // namespace vx
