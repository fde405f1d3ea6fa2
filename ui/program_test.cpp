/*
 * Drives RunProgram from start-up to shutdown over a headless window, files in memory and a
 * headless environment. User actions are queued before the run, because RunProgram returns only
 * after its loop or command-line conversion is over; the tests then examine control texts, files,
 * errors and the window's call log. Order is checked through that log, whose lines name a call and
 * often a control number, as in "SetControlText 8" for OutputField. Expected conversion texts come
 * from BuildIncludeText itself, so these tests cover the wiring of options and output, not the
 * text format.
 */
#include "ui/program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/include_text.h"
#include "core/utf8.h"
#include "platform/headless/headless_environment.h"
#include "platform/headless/headless_window.h"
#include "test_support/memory_file_system.h"
#include "test_support/sample_settings.h"
#include "ui/controls.h"

namespace vx {
namespace {

constexpr char16_t kSettings[] = u"vxt.ini";

// The options the sample file stands for.
ConversionOptions SampleOptions() {
  // These values must agree with kSampleSettings. The format index counts from 0, so 1 picks
  // "0%sh" from the templates. The decimal width and array mode keep their defaults.
  ConversionOptions options;
  options.bytesPerLine = 16;
  options.lineNumberMode = LineNumberMode::NumberFirst;
  options.lineStart = 100;
  options.lineStep = 10;
  options.dataPrefix = u"dw ";
  options.numberBase = NumberBase::Hexadecimal;
  options.binaryPrefix = u"%";
  options.hexTemplates = u"$%s|0%sh|0x%s";
  options.hexFormatIndex = 1;
  options.autosave = true;
  return options;
}

// Builds repeatable test data in which neighbouring bytes differ: 5, 36, 67 and so on, cut to the
// low eight bits, so index 9 gives 284 - 256 = 28. As 31 is odd, all 256 values appear before the
// pattern repeats.
std::string Bytes(size_t count) {
  std::string bytes(count, '\0');
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(i * 31 + 5);
  return bytes;
}

// Compares long texts without printing them whole.
::testing::AssertionResult SameText(const Text& actual, const Text& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  // When one text is the start of the other, at equals the shorter length. substr accepts that
  // position and gives an empty piece: "abc" against "abcd" reports position 3, "" instead of "d".
  return ::testing::AssertionFailure()
         << "lengths " << actual.size() << " and " << expected.size() << ", first difference at "
         << at << ": \"" << Utf8FromText(TextView(actual).substr(at, 40)) << "\" instead of \""
         << Utf8FromText(TextView(expected).substr(at, 40)) << "\"";
}

::testing::AssertionResult SameFile(const std::optional<std::string>& actual, const Text& text) {
  if (!actual.has_value()) return ::testing::AssertionFailure() << "no such file";
  return SameText(TextFromUtf8(*actual), text);
}

// Gives the text a conversion of these bytes should produce. The span only borrows the string's
// memory, which is enough because the result is built before the call returns.
Text EngineText(const std::string& bytes, const ConversionOptions& options) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  return BuildIncludeText(std::span<const uint8_t>(data, bytes.size()), options);
}

// GoogleTest builds a new fixture for each test, so the action queue, the call log and the files
// don't carry over. No settings file exists until a test adds one; tests that run the program
// several times use a separate window for each run.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files.AddFolder(u"C:\\in");
    files.AddFolder(u"C:\\work");
    files.SetFile(u"C:\\in\\a.bin", input);
  }

  // Queue the user's actions before calling this, since it returns only when the program has
  // ended.
  void Run() { EXPECT_EQ(RunProgram(window, files, environment), 0); }

  std::string Stored() { return files.Content(kSettings).value_or("(missing)"); }
  const std::vector<std::string>& Log() { return window.CallLog(); }
  // The index of the first logged call that is line, or the log's size when there is none.
  size_t IndexOf(const std::string& line) {
    return static_cast<size_t>(std::find(Log().begin(), Log().end(), line) - Log().begin());
  }
  size_t CountOf(const std::string& line) {
    return static_cast<size_t>(std::count(Log().begin(), Log().end(), line));
  }

  // 5000 is 312 * 16 + 8, so with the sample's 16 bytes per line the last line is a short one.
  const std::string input = Bytes(5000);
  HeadlessWindow window;
  MemoryFileSystem files;
  HeadlessEnvironment environment{u"C:\\work\\", u"voxtrel.exe"};
};

