// A complete window without pixels: the controls keep real values under the same list, selection
// and check-box rules as the desktop window, user actions feed an event queue, and message boxes
// are recorded (and, if asked, printed). Used by the flow tests and by the console converter.
// As in the desktop window, a text put into a control (its text, an item, a tooltip) ends before
// its first U+0000.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "core/text.h"
#include "platform/window.h"

namespace vx {

class HeadlessWindow final : public Window {
 public:
  HeadlessWindow() = default;

  // --- Window ---
  // Keeps the frame; succeeds unless FailOpen(true) was called.
  bool Open(const WindowFrame& frame) override;
  // Creates (or re-creates, with fresh values) the control of row.number.
  void CreateControl(const ControlRow& row) override;
  void SetToolTip(int control, const Text& text) override;
  void AcceptFileDrops(int control) override;
  Text ControlText(int control) override;
  void SetControlText(int control, const Text& text) override;
  int32_t ControlState(int control) override;
  void SetControlState(int control, int32_t state) override;
  // Inserts at position 0 to the item count; -1 appends; any other position inserts nothing.
  void AddListItem(int control, int32_t position, const Text& text) override;
  void SetStayOnTop(bool on) override;
  void SetBusy(bool busy) override;
  // Takes the oldest queued user action. On an empty queue it returns Close, so that a program
  // driven by a finite script of actions always ends.
  EventKind WaitEvent() override;
  int EventControl() const override;
  Text DroppedFiles() override;
  // True once for each wake marked with an Escape press (UserPressEscape, HoldEscapeOnLastAction);
  // false at every other test.
  bool EscapePressed() override;
  // Records the message and, when an error stream is set, prints it there.
  void ShowError(const Text& message) override;
  // Marks the window destroyed. The controls' last values stay readable for inspection.
  void Destroy() override;

  // --- User actions ---
  // Each queues one action; it takes effect when WaitEvent takes it, as a user's click lands
  // while the program waits, so a whole script can be queued before the program starts. An
  // action that cannot land (a control that does not exist or is of another kind, a drop while
  // no control accepts drops) wakes the program without an event (None). The program's own
  // changes to controls never queue anything.

  // A check box toggles and raises a Control event; any other control raises the Control event
  // only (a focus change).
  void UserClick(int control);
  // Selects position in a list (a position outside it selects nothing); a Control event.
  void UserSelect(int control, int32_t position);
  // Replaces a text field's whole text; a Control event.
  void UserType(int control, const Text& text);
  // Drops a list of paths (possibly empty) on the control that accepts file drops: a Drop event.
  void UserDrop(const std::vector<Text>& paths);
  // Presses Escape: a wake without an event (None) on which the Escape test is true.
  void UserPressEscape();
  // Clicks the close button: a Close event.
  void UserClose();
  // Makes the Escape test true on the wake of the action queued last, as when Escape is held
  // down while that action is taken. Does nothing on an empty queue.
  void HoldEscapeOnLastAction();

  // --- Set-up ---
  void FailOpen(bool fail) { failOpen_ = fail; }
  // Messages also go to stream (UTF-8, each CR LF as LF, a LF after each message); nullptr stops
  // printing. With record false they are no longer recorded.
  void SetErrorOutput(std::ostream* stream, bool record = true);

  // --- Inspection ---
  bool WasOpened() const { return opened_; }
  // The title of the last Open; empty before.
  const Text& Title() const { return title_; }
  bool WasDestroyed() const { return destroyed_; }
  bool HasControl(int control) const { return controls_.count(control) != 0; }
  std::vector<Text> ListItems(int control) const;
  // The tooltip attached to the control; the empty text when it has none.
  Text ToolTip(int control) const;
  bool AcceptsFileDrops(int control) const;
  bool IsTopmost() const { return topmost_; }
  bool IsBusy() const { return busy_; }
  const std::vector<Text>& Errors() const { return errors_; }
  size_t QueuedActions() const { return queue_.size(); }
  // Every call the program made through Window, in order, as short ASCII lines such as
  // "CreateControl 4", "SetControlState 9 1", "AddListItem 5 0", "SetStayOnTop 1", "SetBusy 1",
  // "WaitEvent", "EscapePressed", "ShowError". Texts are left out.
  const std::vector<std::string>& CallLog() const { return log_; }
  void ClearCallLog() { log_.clear(); }

 private:
  struct ControlData {
    ControlKind kind = ControlKind::TextField;
    Text text;  // a field's text or a check box's label
    std::vector<Text> items;
    int32_t selection = -1;
    bool checked = false;
    Text toolTip;
    bool acceptsDrops = false;
  };
  enum class Action { Click, Select, Type, Drop, Escape, Close };
  struct QueuedAction {
    Action action = Action::Close;
    int control = -1;
    int32_t position = -1;
    Text text;
    std::vector<Text> paths;
    bool escapeDown = false;
  };

  // Applies the action to the controls and gives the event it raises (None when it cannot land).
  EventKind Apply(const QueuedAction& action);
  int DropTarget() const;
  ControlData* Find(int control);
  const ControlData* Find(int control) const;
  void Queue(QueuedAction action);
  void Log(std::string line) { log_.push_back(std::move(line)); }

  std::map<int, ControlData> controls_;
  std::deque<QueuedAction> queue_;
  // The event taken last; its control and dropped paths live until the next WaitEvent.
  EventKind currentKind_ = EventKind::None;
  int currentControl_ = -1;
  std::vector<Text> currentPaths_;
  bool escapeArmed_ = false;
  bool failOpen_ = false;
  bool opened_ = false;
  Text title_;
  bool destroyed_ = false;
  bool topmost_ = false;
  bool busy_ = false;
  std::vector<Text> errors_;
  std::ostream* errorStream_ = nullptr;
  bool recordErrors_ = true;
  std::vector<std::string> log_;
};

}  // namespace vx
