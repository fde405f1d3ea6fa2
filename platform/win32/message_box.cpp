/*
 * Locks the calling thread's windows around a modal error box and puts them back afterwards. Lock
 * enumerates the top-level windows through Remember, which records what each one needs restored,
 * and Unlock works from those records. ShowErrorBox picks the owner before locking and holds the
 * lock until MessageBoxW returns.
 */
#include "platform/win32/message_box.h"

#include "platform/win32/win32_text.h"

namespace vx {

BOOL CALLBACK ThreadWindowLock::Remember(HWND window, LPARAM lock) {
  auto& self = *reinterpret_cast<ThreadWindowLock*>(lock);
  if (GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId()) return TRUE;
  if (!IsWindowVisible(window)) return TRUE;
  LockedWindow locked{window, (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0, false};
  // The foreground window is skipped because MessageBoxW disables its owner itself. A window found
  // disabled keeps disabled false, so Unlock does not enable it.
  if (window != GetForegroundWindow() && IsWindowEnabled(window)) {
    EnableWindow(window, FALSE);
    locked.disabled = true;
  }
  self.windows_.push_back(locked);
  return TRUE;
}

void ThreadWindowLock::Lock() {
  EnumWindows(&ThreadWindowLock::Remember, reinterpret_cast<LPARAM>(this));
  for (const LockedWindow& locked : windows_) {
    if (locked.wasTopmost) {
      SetWindowPos(locked.window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    }
  }
}

void ThreadWindowLock::Unlock() {
  for (const LockedWindow& locked : windows_) {
    if (locked.disabled) EnableWindow(locked.window, TRUE);
    if (locked.wasTopmost) {
      SetWindowPos(locked.window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    }
  }
  // With no records left, the destructor's Unlock does nothing.
  windows_.clear();
}

HWND ProcessForegroundWindow() {
  HWND foreground = GetForegroundWindow();
  if (foreground == nullptr) return nullptr;
  DWORD process = 0;
  GetWindowThreadProcessId(foreground, &process);
  return process == GetCurrentProcessId() ? foreground : nullptr;
}

void ShowErrorBox(const Text& message) {
  HWND owner = ProcessForegroundWindow();
  ThreadWindowLock lock;
  lock.Lock();
  MessageBoxW(owner, WideOf(message), L"Error", MB_OK);
  lock.Unlock();
}

}  // namespace vx