TEST_F(ProgramTest, WithoutSettingsStartsFromInitialValuesAndCreatesNoFile) {
  window.UserClose();
  Run();
  const std::vector<std::string> log = Log();
  EXPECT_EQ(log.back(), "Destroy");

  // Start-up order: the window, each control with its tooltip, the drop target.
  std::vector<std::string> expected = {"Open"};
  for (const ControlRow& row : ControlTable()) {
    expected.push_back("CreateControl " + std::to_string(row.number));
    expected.push_back("SetToolTip " + std::to_string(row.number));
    EXPECT_EQ(window.ToolTip(row.number), row.toolTip);
  }
  expected.push_back("AcceptFileDrops 8");
  // Guards the range below, which would run past the log's end if start-up had stopped early.
  ASSERT_GE(log.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + expected.size()), expected);
  EXPECT_EQ(window.Title(), u"Voxtrel 0.9");

  EXPECT_EQ(window.ControlText(BinaryPrefixField), u"%");
  // Without a settings file the controls keep their initial texts. The missing-key text "10" of
  // "numberstart" comes in only when a file exists, as the next test shows.
  EXPECT_EQ(window.ControlText(StartFromField), u"0");
  EXPECT_EQ(window.ControlText(OutputField), u"hujcy");
  EXPECT_TRUE(window.ListItems(DataPrefixList).empty());
  EXPECT_TRUE(window.ListItems(HexFormatList).empty());
  EXPECT_EQ(window.ControlState(DataPrefixList), -1);
  EXPECT_EQ(window.ControlState(LineNumberList), 0);
  EXPECT_FALSE(window.IsTopmost());
  // The input is still the only file, so the save at exit didn't create "vxt.ini".
  EXPECT_TRUE(files.FilePaths() == std::vector<Text>{u"C:\\in\\a.bin"});
}

TEST_F(ProgramTest, ZeroByteSettingsFileGetsEveryKeyAtExit) {
  files.SetFile(kSettings, "");
  Run();  // an empty queue closes the window
  // An empty file still counts as a settings file, so each missing field key loads its own default
  // ("bpl" and "numberstart" give 10) and is then saved. The prefix and format lists have no items
  // and so save -1. "dbstyle" and "hext" are absent because list items are never written back.
  EXPECT_EQ(Stored(),
            "[general]\r\nbinprefix = \r\n[user]\r\nlinenum = 0\r\nnbase = 0\r\ndprefix = -1\r\n"
            "hexf = -1\r\nautosave = 0\r\nontop = 0\r\narray = 0\r\ndecimalz = 0\r\nbpl = 10\r\n"
            "numberstart = 10\r\nnumberstep = 1\r\n");
}

TEST_F(ProgramTest, SampleSettingsConvertADroppedFileAndAreSavedUnchanged) {
  files.SetFile(kSettings, kSampleSettings);
  window.UserDrop({u"C:\\in\\a.bin"});
  window.UserClose();
  Run();

  // The list shows each template filled in with an example, so "$%s" appears as "$BE"; the
  // templates themselves are kept outside the control.
  EXPECT_EQ(window.ListItems(HexFormatList), (std::vector<Text>{u"$BE", u"0BEh", u"0xBE"}));
  EXPECT_EQ(window.ControlText(DataPrefixList), u"dw ");
  const Text expected = EngineText(input, SampleOptions());
  EXPECT_TRUE(SameText(window.ControlText(OutputField), expected));
  EXPECT_TRUE(SameFile(files.Content(u"C:\\in\\a.inc"), expected));
  EXPECT_TRUE(window.Errors().empty());
  EXPECT_EQ(Stored(), kSampleSettings);

  // The run reads bytes per line, the line start and the step before any other option.
  const size_t drop = IndexOf("DroppedFiles");
  // IndexOf gives the log's size when the call is missing, so this also fails then and keeps the
  // three lookups below in range.
  ASSERT_LT(drop + 3, Log().size());
  EXPECT_EQ(Log()[drop + 1], "ControlText 4");
  EXPECT_EQ(Log()[drop + 2], "ControlText 6");
  EXPECT_EQ(Log()[drop + 3], "ControlText 7");
}

