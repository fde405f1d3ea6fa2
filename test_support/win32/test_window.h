// Test support: MainWindow opened with its controls and their tooltips as start-up makes
// them, and a recorder of the arguments each window was created with.
#pragma once

#include <windows.h>
// <windows.h> comes first: the other Windows headers rely on it.
#include <commctrl.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/control_windows.h"
#include "platform/win32/win32_window.h"
#include "ui/controls.h"

namespace vx {

// What CreateWindowExW was asked for, as a CBT hook sees it before the window procedure does.
struct CreationRecord {
  HWND window;
  std::wstring windowClass;  // empty for an atom
  std::wstring title;
  DWORD style;
  DWORD extendedStyle;
  int x, y, width, height;
  HWND parent;
  INT_PTR menuOrId;
  bool parentVisible;  // whether the parent was visible at that moment
};

// Records every window the calling thread creates while it lives.
class CreationRecorder {
 public:
  CreationRecorder() {
    current_ = this;
    hook_ = SetWindowsHookExW(WH_CBT, &CreationRecorder::Hook, nullptr, GetCurrentThreadId());
  }
  ~CreationRecorder() {
    UnhookWindowsHookEx(hook_);
    current_ = nullptr;
  }
  CreationRecorder(const CreationRecorder&) = delete;
  CreationRecorder& operator=(const CreationRecorder&) = delete;

  const std::vector<CreationRecord>& records() const { return records_; }
  // The record of window; null when it was not created under this recorder.
  const CreationRecord* Of(HWND window) const {
    for (const CreationRecord& record : records_) {
      if (record.window == window) return &record;
    }
    return nullptr;
  }

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && current_ != nullptr) {
      const CREATESTRUCTW& cs = *reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs;
      CreationRecord record{reinterpret_cast<HWND>(wParam),
                            HIWORD(reinterpret_cast<ULONG_PTR>(cs.lpszClass)) != 0
                                ? std::wstring(cs.lpszClass)
                                : std::wstring(),
                            cs.lpszName != nullptr ? std::wstring(cs.lpszName) : std::wstring(),
                            static_cast<DWORD>(cs.style),
                            cs.dwExStyle,
                            cs.x,
                            cs.y,
                            cs.cx,
                            cs.cy,
                            cs.hwndParent,
                            reinterpret_cast<INT_PTR>(cs.hMenu),
                            cs.hwndParent != nullptr && IsWindowVisible(cs.hwndParent) != FALSE};
      current_->records_.push_back(record);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }

  static inline CreationRecorder* current_ = nullptr;
  HHOOK hook_;
  std::vector<CreationRecord> records_;
};

// The resources start-up loads, for this executable.
inline WindowResources TestResources() {
  WindowResources resources = LoadWindowResources(GetModuleHandleW(nullptr));
  LoadControlResources(resources);
  InitCommonControlClasses();
  return resources;
}

// Opens a window and creates the controls in table order, each with its tooltip.
inline std::unique_ptr<Win32Window> OpenWindowWithControls() {
  auto window = std::make_unique<Win32Window>(TestResources());
  if (!window->Open(kMainWindowFrame)) return nullptr;
  for (const ControlRow& row : ControlTable()) {
    window->CreateControl(row);
    window->SetToolTip(row.number, row.toolTip);
  }
  return window;
}

// Dispatches every message already waiting for the thread.
inline void PumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// Dispatches messages for a while, so that the display's answers to focus and activation changes
// (which arrive later) have been taken before a test looks at the outcome.
inline void Settle() {
  for (int i = 0; i < 10; ++i) {
    PumpMessages();
    Sleep(20);
  }
  PumpMessages();
}

// What WaitEvent took: the kind and, for a Control event, its control (-1 otherwise).
struct TakenEvent {
  EventKind kind;
  int control;
  bool operator==(const TakenEvent&) const = default;
};

// The events that WaitEvent hands out until it has dispatched a marker message posted now: the
// events queued so far and those raised by the messages already waiting.
inline std::vector<TakenEvent> DrainEvents(Win32Window& window) {
  constexpr UINT kMarker = WM_APP + 0x7E;
  PostMessageW(window.handle(), kMarker, 0, 0);
  std::vector<TakenEvent> events;
  for (int guard = 0; guard < 10000; ++guard) {
    MSG peeked;
    const bool markerNext =
        PeekMessageW(&peeked, nullptr, 0, 0, PM_NOREMOVE) != FALSE && peeked.message == kMarker;
    const EventKind kind = window.WaitEvent();
    if (kind != EventKind::None) {
      events.push_back({kind, kind == EventKind::Control ? window.EventControl() : -1});
    } else if (markerNext) {
      break;
    }
  }
  return events;
}

// Sets the thread's view of the modifier keys, as if they were held down, while it lives.
class HeldKeys {
 public:
  explicit HeldKeys(std::initializer_list<int> keys) {
    GetKeyboardState(saved_);
    BYTE state[256];
    GetKeyboardState(state);
    for (int key : keys) state[key] |= 0x80;
    SetKeyboardState(state);
  }
  ~HeldKeys() { SetKeyboardState(saved_); }
  HeldKeys(const HeldKeys&) = delete;
  HeldKeys& operator=(const HeldKeys&) = delete;

 private:
  BYTE saved_[256];
};

// Keeps a window's focus-cue state as Windows does (Wine answers WM_QUERYUISTATE with 0 whatever
// was set) and counts the updates that the window is sent, while it lives.
class UiStateKeeper {
 public:
  explicit UiStateKeeper(HWND window) : window_(window) {
    SetWindowSubclass(window_, &UiStateKeeper::Procedure, kId, reinterpret_cast<DWORD_PTR>(this));
  }
  ~UiStateKeeper() { RemoveWindowSubclass(window_, &UiStateKeeper::Procedure, kId); }
  UiStateKeeper(const UiStateKeeper&) = delete;
  UiStateKeeper& operator=(const UiStateKeeper&) = delete;

  static constexpr WORD kBoth = UISF_HIDEFOCUS | UISF_HIDEACCEL;
  WORD hidden() const { return hidden_; }
  void SetHidden(WORD flags) { hidden_ = flags; }
  int updates() const { return updates_; }

 private:
  static constexpr UINT_PTR kId = 0x55495354;
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                    UINT_PTR, DWORD_PTR self) {
    auto& keeper = *reinterpret_cast<UiStateKeeper*>(self);
    if (message == WM_QUERYUISTATE) return keeper.hidden_;
    if (message == WM_UPDATEUISTATE) {
      ++keeper.updates_;
      if (LOWORD(wParam) == UIS_SET) keeper.hidden_ |= HIWORD(wParam);
      if (LOWORD(wParam) == UIS_CLEAR) keeper.hidden_ &= static_cast<WORD>(~HIWORD(wParam));
    }
    return DefSubclassProc(window, message, wParam, lParam);
  }

  HWND window_;
  WORD hidden_ = 0;
  int updates_ = 0;
};

// Posts a key press to a window as the system does, without changing the key state.
inline void PostKeyDown(HWND window, int key) {
  PostMessageW(window, WM_KEYDOWN, static_cast<WPARAM>(key), 1);
}

}  // namespace vx
