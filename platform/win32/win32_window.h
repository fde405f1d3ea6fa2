// MainWindow on Win32: the top-level window with its controls, the one tooltip window,
// the event queue fed by the window procedure and the drop target, the Tab accelerators, the
// event wait with focus cues, and the error box.
#pragma once

#include <windows.h>

#include <optional>
#include <vector>

#include "platform/win32/event_queue.h"
#include "platform/win32/focus.h"
#include "platform/win32/tool_tip.h"
#include "platform/window.h"

namespace vx {

// What the window's class and controls are drawn with, loaded once at start-up.
struct WindowResources {
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;          // the executable's icon resource 1 (null when it has none)
  HCURSOR cursor = nullptr;      // IDC_ARROW
  HCURSOR busyCursor = nullptr;  // IDC_WAIT, while the program is at work
  HFONT font = nullptr;          // the stock DEFAULT_GUI_FONT
};

// The icon resource 1 of instance, the arrow cursor and the wait cursor.
WindowResources LoadWindowResources(HINSTANCE instance);
// Adds the stock DEFAULT_GUI_FONT.
void LoadControlResources(WindowResources& resources);

// The origin on one axis that centres a window of outer pixels on a screen of screen pixels; 0
// when the window is larger than the screen.
int CentredOrigin(int screen, int outer);

// MainWindow's class name and the identifiers of its two accelerators.
inline constexpr wchar_t kMainWindowClass[] = L"VoxtrelMainWindow";
inline constexpr WORD kFocusForwardCommand = 1;
inline constexpr WORD kFocusBackwardCommand = 2;

class Win32Window final : public Window {
 public:
  explicit Win32Window(const WindowResources& resources);
  ~Win32Window() override;
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  // Registers the class, creates the accelerator table and a window with the frame's title and
  // client area, centres it on the primary screen without activating it, then shows it
  // (SW_SHOWNORMAL). On failure the class is unregistered again and false returned.
  bool Open(const WindowFrame& frame) override;
  // Control numbers are indexes into the window's control handles, which grow to the largest
  // number created; a negative number creates nothing.
  void CreateControl(const ControlRow& row) override;
  void SetToolTip(int control, const Text& text) override;
  // Registers the file drop target on the control; a Drop event for it carries the dropped data.
  void AcceptFileDrops(int control) override;

  // Operations on a control that does not exist (never created, or its creation failed) do
  // nothing: its text is empty and its state 0. Text goes into text fields and check-box labels;
  // it is set with the control's redrawing switched off (WM_SETREDRAW), and the control is then
  // redrawn once, so that a big text is not painted on its way in.
  Text ControlText(int control) override;
  void SetControlText(int control, const Text& text) override;
  int32_t ControlState(int control) override;
  void SetControlState(int control, int32_t state) override;
  void AddListItem(int control, int32_t position, const Text& text) override;

  // SetWindowPos with HWND_TOPMOST or HWND_NOTOPMOST, neither moving nor sizing.
  void SetStayOnTop(bool on) override;
  // SetCursor with the wait cursor; SetBusy(false) sets the cursor that was there before. No
  // messages are handled meanwhile, so the cursor stays until then.
  void SetBusy(bool busy) override;

  // Releases the last event's data; takes the oldest event, or waits in GetMessageW for one
  // message: with Ctrl, Shift or Alt down it shows the active window's focus cues; Tab and
  // Shift+Tab in MainWindow move the focus (and show the cues) instead of being dispatched;
  // everything else is translated and dispatched. None after a message.
  EventKind WaitEvent() override;
  int EventControl() const override;
  Text DroppedFiles() override;
  // GetAsyncKeyState(VK_ESCAPE) reads exactly 0x8001.
  bool EscapePressed() override;
  void ShowError(const Text& message) override;
  // Destroys the tooltip window, then MainWindow with its controls; unregisters the class and
  // destroys the accelerator table. Safe to call again and when Open failed.
  void Destroy() override;

  // Moves the focus to the next or previous control of the active window (wrapping around).
  void MoveFocus(FocusDirection direction);

  HWND handle() const { return window_; }
  // The control's window; null when it does not exist.
  HWND ControlHandle(int control) const;
  HWND ToolTipHandle() const { return toolTips_.window(); }
  HACCEL accelerators() const { return accelerators_; }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void OnCommand(WPARAM wParam, LPARAM lParam);
  void OnActivate(WPARAM wParam);
  ControlKind KindOf(int control) const;

  WindowResources resources_;
  HWND window_ = nullptr;
  HACCEL accelerators_ = nullptr;
  bool classRegistered_ = false;
  std::vector<HWND> controls_;  // by control number; null where none was created
  std::vector<ControlKind> kinds_;
  std::optional<bool> visualStyles_;  // asked at the first drop-down list
  ToolTips toolTips_;
  EventQueue events_;
  HWND rememberedFocus_ = nullptr;
  bool busy_ = false;
  HCURSOR cursorBeforeBusy_ = nullptr;
};

}  // namespace vx