TEST_F(ProgramTest, OptionsChangedByTheUserAreUsedAndSaved) {
  files.SetFile(kSettings, kSampleSettings);
  // These changes must be queued ahead of the drop, because the options are read from the controls
  // when the drop is handled.
  window.UserSelect(NumberBaseList, 1);
  window.UserType(DecimalWidthField, u"4");
  window.UserClick(ArrayModeBox);
  window.UserSelect(LineNumberList, 2);
  window.UserType(StartFromField, u"4294967295");  // keeps its low 32 bits: -1
  window.UserDrop({u"C:\\in\\a.bin"});
  window.UserClose();
  Run();

  ConversionOptions options = SampleOptions();
  options.numberBase = NumberBase::Decimal;
  options.decimalWidth = 4;
  options.arrayMode = true;
  options.lineNumberMode = LineNumberMode::NumberAfter;
  options.lineStart = -1;
  EXPECT_TRUE(SameFile(files.Content(u"C:\\in\\a.inc"), EngineText(input, options)));
  // Fields are saved as typed, so "numberstart" keeps 4294967295 although the conversion used -1.
  // The "dbstyle" line shows that a save leaves the list items in place.
  const std::string saved = Stored();
  for (const char* line : {"nbase = 1\r\n", "decimalz = 4\r\n", "array = 1\r\n", "linenum = 2\r\n",
                           "numberstart = 4294967295\r\n", "dbstyle = db |dw |dd \r\n"}) {
    EXPECT_NE(saved.find(line), std::string::npos) << line;
  }
}

TEST_F(ProgramTest, StoredPositionsBeyondTheirListsAreSavedAsNone) {
  // Each position lies past its list's end: the line number and base lists have three items (0 to
  // 2), "dbstyle" gives one item and "hext" two, so 1 and 2 are the first positions out of range
  // there.
  files.SetFile(kSettings,
                "[general]\ndbstyle=db \nhext=%s|0x%s\n[user]\nlinenum=3\nnbase=7\ndprefix=1\n"
                "hexf=2\n");
  Run();
  for (int list : {LineNumberList, NumberBaseList, DataPrefixList, HexFormatList}) {
    EXPECT_EQ(window.ControlState(list), -1) << list;
  }
  // The save writes what the lists hold after loading, so an impossible position turns into -1 in
  // the file.
  const std::string saved = Stored();
  for (const char* line :
       {"linenum = -1\r\n", "nbase = -1\r\n", "dprefix = -1\r\n", "hexf = -1\r\n"}) {
    EXPECT_NE(saved.find(line), std::string::npos) << line;
  }
}

TEST_F(ProgramTest, StoredStayOnTopIsAppliedBeforeTheListsAlsoForACommandLineRun) {
  for (const char16_t* line : {u"voxtrel.exe", u"voxtrel.exe C:\\in\\a.bin"}) {
    SCOPED_TRACE(Utf8FromText(line));
    HeadlessWindow caseWindow;
    MemoryFileSystem caseFiles;
    // The box takes the stored -1 as it is, and RunProgram treats a state other than 0 as checked.
    caseFiles.SetFile(kSettings, "[user]\nontop=-1\n");
    HeadlessEnvironment caseEnvironment(u"C:\\work\\", line);
    RunProgram(caseWindow, caseFiles, caseEnvironment);

    const std::vector<std::string>& log = caseWindow.CallLog();
    const auto loaded = std::find(log.begin(), log.end(), "SetControlState 9 -1");
    const auto topmost = std::find(log.begin(), log.end(), "SetStayOnTop 1");
    const auto firstItem = std::find_if(log.begin(), log.end(), [](const std::string& call) {
      return call.starts_with("AddListItem");
    });
    // Together these three checks prove that all the calls were logged: a missing one would be
    // end(), which can't come before a later position, and firstItem itself is tested against
    // end().
    EXPECT_LT(loaded, topmost);
    EXPECT_LT(topmost, firstItem);
    EXPECT_NE(firstItem, log.end());
    EXPECT_TRUE(caseWindow.IsTopmost());
  }
}

