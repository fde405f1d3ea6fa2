/*
 * Checks what loading, filling the lists and saving do to the controls and to the bytes of the
 * settings file, with the files in memory and a headless window. SetUp creates the controls; most
 * tests then put a file in place, call Load, look at the window, call Save and compare the stored
 * bytes. Load and Save share one SettingsFile but open the path anew, so a change made to the file
 * in between is seen by the save. What is saved are the control values at that moment, not the
 * numbers that were loaded.
 */
#include "ui/stored_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless_window.h"
#include "test_support/memory_file_system.h"
#include "test_support/sample_settings.h"
#include "ui/controls.h"

namespace vx {
namespace {

class StoredSettingsTest : public ::testing::Test {
 protected:
  // The controls must exist before Load, which addresses them by number to set texts, states and
  // list items.
  void SetUp() override {
    for (const ControlRow& row : ControlTable()) window.CreateControl(row);
  }

  // Loads, fills the lists and saves, as an interactive run does around its loop.
  StoredSettings Load() {
    // LoadSettings only reads the list positions; FillLists selects them after adding the items,
    // since a position without an item ends up as -1.
    StoredSettings stored = LoadSettings(settings, window);
    FillLists(window, stored);
    return stored;
  }
  void Save() { SaveSettings(settings, window); }
  std::string Stored() { return files.Content(kSettingsFileName).value_or("(missing)"); }

