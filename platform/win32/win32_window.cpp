/*
 * Opens the main window, creates its controls by number and turns Win32 messages into queued
 * events. Procedure finds the object through the window's user data and hands the message to
 * Handle, which pushes close requests and control notifications into events_; the drop callback
 * pushes there too. WaitEvent takes a queued event first and otherwise pumps one message, so an
 * event raised while dispatching comes out at a later call. Setters suspend the queue so that the
 * program's own changes raise no events. Open has to come before CreateControl, and Destroy undoes
 * both.
 */
#include "platform/win32/win32_window.h"

#include <algorithm>

#include "platform/win32/control_windows.h"
#include "platform/win32/message_box.h"
#include "platform/win32/win32_text.h"

namespace vx {
namespace {

// Without WS_THICKFRAME and WS_MAXIMIZEBOX the user cannot resize the window. OuterSize and Open
// must use the same style, or the client area comes out wrong.
constexpr DWORD kMainWindowStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// Tab and Shift+Tab; TranslateAcceleratorW turns them into WM_COMMAND with these identifiers.
HACCEL CreateFocusAccelerators() {
  // Accelerators match their modifiers exactly, so Shift+Tab needs an entry of its own.
  ACCEL entries[] = {
      {FVIRTKEY | FNOINVERT, VK_TAB, kFocusForwardCommand},
      {FVIRTKEY | FNOINVERT | FSHIFT, VK_TAB, kFocusBackwardCommand},
  };
  return CreateAcceleratorTableW(entries, 2);
}

// The outer size of a window with kMainWindowStyle around the frame's client area.
SIZE OuterSize(const WindowFrame& frame) {
  // The client area starts at 0,0, so AdjustWindowRectEx moves left and top below zero. With
  // 3-pixel side borders a width of 600 gives -3 to 603, an outer width of 606.
  RECT rect{0, 0, frame.clientWidth, frame.clientHeight};
  AdjustWindowRectEx(&rect, kMainWindowStyle, FALSE, 0);
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace

WindowResources LoadWindowResources(HINSTANCE instance) {
  WindowResources resources;
  resources.instance = instance;
  // LoadIconW and LoadCursorW return shared handles, which must not be destroyed; Destroy
  // therefore leaves them alone.
  resources.icon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  resources.cursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  resources.busyCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT));
  return resources;
}

void LoadControlResources(WindowResources& resources) {
  resources.font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// Capping outer at screen keeps the origin from going negative: 500 and 606 give (500 - 500) / 2 =
// 0, not -53.
int CentredOrigin(int screen, int outer) { return (screen - std::min(screen, outer)) / 2; }

Win32Window::Win32Window(const WindowResources& resources)
    : resources_(resources), toolTips_(resources.instance) {}

// The window has to go while the members still exist, because its last messages are handled
// through this object.
Win32Window::~Win32Window() { Destroy(); }

bool Win32Window::Open(const WindowFrame& frame) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.style = CS_DBLCLKS;
  windowClass.lpfnWndProc = &Win32Window::Procedure;
  windowClass.hInstance = resources_.instance;
  windowClass.hIcon = resources_.icon;
  windowClass.hCursor = resources_.cursor;
  // A class brush may be a system colour index plus one; the added one keeps index 0 apart from a
  // null brush.
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  windowClass.lpszClassName = kMainWindowClass;
  // Remembered so that Destroy unregisters only a class this object registered; registering a name
  // already in use fails.
  classRegistered_ = RegisterClassExW(&windowClass) != 0;
  accelerators_ = CreateFocusAccelerators();

  const SIZE outer = OuterSize(frame);
  // The window starts hidden at 0,0. The last argument reaches Procedure with WM_NCCREATE, so
  // window_ is already set while this call is still running.
  window_ = CreateWindowExW(0, kMainWindowClass, reinterpret_cast<const wchar_t*>(frame.title),
                            kMainWindowStyle, 0, 0, outer.cx, outer.cy, nullptr, nullptr,
                            resources_.instance, this);
  // A creation that fails late may have set window_ in Procedure; the assignment has put it back
  // to null, and Destroy releases the class and the accelerators.
  if (window_ == nullptr) {
    Destroy();
    return false;
  }
  const int x = CentredOrigin(GetSystemMetrics(SM_CXSCREEN), outer.cx);
  const int y = CentredOrigin(GetSystemMetrics(SM_CYSCREEN), outer.cy);
  SetWindowPos(window_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(window_, SW_SHOWNORMAL);
  return true;
}

void Win32Window::CreateControl(const ControlRow& row) {
  if (window_ == nullptr || row.number < 0) return;
  if (row.kind == ControlKind::DropDownList && !visualStyles_) {
    visualStyles_ = VisualStylesInEffect();
  }
  // Creating a control with its text is the program's change, not the user's.
  EventQueue::Suspension quiet(events_);
  const auto index = static_cast<size_t>(row.number);
  // Both vectors grow together, so a handle's index is valid in kinds_ too. Number 5 on empty
  // vectors makes six slots, with 0 to 4 null.
  if (index >= controls_.size()) {
    controls_.resize(index + 1, nullptr);
    kinds_.resize(index + 1, ControlKind::TextField);
  }
  // The kind is stored before the handle. A WM_COMMAND sent during the first creation finds a null
  // slot and is dropped by OnCommand.
  kinds_[row.number] = row.kind;
  controls_[row.number] = CreateControlWindow(window_, resources_.instance, resources_.font, row,
                                              visualStyles_.value_or(false));
}

void Win32Window::SetToolTip(int control, const Text& text) {
  toolTips_.Set(window_, ControlHandle(control), text);
}

void Win32Window::AcceptFileDrops(int control) {
  HWND field = ControlHandle(control);
  if (field == nullptr) return;
  // The callback keeps a plain pointer to this object, so the field must not outlive it; Destroy
  // takes the field down with its parent.
  RegisterFileDropTarget(field, [this, control](DropData&& data) {
    events_.Push({EventKind::Drop, control, std::make_unique<DropData>(std::move(data))});
  });
}

HWND Win32Window::ControlHandle(int control) const {
  const bool created = control >= 0 && static_cast<size_t>(control) < controls_.size();
  return created ? controls_[control] : nullptr;
}

// Not range-checked: callers first make sure that ControlHandle is not null.
ControlKind Win32Window::KindOf(int control) const { return kinds_[control]; }

Text Win32Window::ControlText(int control) {
  HWND handle = ControlHandle(control);
  if (handle == nullptr) return Text();
  const int length = GetWindowTextLengthW(handle);
  if (length <= 0) return Text();
  // One unit more for the terminating NUL, which GetWindowTextW writes but does not count. For
  // five characters the buffer has 6 units and is cut back to 5.
  Text text(static_cast<size_t>(length) + 1, u'\0');
  const int copied = GetWindowTextW(handle, reinterpret_cast<wchar_t*>(text.data()), length + 1);
  text.resize(static_cast<size_t>(std::clamp(copied, 0, length)));
  return text;
}

void Win32Window::SetControlText(int control, const Text& text) {
  HWND handle = ControlHandle(control);
  if (handle == nullptr || KindOf(control) == ControlKind::DropDownList) return;
  EventQueue::Suspension quiet(events_);
  SendMessageW(handle, WM_SETREDRAW, FALSE, 0);
  SetWindowTextW(handle, WideOf(text));
  SendMessageW(handle, WM_SETREDRAW, TRUE, 0);
  // Switching redrawing on paints nothing by itself. This marks the whole control for a later
  // WM_PAINT, its frame and scroll bars included.
  RedrawWindow(handle, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE);
}

// A missing control gives 0, while an existing list without a selection gives -1 (CB_ERR).
int32_t Win32Window::ControlState(int control) {
  HWND handle = ControlHandle(control);
  if (handle == nullptr) return 0;
  switch (KindOf(control)) {
    case ControlKind::DropDownList:
      return static_cast<int32_t>(SendMessageW(handle, CB_GETCURSEL, 0, 0));
    case ControlKind::CheckBox:
      return static_cast<int32_t>(SendMessageW(handle, BM_GETCHECK, 0, 0));
    case ControlKind::TextField:
      break;
  }
  return 0;
}

void Win32Window::SetControlState(int control, int32_t state) {
  HWND handle = ControlHandle(control);
  if (handle == nullptr) return;
  EventQueue::Suspension quiet(events_);
  switch (KindOf(control)) {
    case ControlKind::DropDownList: {
      // A position outside the list selects nothing.
      const auto count = static_cast<int32_t>(SendMessageW(handle, CB_GETCOUNT, 0, 0));
      // With three items 2 stays 2, while 3 and -5 become -1, which makes CB_SETCURSEL clear the
      // selection.
      const int32_t position = (state >= 0 && state < count) ? state : -1;
      SendMessageW(handle, CB_SETCURSEL, static_cast<WPARAM>(position), 0);
      break;
    }
    case ControlKind::CheckBox:
      SendMessageW(handle, BM_SETCHECK, state != 0 ? BST_CHECKED : BST_UNCHECKED, 0);
      break;
    case ControlKind::TextField:
      break;
  }
}

void Win32Window::AddListItem(int control, int32_t position, const Text& text) {
  HWND handle = ControlHandle(control);
  if (handle == nullptr || KindOf(control) != ControlKind::DropDownList) return;
  EventQueue::Suspension quiet(events_);
  // CB_INSERTSTRING puts the item exactly at position, without sorting; -1 appends it.
  SendMessageW(handle, CB_INSERTSTRING, static_cast<WPARAM>(position),
               reinterpret_cast<LPARAM>(WideOf(text)));
}

void Win32Window::SetStayOnTop(bool on) {
  if (window_ == nullptr) return;
  SetWindowPos(window_, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void Win32Window::SetBusy(bool busy) {
  // A repeated SetBusy(true) would otherwise save the wait cursor as the one to go back to.
  if (busy == busy_) return;
  busy_ = busy;
  if (busy) {
    cursorBeforeBusy_ = SetCursor(resources_.busyCursor);
  } else {
    SetCursor(cursorBeforeBusy_);
  }
}

EventKind Win32Window::WaitEvent() {
  // DroppedFiles reads the current event's data, so it has to be called before the next wait.
  events_.ReleaseCurrent();
  // Queued events go first; GetMessageW could block while they wait.
  if (!events_.empty()) return events_.TakeNext();

  MSG message{};
  GetMessageW(&message, nullptr, 0, 0);
  HWND active = GetActiveWindow();
  if (active != nullptr &&
      (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_MENU) < 0)) {
    ShowFocusCues(active);
  }
  // Only the main window's Tab is taken here, not that of another active window.
  // TranslateAcceleratorW returns after Handle has moved the focus, so the cues show at the new
  // place.
  if (active != nullptr && active == window_ &&
      TranslateAcceleratorW(window_, accelerators_, &message)) {
    ShowFocusCues(window_);
    return EventKind::None;
  }
  TranslateMessage(&message);
  DispatchMessageW(&message);
  return EventKind::None;
}

int Win32Window::EventControl() const { return events_.LastControl(); }

Text Win32Window::DroppedFiles() { return DroppedFilesOf(events_.CurrentData()); }

bool Win32Window::EscapePressed() {
  // The high bit means down now, the low bit pressed since the last query. A key still held at a
  // second query reads 0x8000 and does not count.
  return static_cast<uint16_t>(GetAsyncKeyState(VK_ESCAPE)) == 0x8001;
}

void Win32Window::ShowError(const Text& message) { ShowErrorBox(message); }

// The qualifier picks the free function; without it the member would call itself.
void Win32Window::MoveFocus(FocusDirection direction) { vx::MoveFocus(direction); }

void Win32Window::Destroy() {
  toolTips_.Destroy();
  // window_ stays set until this returns, since Handle still needs it for the messages of
  // destruction. The class can be unregistered only once its window is gone.
  if (window_ != nullptr) DestroyWindow(window_);
  window_ = nullptr;
  controls_.clear();
  kinds_.clear();
  rememberedFocus_ = nullptr;
  if (classRegistered_) UnregisterClassW(kMainWindowClass, resources_.instance);
  classRegistered_ = false;
  if (accelerators_ != nullptr) DestroyAcceleratorTable(accelerators_);
  accelerators_ = nullptr;
  // Cleared last, because destroying the windows may still push events.
  events_.Clear();
}

LRESULT CALLBACK Win32Window::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
  }
  auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Messages that come before WM_NCCREATE, and those after the window left its object.
  if (self == nullptr || (self->window_ != nullptr && self->window_ != window)) {
    return DefWindowProcW(window, message, wParam, lParam);
  }
  // Taken over at WM_NCCREATE, so that Handle has a window to work with before CreateWindowExW
  // returns.
  if (self->window_ == nullptr) self->window_ = window;
  return self->Handle(message, wParam, lParam);
}

LRESULT Win32Window::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // A high word of 1 with no control handle marks an accelerator.
      if (lParam == 0 && HIWORD(wParam) == 1) {
        if (LOWORD(wParam) == kFocusForwardCommand) MoveFocus(FocusDirection::Forward);
        if (LOWORD(wParam) == kFocusBackwardCommand) MoveFocus(FocusDirection::Backward);
        return 0;
      }
      if (lParam != 0) {
        OnCommand(wParam, lParam);
        return 0;
      }
      break;
    case WM_CLOSE:
      // The window stays open; the loop decides what closing means.
      events_.Push({EventKind::Close, -1, nullptr});
      // DefWindowProcW would destroy the window on WM_CLOSE.
      return 0;
    case WM_ACTIVATE:
      OnActivate(wParam);
      return 0;
    case WM_NCDESTROY:
      // Cuts the link to the object, so that any later message goes straight to DefWindowProcW.
      SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
      break;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

void Win32Window::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int control = LOWORD(wParam);
  // Drops notifications whose sender is not the control recorded under that number.
  if (ControlHandle(control) != reinterpret_cast<HWND>(lParam)) return;
  // A list reports only a new selection; boxes and text fields report everything they send,
  // text fields also gaining and losing the focus.
  if (KindOf(control) == ControlKind::DropDownList && HIWORD(wParam) != CBN_SELCHANGE) return;
  events_.Push({EventKind::Control, control, nullptr});
}

void Win32Window::OnActivate(WPARAM wParam) {
  // The high word tells whether the window is minimized, so only the low word is compared.
  if (LOWORD(wParam) == WA_INACTIVE) {
    rememberedFocus_ = GetFocus();
    HideFocusCues(window_);
    return;
  }
  // Nothing is remembered at the first activation: the window itself takes the keys then, so
  // that Tab reaches the accelerators.
  SetFocus(rememberedFocus_ != nullptr && IsWindow(rememberedFocus_) ? rememberedFocus_ : window_);
}

}  // namespace vx
