#include "ui/program.h"

#include "conversion/convert_file.h"
#include "settings/settings_file.h"
#include "ui/command_line.h"
#include "ui/controls.h"
#include "ui/read_options.h"
#include "ui/stored_settings.h"

namespace vx {
namespace {

// A conversion's result goes to OutputField, its failures to the window's message box.
class WindowView final : public ConversionView {
 public:
  explicit WindowView(Window& window) : window_(window) {}
  void ShowText(const Text& text) override { window_.SetControlText(OutputField, text); }
  void ShowError(const Text& message) override { window_.ShowError(message); }

 private:
  Window& window_;
};

// What the running program works with between start-up and shutdown.
struct Program {
  Window& window;
  FileSystem& files;
  Environment& environment;
  StoredSettings stored;
};

// The window shows that the program is at work while one of these lives.
class BusyWindow {
 public:
  explicit BusyWindow(Window& window) : window_(window) { window_.SetBusy(true); }
  ~BusyWindow() { window_.SetBusy(false); }
  BusyWindow(const BusyWindow&) = delete;
  BusyWindow& operator=(const BusyWindow&) = delete;

 private:
  Window& window_;
};

// One conversion with the options the controls hold now. A big file can take a while to show:
// the window says so meanwhile.
void Convert(Program& program, const Text& path) {
  const ConversionOptions options = ReadOptions(program.window, program.stored.hexTemplates);
  WindowView view(program.window);
  const BusyWindow busy(program.window);
  ConvertFile(path, options, program.files, program.environment, view);
}

void CreateControls(Window& window) {
  for (const ControlRow& row : ControlTable()) {
    window.CreateControl(row);
    window.SetToolTip(row.number, row.toolTip);
  }
  window.AcceptFileDrops(OutputField);
}

// Only the first dropped item is converted.
void HandleDrop(Program& program) {
  Convert(program, FieldOf(program.window.DroppedFiles(), 1, u"\n"));
}

// Runs until the window is closed or Escape is pressed.
void RunEventLoop(Program& program) {
  Window& window = program.window;
  while (true) {
    const EventKind event = window.WaitEvent();
    // Escape ends the loop on any wake, before the event that woke it is handled.
    if (window.EscapePressed()) return;
    if (event == EventKind::Control && window.EventControl() == StayOnTopBox) {
      window.SetStayOnTop(window.ControlState(StayOnTopBox) != 0);
    }
    if (event == EventKind::Drop) HandleDrop(program);
    if (event == EventKind::Close) return;
  }
}

}  // namespace

int RunProgram(Window& window, FileSystem& files, Environment& environment) {
  SettingsFile settings(files);
  // Without a window there are no control values to keep, so nothing is saved: the settings
  // file keeps what it holds.
  if (!window.Open(kMainWindowFrame)) {
    window.Destroy();
    return 0;
  }
  CreateControls(window);
  Program program{window, files, environment, LoadSettings(settings, window)};
  // Loading set the box without an event, so the stored state takes effect here.
  if (window.ControlState(StayOnTopBox) != 0) window.SetStayOnTop(true);
  FillLists(window, program.stored);

  if (ArgumentCount(environment) > 0) {
    // A command-line run converts its first argument and never saves the settings.
    Convert(program, ArgumentAt(environment, 0));
  } else {
    RunEventLoop(program);
    SaveSettings(settings, window);
  }
  settings.Close();
  window.Destroy();
  return 0;
}

}  // namespace vx