  // files is declared before settings because settings is constructed over it; members are built
  // in declaration order.
  MemoryFileSystem files;
  SettingsFile settings{files};
  HeadlessWindow window;
};

// When the file cannot be opened, no key is visited at all, so the defaults for missing keys do
// not apply: StartFromField stays "0" here but becomes "10" with an empty file.
TEST_F(StoredSettingsTest, WithoutAFileControlsKeepTheirInitialValuesAndNothingIsCreated) {
  const StoredSettings stored = Load();
  EXPECT_EQ(stored.dataPrefixes, u"");
  EXPECT_EQ(stored.hexTemplates, u"");
  const std::pair<int, const char16_t*> fields[] = {{BinaryPrefixField, u"%"},
                                                    {BytesPerLineField, u"10"},
                                                    {StartFromField, u"0"},
                                                    {NumberStepField, u"1"},
                                                    {DecimalWidthField, u"0"}};
  for (const auto& [control, text] : fields) EXPECT_EQ(window.ControlText(control), text);
  for (int box : {StayOnTopBox, AutosaveBox, ArrayModeBox}) EXPECT_EQ(window.ControlState(box), 0);
  EXPECT_EQ(window.ControlState(LineNumberList), 0);
  EXPECT_EQ(window.ControlState(NumberBaseList), 0);
  // Position 0 is asked for in these two lists as well, but without stored items there is nothing
  // to select, hence -1.
  EXPECT_EQ(window.ControlState(DataPrefixList), -1);
  EXPECT_EQ(window.ControlState(HexFormatList), -1);
  EXPECT_EQ(window.ListItems(LineNumberList),
            (std::vector<Text>{u"No line number", u"Number first", u"Number after ;"}));
  EXPECT_EQ(window.ListItems(NumberBaseList), (std::vector<Text>{u"Bin", u"Dec", u"Hex"}));

  Save();
  EXPECT_TRUE(files.FilePaths().empty());
}

// An empty file does open, so each missing key gets its default text: the binary prefix changes
// from "%" to "" and the start from "0" to "10".
TEST_F(StoredSettingsTest, ZeroByteFileGetsBothGroupsWithEveryKeyInOrderWithoutMark) {
  files.SetFile(kSettingsFileName, "");
  Load();
  EXPECT_EQ(window.ControlText(BinaryPrefixField), u"");
  EXPECT_EQ(window.ControlText(StartFromField), u"10");
  EXPECT_EQ(window.ControlText(BytesPerLineField), u"10");
  Save();
  // dprefix and hexf are loaded as 0 but saved as -1, the state of a list without items. "dbstyle"
  // and "hext" are absent because SaveSettings skips the hand-written lists.
  EXPECT_EQ(Stored(),
            "[general]\r\n"
            "binprefix = \r\n"
            "[user]\r\n"
            "linenum = 0\r\n"
            "nbase = 0\r\n"
            "dprefix = -1\r\n"
            "hexf = -1\r\n"
            "autosave = 0\r\n"
            "ontop = 0\r\n"
            "array = 0\r\n"
            "decimalz = 0\r\n"
            "bpl = 10\r\n"
            "numberstart = 10\r\n"
            "numberstep = 1\r\n");
}

TEST_F(StoredSettingsTest, SampleFileFillsTheControlsAndListsAndIsSavedUnchanged) {
  files.SetFile(kSettingsFileName, kSampleSettings);
  const StoredSettings stored = Load();

  EXPECT_EQ(stored.hexTemplates, u"$%s|0%sh|0x%s");
  EXPECT_EQ(window.ListItems(DataPrefixList), (std::vector<Text>{u"db ", u"dw ", u"dd "}));
  EXPECT_EQ(window.ControlText(DataPrefixList), u"dw ");
  // The "%s" of each template is replaced by "BE" for display, so "0%sh" appears as "0BEh";
  // stored.hexTemplates above keeps the raw text.
  EXPECT_EQ(window.ListItems(HexFormatList), (std::vector<Text>{u"$BE", u"0BEh", u"0xBE"}));
  EXPECT_EQ(window.ControlState(HexFormatList), 1);
  EXPECT_EQ(window.ControlState(LineNumberList), 1);
  EXPECT_EQ(window.ControlState(NumberBaseList), 2);
  EXPECT_EQ(window.ControlText(BinaryPrefixField), u"%");
  EXPECT_EQ(window.ControlText(BytesPerLineField), u"16");
  EXPECT_EQ(window.ControlText(StartFromField), u"100");
  EXPECT_EQ(window.ControlText(NumberStepField), u"10");
  EXPECT_EQ(window.ControlState(AutosaveBox), 1);
  EXPECT_EQ(window.ControlState(StayOnTopBox), 0);

  Save();
  EXPECT_EQ(Stored(), kSampleSettings);
}

// The control state decides what is saved. With three line number items the valid positions are 0
// to 2, so linenum=3 becomes -1; hexf=1 fails likewise, as "%s" alone makes a list of one. Check
// boxes turn -1, 2 and 7 into 1.
TEST_F(StoredSettingsTest, OutOfRangePositionsSaveAsNoneAndAnyNonZeroCheckSavesAsOne) {
  files.SetFile(kSettingsFileName,
                "[general]\ndbstyle=db |dw |dd \nhext=%s\n[user]\n"
                "linenum=3\nnbase=-1\ndprefix=5\nhexf=1\nontop=-1\nautosave=2\narray=7\n");
  Load();
  EXPECT_EQ(window.ControlState(StayOnTopBox), 1);
  EXPECT_EQ(window.ControlState(ArrayModeBox), 1);
  EXPECT_EQ(window.ControlState(HexFormatList), -1);
  Save();
  const std::string saved = Stored();
  for (const char* line : {"linenum = -1\r\n", "nbase = -1\r\n", "dprefix = -1\r\n",
                           "hexf = -1\r\n", "ontop = 1\r\n", "autosave = 1\r\n", "array = 1\r\n"}) {
    EXPECT_NE(saved.find(line), std::string::npos) << line;
  }
}

TEST_F(StoredSettingsTest, ValuesAreTakenAsStoredAndListItemsKeepEmptyOnesAndBlanks) {
  files.SetFile(kSettingsFileName,
                "[general]\ndbstyle=|.byte ||\nhext=0x%s%s|none\nbinprefix=0b \n"
                "[user]\nbpl=\nnumberstart=abc\ndprefix=1\nhexf=0\n");
  Load();
  // "|.byte ||" has three separators and so gives four items, three of them empty. The empty ones
  // count as positions, which is why dprefix=1 selects ".byte ".
  EXPECT_EQ(window.ListItems(DataPrefixList), (std::vector<Text>{u"", u".byte ", u"", u""}));
  EXPECT_EQ(window.ControlText(DataPrefixList), u".byte ");
  // Both placeholders of "0x%s%s" are replaced, while a template without one is shown as it is.
  EXPECT_EQ(window.ListItems(HexFormatList), (std::vector<Text>{u"0xBEBE", u"none"}));
  EXPECT_EQ(window.ControlText(BinaryPrefixField), u"0b ");
  EXPECT_EQ(window.ControlText(BytesPerLineField), u"") << "a present empty key is no default";
  EXPECT_EQ(window.ControlText(StartFromField), u"abc");
}

// The first bpl stands before any group and the second in a foreign one, so BytesPerLineField
// falls back to "10". Saving adds the two groups after the existing lines.
TEST_F(StoredSettingsTest, KeysOutsideTheirGroupsAreNotReadAndOtherLinesSurvive) {
  files.SetFile(kSettingsFileName, "bpl=3\n; mine\n[other]\nbpl=4\nautosave=1\n");
  Load();
  EXPECT_EQ(window.ControlText(BytesPerLineField), u"10");
  EXPECT_EQ(window.ControlState(AutosaveBox), 0);
  Save();
  const std::string saved = Stored();
  // Searching backwards from position 0 can match only at the start, so this tests that the saved
  // text begins with these lines.
  EXPECT_EQ(
      saved.rfind("\xEF\xBB\xBF\r\nbpl = 3\r\n; mine\r\n[other]\r\nbpl = 4\r\nautosave = 1\r\n"
                  "[general]\r\nbinprefix = \r\n[user]\r\nlinenum = 0\r\n",
                  0),
      0u)
      << saved;
}

// The 11 characters of the old list are replaced after loading. SaveSettings opens the file again
// and leaves list items alone, so the new text stays although the window still holds the three old
// items.
TEST_F(StoredSettingsTest, HandEditsMadeWhileRunningSurviveTheSave) {
  files.SetFile(kSettingsFileName, kSampleSettings);
  Load();
  std::string edited = kSampleSettings;
  edited.replace(edited.find("db |dw |dd "), 11, "DB |DW ");
  files.SetFile(kSettingsFileName, edited);
  Save();
  EXPECT_EQ(Stored(), edited);
  EXPECT_EQ(window.ListItems(DataPrefixList).size(), 3u) << "the running lists stay as loaded";
}

TEST_F(StoredSettingsTest, ReadOnlyFileIsLoadedAndNeverChanged) {
  files.SetFile(kSettingsFileName, "[user]\nbpl=8\n");
  files.SetReadOnly(kSettingsFileName);
  Load();
  EXPECT_EQ(window.ControlText(BytesPerLineField), u"8");
  // The field differs from the file now, so an unchanged file proves that nothing was written, not
  // that there was nothing to write.
  window.SetControlText(BytesPerLineField, u"9");
  Save();
  EXPECT_EQ(Stored(), "[user]\nbpl=8\n");
}

}  // namespace
}  // namespace vx
