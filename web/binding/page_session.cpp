/*
 * Runs vxt's own parsing, planning and conversion over the page's files and turns the results into
 * plain values. RunInPage hands the arguments to RunVxt with a console that passes output on and
 * collects error lines; OptionsShown stops after planning. SettingsWithControls goes through a
 * headless window: it loads the file, sets the controls, saves, and then writes the keys that the
 * save leaves alone. Windows, consoles and settings objects live for one call; what lasts between
 * calls is in the PageFileSystem.
 */
#include "web/binding/page_session.h"

#include <algorithm>
#include <utility>

#include "cli/read_only_file_system.h"
#include "cli/vxt_arguments.h"
#include "cli/vxt_plan.h"
#include "cli/vxt_program.h"
#include "platform/console.h"
#include "platform/headless/headless_environment.h"
#include "platform/headless/headless_window.h"
#include "settings/settings_file.h"
#include "ui/controls.h"
#include "ui/stored_settings.h"

namespace vx {
namespace {

// The page's console: no standard input, standard output to the page, standard error kept.
class PageConsole final : public Console {
 public:
  // Keeps a reference to output, which must outlive the console; in RunInPage both last for the
  // whole call.
  explicit PageConsole(const PageOutput& output) : output_(output) {}

  std::vector<Text> Arguments() override { return {}; }
  // A count of 0 means the end of input, so a read from standard input finds it empty rather than
  // failing.
  std::optional<size_t> ReadInput(std::span<uint8_t>) override { return size_t{0}; }
  bool WriteOutput(std::string_view bytes) override {
    // A refusal by the page becomes a broken pipe, the error a program meets when the reader of
    // its output has gone.
    if (output_(bytes)) return true;
    error_ = FileErrorOf(FileErrorKind::BrokenPipe);
    return false;
  }
  void WriteErrorLine(TextView line) override { errors.emplace_back(line); }
  FileError LastError() const override { return error_; }
  std::optional<FileIdentity> OutputIdentity() override { return std::nullopt; }

  std::vector<Text> errors;