TEST_F(ProgramTest, StayOnTopFollowsTheBoxOnEveryClick) {
  window.UserClick(StayOnTopBox);
  window.UserClick(AutosaveBox);
  window.UserClick(StayOnTopBox);
  window.UserClick(StayOnTopBox);
  window.UserClose();
  Run();
  EXPECT_TRUE(window.IsTopmost());
  // The box starts unchecked, so start-up makes no such call. Its three clicks give on, off, on;
  // the click on AutosaveBox must add nothing.
  EXPECT_EQ(CountOf("SetStayOnTop 1"), 2u);
  EXPECT_EQ(CountOf("SetStayOnTop 0"), 1u);
}

TEST_F(ProgramTest, CommandLineRunConvertsTheFirstArgumentAndNeverSaves) {
  files.SetFile(kSettings, kSampleSettings);
  // The second file exists, so a missing b.inc below means that it wasn't converted, not that it
  // couldn't be read.
  files.SetFile(u"C:\\work\\b.bin", "b");
  environment.SetCommandLine(u"\"C:\\Program Files\\voxtrel.exe\" C:\\in\\a.bin C:\\work\\b.bin");
  window.UserType(BytesPerLineField, u"3");  // never taken: the loop does not run
  Run();

  EXPECT_TRUE(SameFile(files.Content(u"C:\\in\\a.inc"), EngineText(input, SampleOptions())));
  EXPECT_FALSE(files.FileExists(u"C:\\work\\b.inc"));
  EXPECT_EQ(Stored(), kSampleSettings);
  EXPECT_EQ(CountOf("WaitEvent"), 0u);
  // The typed text is still waiting, which confirms that no event was taken from the queue.
  EXPECT_EQ(window.QueuedActions(), 1u);
  EXPECT_EQ(Log().back(), "Destroy");
}

TEST_F(ProgramTest, EachConversionShowsTheWindowBusyFromItsOptionsToItsLastMessage) {
  // A drop that shows its text, one that fails, and a command-line run.
  window.UserDrop({u"C:\\in\\a.bin"});
  window.UserDrop({u"C:\\in\\missing.bin"});
  window.UserClose();
  Run();
  HeadlessWindow commandLineWindow;
  HeadlessEnvironment commandLine(u"C:\\work\\", u"voxtrel.exe C:\\in\\a.bin");
  RunProgram(commandLineWindow, files, commandLine);

  // Both logs go through the same check; comparing run with &window tells which number of
  // conversions to expect.
  for (const HeadlessWindow* run : {&window, &commandLineWindow}) {
    // The calls between each SetBusy 1 and the next SetBusy 0.
    std::vector<std::vector<std::string>> busy;
    bool inside = false;
    for (const std::string& call : run->CallLog()) {
      if (call == "SetBusy 1") {
        // Entering while already inside, or leaving while outside, would mean that the busy calls
        // don't come in pairs.
        EXPECT_FALSE(inside);
        inside = true;
        busy.emplace_back();
      } else if (call == "SetBusy 0") {
        EXPECT_TRUE(inside);
        inside = false;
      } else if (inside) {
        busy.back().push_back(call);
        // The options are read before the window turns busy, so no control may be read within the
        // span.
        EXPECT_FALSE(call.starts_with("ControlText") || call.starts_with("ControlState")) << call;
      }
    }
    EXPECT_FALSE(run->IsBusy());
    // Stops here on a wrong count, because the lines below index into the list.
    ASSERT_EQ(busy.size(), run == &window ? 2u : 1u);
    EXPECT_EQ(busy[0], std::vector<std::string>{"SetControlText 8"});
    if (run == &window) {
      EXPECT_EQ(busy[1], std::vector<std::string>{"ShowError"});
    }
  }
}

