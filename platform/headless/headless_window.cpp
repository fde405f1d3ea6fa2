/*
 * Plays a window in memory: controls are records in a map keyed by number, and user actions wait
 * in a queue until WaitEvent takes them. Taking one clears what the previous event left, lets
 * Apply change the controls, and returns the kind of event raised. EventControl, DroppedFiles and
 * EscapePressed then read the state of that wake, so they belong between two waits. The program's
 * setters change the same records directly, without touching the queue. Setters and getters that
 * the program calls with an unknown number are still logged, then do nothing or give an empty text
 * or 0.
 */
#include "platform/headless/headless_window.h"

#include <ostream>
#include <utility>

#include "core/utf8.h"

namespace vx {
namespace {

std::string Numbered(const char* name, int control) {
  return std::string(name) + " " + std::to_string(control);
}

// A window keeps its texts as NUL-terminated strings, so a text that the program or the user puts
// into a control ends before its first U+0000, as it does in the desktop window.
Text WindowText(const Text& text) { return text.substr(0, text.find(u'\0')); }

// The message as a console shows it: CR LF becomes LF.
std::string ConsoleText(const Text& message) {
  std::string out;
  // The bytes of a multi-byte UTF-8 character are all 0x80 or above, so dropping the byte 0x0D
  // cannot split one. A CR without a LF is dropped too: "a\rb" prints as "ab".
  for (char c : Utf8FromText(message)) {
    if (c == '\r') continue;
    out += c;
  }
  return out;
}

}  // namespace

bool HeadlessWindow::Open(const WindowFrame& frame) {
  Log("Open");
  // The title is stored before the failure test, so a refused Open still changes Title(), while
  // WasOpened() stays as it was.
  title_ = frame.title;
  if (failOpen_) return false;
  opened_ = true;
  return true;
}

void HeadlessWindow::CreateControl(const ControlRow& row) {
  Log(Numbered("CreateControl", row.number));
  ControlData data;
  data.kind = row.kind;
  // A list shows the text of its selected item, so its initialText is ignored. The null test is
  // needed because a string cannot be built from a null pointer.
  if (row.kind != ControlKind::DropDownList && row.initialText != nullptr) {
    data.text = row.initialText;
  }
  // The whole record is replaced, so creating a number again also loses its items, tooltip and
  // drop acceptance, which must then be set up again.
  controls_[row.number] = std::move(data);
}

void HeadlessWindow::SetToolTip(int control, const Text& text) {
  Log(Numbered("SetToolTip", control));
  if (ControlData* data = Find(control)) data->toolTip = WindowText(text);
}

void HeadlessWindow::AcceptFileDrops(int control) {
  Log(Numbered("AcceptFileDrops", control));
  if (ControlData* data = Find(control)) data->acceptsDrops = true;
}

Text HeadlessWindow::ControlText(int control) {
  Log(Numbered("ControlText", control));
  const ControlData* data = Find(control);
  if (data == nullptr) return Text();
  if (data->kind != ControlKind::DropDownList) return data->text;
  if (data->selection < 0) return Text();
  // The index needs no upper check: selection is either -1 or a position in items, a rule that
  // SetControlState, AddListItem and Apply keep, and single items are not removed.
  return data->items[static_cast<size_t>(data->selection)];
}

void HeadlessWindow::SetControlText(int control, const Text& text) {
  Log(Numbered("SetControlText", control));
  ControlData* data = Find(control);
  if (data != nullptr && data->kind != ControlKind::DropDownList) data->text = WindowText(text);
}

int32_t HeadlessWindow::ControlState(int control) {
  Log(Numbered("ControlState", control));
  const ControlData* data = Find(control);
  if (data == nullptr) return 0;
  switch (data->kind) {
    case ControlKind::DropDownList:
      return data->selection;
    case ControlKind::CheckBox:
      return data->checked ? 1 : 0;
    case ControlKind::TextField:
      break;
  }
  return 0;
}

void HeadlessWindow::SetControlState(int control, int32_t state) {
  // The state is logged as passed, before the rules below: -1 for a check box is logged as -1,
  // although the box then reports 1.
  Log(Numbered("SetControlState", control) + " " + std::to_string(state));
  ControlData* data = Find(control);
  if (data == nullptr) return;
  if (data->kind == ControlKind::DropDownList) {
    const bool inList = state >= 0 && static_cast<size_t>(state) < data->items.size();
    // With three items, 2 is kept, while 3 and -5 both become -1, which clears the earlier
    // selection instead of leaving it.
    data->selection = inList ? state : -1;
  } else if (data->kind == ControlKind::CheckBox) {
    data->checked = state != 0;
  }
}

void HeadlessWindow::AddListItem(int control, int32_t position, const Text& text) {
  Log(Numbered("AddListItem", control) + " " + std::to_string(position));
  ControlData* data = Find(control);
  if (data == nullptr || data->kind != ControlKind::DropDownList) return;
  const size_t count = data->items.size();
  // This must come before the range test, which refuses negative positions.
  if (position == -1) position = static_cast<int32_t>(count);
  if (position < 0 || static_cast<size_t>(position) > count) return;
  // With items a, c and c selected at 1, inserting b at 1 moves the selection to 2, still c. An
  // empty selection stays -1, since position is 0 or more here.
  data->items.insert(data->items.begin() + position, WindowText(text));
  // The selected item stays selected when an item is inserted before it.
  if (data->selection >= position) ++data->selection;
}

void HeadlessWindow::SetStayOnTop(bool on) {
  Log(std::string("SetStayOnTop ") + (on ? "1" : "0"));
  topmost_ = on;
}

void HeadlessWindow::SetBusy(bool busy) {
  Log(std::string("SetBusy ") + (busy ? "1" : "0"));
  busy_ = busy;
}

EventKind HeadlessWindow::WaitEvent() {
  Log("WaitEvent");
  // The previous event is wiped first, so a wake that ends in None or Close does not show an old
  // control, path list or Escape press.
  currentKind_ = EventKind::None;
  currentControl_ = -1;
  currentPaths_.clear();
  escapeArmed_ = false;
  if (queue_.empty()) {
    currentKind_ = EventKind::Close;
    return currentKind_;
  }
  QueuedAction action = std::move(queue_.front());
  queue_.pop_front();
  // The Escape mark is taken over whatever Apply decides, so it counts even on an action that
  // cannot land.
  escapeArmed_ = action.escapeDown;
  currentKind_ = Apply(action);
  if (currentKind_ == EventKind::Control) currentControl_ = action.control;
  if (currentKind_ == EventKind::Drop) {
    // Apply has already found a target, and a drop changes no control, so this second search gives
    // the same number.
    currentControl_ = DropTarget();
    currentPaths_ = std::move(action.paths);
  }
  return currentKind_;
}

// Escape, Close and Drop carry no control number and are settled in the switch. The other three
// look up their control now, not when queued, so a script may act on controls that are created
// later.
EventKind HeadlessWindow::Apply(const QueuedAction& action) {
  switch (action.action) {
    case Action::Escape:
      return EventKind::None;
    case Action::Close:
      return EventKind::Close;
    case Action::Drop:
      return DropTarget() >= 0 ? EventKind::Drop : EventKind::None;
    case Action::Click:
    case Action::Select:
    case Action::Type:
      break;
  }
  ControlData* data = Find(action.control);
  if (data == nullptr) return EventKind::None;
  if (action.action == Action::Click) {
    if (data->kind == ControlKind::CheckBox) data->checked = !data->checked;
    return EventKind::Control;
  }
  if (action.action == Action::Select) {
    if (data->kind != ControlKind::DropDownList) return EventKind::None;
    const bool inList =
        action.position >= 0 && static_cast<size_t>(action.position) < data->items.size();
    data->selection = inList ? action.position : -1;
    return EventKind::Control;
  }
  // Only Type gets here, as Click and Select have returned above.
  if (data->kind != ControlKind::TextField) return EventKind::None;
  data->text = WindowText(action.text);
  return EventKind::Control;
}

int HeadlessWindow::EventControl() const { return currentControl_; }

Text HeadlessWindow::DroppedFiles() {
  Log("DroppedFiles");
  Text joined;
  // The separator goes before each path but the first, so a single path has no line feed. A drop
  // of no paths gives the same empty text as no drop at all; the event kind tells them apart.
  for (size_t i = 0; i < currentPaths_.size(); ++i) {
    if (i > 0) joined += u'\n';
    joined += currentPaths_[i];
  }
  return joined;
}

bool HeadlessWindow::EscapePressed() {
  Log("EscapePressed");
  const bool pressed = escapeArmed_;
  escapeArmed_ = false;
  return pressed;
}

void HeadlessWindow::ShowError(const Text& message) {
  Log("ShowError");
  if (recordErrors_) errors_.push_back(message);
  // Recording and printing are independent, and the recorded copy keeps its CR LF. The flush hands
  // the message over at once rather than leaving it in the stream's buffer.
  if (errorStream_ != nullptr) *errorStream_ << ConsoleText(message) << '\n' << std::flush;
}

void HeadlessWindow::Destroy() {
  Log("Destroy");
  destroyed_ = true;
  currentKind_ = EventKind::None;
  currentPaths_.clear();
  // Queued actions survive this. A drop taken afterwards finds no target and becomes None, unless
  // a control has been made to accept drops again.
  for (auto& [number, data] : controls_) data.acceptsDrops = false;
}

void HeadlessWindow::UserClick(int control) {
  QueuedAction action;
  action.action = Action::Click;
  action.control = control;
  Queue(std::move(action));
}

void HeadlessWindow::UserSelect(int control, int32_t position) {
  QueuedAction action;
  action.action = Action::Select;
  action.control = control;
  action.position = position;
  Queue(std::move(action));
}

void HeadlessWindow::UserType(int control, const Text& text) {
  QueuedAction action;
  action.action = Action::Type;
  action.control = control;
  action.text = text;
  Queue(std::move(action));
}

void HeadlessWindow::UserDrop(const std::vector<Text>& paths) {
  QueuedAction action;
  action.action = Action::Drop;
  action.paths = paths;
  Queue(std::move(action));
}

void HeadlessWindow::UserPressEscape() {
  QueuedAction action;
  action.action = Action::Escape;
  // Escape raises no event of its own, so this mark is what WaitEvent passes on to EscapePressed.
  action.escapeDown = true;
  Queue(std::move(action));
}

void HeadlessWindow::UserClose() {
  QueuedAction action;
  action.action = Action::Close;
  Queue(std::move(action));
}

void HeadlessWindow::HoldEscapeOnLastAction() {
  // The call must directly follow the action it is meant for, since an action queued in between
  // would take the mark instead.
  if (!queue_.empty()) queue_.back().escapeDown = true;
}

void HeadlessWindow::SetErrorOutput(std::ostream* stream, bool record) {
  // The stream is borrowed, so it must outlive its use here or be replaced by nullptr. Messages
  // recorded earlier stay when recording stops.
  errorStream_ = stream;
  recordErrors_ = record;
}

std::vector<Text> HeadlessWindow::ListItems(int control) const {
  const ControlData* data = Find(control);
  return data != nullptr ? data->items : std::vector<Text>();
}

Text HeadlessWindow::ToolTip(int control) const {
  const ControlData* data = Find(control);
  return data != nullptr ? data->toolTip : Text();
}

bool HeadlessWindow::AcceptsFileDrops(int control) const {
  const ControlData* data = Find(control);
  return data != nullptr && data->acceptsDrops;
}

// Looking up with operator[] would create the control being asked about; find leaves the map as it
// is.
HeadlessWindow::ControlData* HeadlessWindow::Find(int control) {
  auto it = controls_.find(control);
  return it != controls_.end() ? &it->second : nullptr;
}

const HeadlessWindow::ControlData* HeadlessWindow::Find(int control) const {
  auto it = controls_.find(control);
  return it != controls_.end() ? &it->second : nullptr;
}

int HeadlessWindow::DropTarget() const {
  // The map is ordered by number, so with controls 1 and 4 both accepting drops the answer is 1.
  for (const auto& [number, data] : controls_) {
    if (data.acceptsDrops) return number;
  }
  return -1;
}

void HeadlessWindow::Queue(QueuedAction action) { queue_.push_back(std::move(action)); }

}  // namespace vx