 private:
  const PageOutput& output_;
  FileError error_;
};

// Follows the same rule as filling the window's lists: an empty text holds no items, while empty
// items between separators are kept.
std::vector<Text> Items(const Text& list) {
  std::vector<Text> items;
  if (list.empty()) return items;
  for (const TextView item : SplitFields(list, u"|")) items.emplace_back(item);
  return items;
}

// The reverse of Items, with one exception: a list holding a single empty item gives the same
// empty text as a list without items. An item must not contain "|", as it would read back as two.
Text Joined(const std::vector<Text>& items) {
  Text list;
  for (size_t i = 0; i < items.size(); ++i) list += (i == 0 ? u"" : u"|") + items[i];
  return list;
}

// The list with item at its end when it is not in it yet, and the item's position.
int32_t PositionJoining(std::vector<Text>& list, const Text& item) {
  // The comparison is exact, blanks and case included, so "db" and "db " are different items.
  const auto found = std::find(list.begin(), list.end(), item);
  if (found != list.end()) return static_cast<int32_t>(found - list.begin());
  list.push_back(item);
  return static_cast<int32_t>(list.size() - 1);
}

// A window with every control, as the desktop program creates it.
void CreateControls(HeadlessWindow& window) {
  window.Open(kMainWindowFrame);
  for (const ControlRow& row : ControlTable()) window.CreateControl(row);
}

}  // namespace

PageRunResult RunInPage(std::span<const Text> arguments, PageFileSystem& files,
                        const PageOutput& output) {
  PageConsole console(output);
  HeadlessEnvironment environment(Text(), u"vxt");  // the page's files lie in no folder
  VxtSystem system{files, environment, console};
  PageRunResult result;
  result.exitCode = RunVxt(arguments, system);
  // The lines are moved out only after the run, when nothing is added to them any more.
  result.errors = std::move(console.errors);
  return result;
}

PageOptions OptionsShown(std::span<const Text> arguments, PageFileSystem& files) {
  // The caller gives flags only, so a made-up input name completes the command line; "--" keeps it
  // apart from the flags.
  std::vector<Text> withInput(arguments.begin(), arguments.end());
  withInput.push_back(u"--");
  withInput.push_back(u"input");
  const Result<VxtArguments> parsed = ParseVxtArguments(withInput);
  PageOptions shown;
  if (!parsed) {
    shown.error = parsed.error();
    return shown;
  }
  const VxtArguments& vxt = *parsed;
  std::optional<Text> settingsPath;
  // A path given by a flag is passed on unchecked, whereas the file in the current folder counts
  // only when it exists. In the remaining cases settingsPath stays empty and no stored list is
  // read.
  if (vxt.settingsSource == SettingsSource::GivenPath) settingsPath = vxt.settingsPath;
  if (vxt.settingsSource == SettingsSource::CurrentFolder &&
      files.KindOf(kPageSettingsName) != PathKind::Missing) {
    settingsPath = Text(kPageSettingsName);
  }
  const Result<RunPlan> run = PlanRun(vxt, files, settingsPath);
  if (!run) {
    shown.error = run.error();
    return shown;
  }
  shown.options = run->options;
  shown.maxLine = run->maxLine;
  shown.styleChosen = run->style.has_value();
  // The templates come from the planned options, but the data prefixes further down are read from
  // the settings file itself, whether or not a style was chosen.
  shown.hexTemplates = Items(shown.options.hexTemplates);
  if (settingsPath) {
    // The data directive list is the stored one, as the desktop program fills it.
    HeadlessWindow window;
    // LoadSettings puts texts and states into controls, so they have to exist, although this
    // window is dropped and only the list is used.
    CreateControls(window);
    ReadOnlyFileSystem readOnly(files);
    SettingsFile settings(readOnly);
    shown.dataPrefixes = Items(LoadSettings(settings, window, *settingsPath).dataPrefixes);
  }
  return shown;
}

std::string SettingsWithControls(PageFileSystem& files, const PageControls& controls,
                                 const Text& extraGroup,
                                 std::span<const std::pair<Text, Text>> extra) {
  // SaveSettings never creates a file, so an empty one must be there before the steps below can
  // store anything.
  if (files.KindOf(kPageSettingsName) == PathKind::Missing) {
    files.AddMemoryFile(kPageSettingsName, {});
  }
  HeadlessWindow window;
  CreateControls(window);
  SettingsFile settings(files);
  // The check boxes the page does not show (stay on top, autosave) keep their stored states.
  LoadSettings(settings, window, kPageSettingsName);

  std::vector<Text> dataPrefixes = controls.dataPrefixes;
  std::vector<Text> hexTemplates = controls.hexTemplates;
  // With the list "db ", ".byte " and the new prefix "FCB ", the list grows to three items and the
  // position is 2. An empty prefix is looked up and added like any other.
  const int32_t dataPosition = PositionJoining(dataPrefixes, controls.dataPrefix);
  // An empty template means no selection, so it is not added to the list and the position is -1.
  const int32_t hexPosition =
      controls.hexTemplate.empty() ? -1 : PositionJoining(hexTemplates, controls.hexTemplate);
  StoredSettings lists;
  lists.dataPrefixes = Joined(dataPrefixes);
  lists.hexTemplates = Joined(hexTemplates);
  lists.dataPrefixPosition = dataPosition;
  lists.hexFormatPosition = hexPosition;
  lists.numberBasePosition = controls.numberBase;
  lists.lineNumberPosition = controls.lineNumberMode;
  // The items must be in the lists before saving, because SaveSettings asks the window for the
  // selected position and would otherwise get -1. The values set from here on replace those loaded
  // above.
  FillLists(window, lists);
  window.SetControlText(BytesPerLineField, controls.bytesPerLine);
  window.SetControlText(StartFromField, controls.lineStart);
  window.SetControlText(NumberStepField, controls.lineStep);
  window.SetControlText(BinaryPrefixField, controls.binaryPrefix);
  window.SetControlText(DecimalWidthField, controls.decimalWidth);
  window.SetControlState(ArrayModeBox, controls.arrayMode ? 1 : 0);
  SaveSettings(settings, window, kPageSettingsName);

  // The two lists are written by hand for the desktop program; the page writes them too.
  if (settings.Open(kPageSettingsName)) {
    // WriteText writes into the selected group, so each group is chosen before its keys.
    settings.SelectGroup(u"general");
    settings.WriteText(u"dbstyle", lists.dataPrefixes);
    settings.WriteText(u"hext", lists.hexTemplates);
    if (!extra.empty()) {
      settings.SelectGroup(extraGroup);
      for (const auto& [key, value] : extra) settings.WriteText(key, value);
    }
  }
  settings.Close();
  const std::string* bytes = files.MemoryFile(kPageSettingsName);
  // There are no bytes when vxt.ini is a page file: it exists for the check at the top, but has no
  // entry among the memory files.
  return bytes == nullptr ? std::string() : *bytes;
}

std::vector<Text> UserStyleNames(PageFileSystem& files) {
  ReadOnlyFileSystem readOnly(files);
  SettingsFile settings(readOnly);
  std::vector<Text> names;
  if (!settings.Open(kPageSettingsName)) return names;
  static constexpr TextView kPrefix = u"style ";
  for (const Text& group : settings.GroupNames()) {
    // A group named by the prefix alone has no style name and is skipped.
    if (group.size() <= kPrefix.size()) continue;
    const TextView head = TextView(group).substr(0, kPrefix.size());
    // Only the prefix is compared without regard to case, and only for the letters A to Z; the
    // name keeps its spelling, so "Style Mine" gives "Mine".
    const bool isStyle = std::equal(
        head.begin(), head.end(), kPrefix.begin(),
        [](char16_t a, char16_t b) { return (a >= u'A' && a <= u'Z' ? a + 32 : a) == b; });
    if (isStyle) names.emplace_back(group.substr(kPrefix.size()));
  }
  return names;
}

}  // namespace vx