TEST_F(ProgramTest, CommandLineFailuresAreShownAndStillSaveNothing) {
  files.SetFile(kSettings, kSampleSettings);
  // An empty quoted argument still counts as an argument, so the first case converts the path ""
  // instead of starting the event loop. In the second an unquoted blank cuts the path after
  // "C:\My"; in the third an unclosed quote runs to the end of the line.
  const struct {
    const char16_t* line;
    const char16_t* error;
  } cases[] = {
      {u"voxtrel.exe \"\" C:\\in\\a.bin", u"cannot read:\r\n"},
      {u"voxtrel.exe C:\\My Files\\a.bin", u"cannot read:\r\nC:\\My"},
      {u"voxtrel.exe \"C:\\in\\missing.bin", u"cannot read:\r\nC:\\in\\missing.bin"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8FromText(c.line));
    // Errors collect in the window, so each case needs a new one to compare its single message.
    HeadlessWindow caseWindow;
    environment.SetCommandLine(c.line);
    EXPECT_EQ(RunProgram(caseWindow, files, environment), 0);
    EXPECT_EQ(caseWindow.Errors(), (std::vector<Text>{c.error}));
    EXPECT_EQ(caseWindow.ControlText(OutputField), u"hujcy");
  }
  EXPECT_EQ(Stored(), kSampleSettings);
  // In the first case a.bin is a valid second argument and the sample has autosave on, so a.inc
  // would exist if the program had moved on to it after the failure.
  EXPECT_FALSE(files.FileExists(u"C:\\in\\a.inc"));
}

TEST_F(ProgramTest, EscapeAndCloseBothEndTheLoopAndSave) {
  for (bool escape : {true, false}) {
    SCOPED_TRACE(escape ? "Escape" : "close");
    HeadlessWindow caseWindow;
    // Written anew on each pass, so that the "bpl = 12" saved by the Escape pass can't satisfy the
    // check of the close pass.
    files.SetFile(kSettings, "[user]\nbpl=8\n");
    caseWindow.UserType(BytesPerLineField, u"12");
    if (escape) {
      caseWindow.UserPressEscape();
    } else {
      caseWindow.UserClose();
    }
    caseWindow.UserDrop({u"C:\\in\\a.bin"});  // after the end: never taken
    RunProgram(caseWindow, files, environment);
    EXPECT_NE(Stored().find("bpl = 12\r\n"), std::string::npos);
    // The one action left is the drop queued after the end.
    EXPECT_EQ(caseWindow.QueuedActions(), 1u);
    EXPECT_EQ(caseWindow.ControlText(OutputField), u"hujcy");
  }
}

TEST_F(ProgramTest, CloseQueuedBehindADropEndsTheLoopAfterTheConversion) {
  files.SetFile(u"C:\\in\\b.bin", "b");
  window.UserDrop({u"C:\\in\\a.bin"});
  window.UserClose();
  window.UserDrop({u"C:\\in\\b.bin"});
  Run();
  // With no settings file the options come from the controls' initial values, which therefore have
  // to match the defaults of ConversionOptions.
  EXPECT_TRUE(SameText(window.ControlText(OutputField), EngineText(input, ConversionOptions())));
  EXPECT_EQ(window.QueuedActions(), 1u);
  // A missing call would get the log's size as its index, so this proves both that the text was
  // shown and that it came before the window was destroyed.
  EXPECT_LT(IndexOf("SetControlText 8"), IndexOf("Destroy"));
}

TEST_F(ProgramTest, EscapeSeenOnTheWakeOfADropSkipsThatDrop) {
  // With autosave on, a conversion would leave a.inc behind, which makes the missing file below
  // meaningful.
  files.SetFile(kSettings, "[user]\nautosave=1\n");
  window.UserDrop({u"C:\\in\\a.bin"});
  window.HoldEscapeOnLastAction();
  Run();
  EXPECT_EQ(window.ControlText(OutputField), u"hujcy");
  EXPECT_FALSE(files.FileExists(u"C:\\in\\a.inc"));
  // The loop tests Escape before it looks at the event, so the dropped names aren't even asked
  // for.
  EXPECT_EQ(CountOf("DroppedFiles"), 0u);
  EXPECT_NE(Stored().find("autosave = 1\r\n"), std::string::npos) << "Escape saves";
}

TEST_F(ProgramTest, EscapeIsTestedAfterEveryWake) {
  window.UserClick(AutosaveBox);
  window.UserPressEscape();
  Run();
  // Two wakes, each followed by its test; the second ends the loop.
  EXPECT_EQ(CountOf("WaitEvent"), 2u);
  EXPECT_EQ(CountOf("EscapePressed"), 2u);
  // IndexOf finds the first of each call, so the first wake is followed directly by the Escape
  // test, before the clicked control is asked for.
  EXPECT_EQ(IndexOf("EscapePressed"), IndexOf("WaitEvent") + 1);
}

TEST_F(ProgramTest, DropOfSeveralPathsConvertsOnlyTheFirst) {
  files.SetFile(kSettings, "[user]\nautosave=1\n");
  files.SetFile(u"C:\\in\\b.bin", "b");
  // The folder at the end would cause a "cannot read" message if it were tried, so the empty error
  // list also shows that the later paths are ignored.
  window.UserDrop({u"C:\\in\\b.bin", u"C:\\in\\a.bin", u"C:\\in"});
  Run();
  // "b" is 0x62, which is 01100010 in binary. The settings file lacks "binprefix", so the field
  // becomes empty and the initial "%" is gone.
  EXPECT_EQ(files.Content(u"C:\\in\\b.inc"), "01100010") << "no stored binary prefix";
  EXPECT_FALSE(files.FileExists(u"C:\\in\\a.inc"));
  EXPECT_TRUE(window.Errors().empty());
}

TEST_F(ProgramTest, FailuresReachTheUserAndTheLoopGoesOn) {
  files.SetFile(kSettings, "[user]\nautosave=1\n");
  files.SetFile(u"C:\\in\\r.inc", "kept");
  files.SetReadOnly(u"C:\\in\\r.inc");
  files.SetFile(u"C:\\in\\r.bin", "r");
  window.UserDrop({u"C:\\in"});                // a folder
  window.UserDrop({});                         // a drop without names
  window.UserType(BytesPerLineField, u"abc");  // reads as 0
  window.UserDrop({u"C:\\in\\a.bin"});
  window.UserType(BytesPerLineField, u"2");
  window.UserDrop({u"C:\\in\\r.bin"});  // its output is read-only
  window.UserDrop({u"C:\\in\\a.bin"});
  Run();

  // One message for each of the first four drops, in their order. The typed "abc" stays in force
  // until "2" replaces it, so only the third drop fails on the bytes per line. The last drop
  // succeeds and adds no message.
  EXPECT_EQ(window.Errors(),
            (std::vector<Text>{u"cannot read:\r\nC:\\in", u"cannot read:\r\n",
                               u"Wrong parametr 'bytes per line':0", u"cannot write\r\nr.inc"}));
  EXPECT_EQ(files.Content(u"C:\\in\\r.inc"), "kept");
  ConversionOptions options;
  options.bytesPerLine = 2;
  options.binaryPrefix = u"";  // stored as missing
  options.autosave = true;
  EXPECT_TRUE(SameText(window.ControlText(OutputField), EngineText(input, options)));
  EXPECT_TRUE(SameFile(files.Content(u"C:\\in\\a.inc"), EngineText(input, options)));
}

TEST_F(ProgramTest, WindowThatCannotOpenEndsWithoutTouchingTheSettings) {
  files.SetFile(kSettings, "[user]\nbpl=8\n");
  environment.SetCommandLine(u"voxtrel.exe C:\\in\\a.bin");
  window.FailOpen(true);
  window.UserClose();
  Run();
  // The run ends before any control is created, and the window is still destroyed. The argument on
  // the command line isn't converted.
  EXPECT_EQ(Log(), (std::vector<std::string>{"Open", "Destroy"}));
  EXPECT_EQ(Stored(), "[user]\nbpl=8\n");
  // RunProgram creates its SettingsFile before opening the window, so creating and dropping that
  // object must not touch the file system either.
  EXPECT_TRUE(files.Calls().empty());
}

}  // namespace
}  // namespace vx
