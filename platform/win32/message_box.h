// The error box: a modal MessageBoxW titled "Error" in front of the program's windows, which are
// locked while it is open.
#pragma once

#include <windows.h>

#include <vector>

#include "core/text.h"

namespace vx {

// The visible top-level windows of the calling thread, locked for a modal box: each one that is
// enabled and not the foreground window is disabled, and each topmost one made non-topmost, so
// that the box stands in front of them and they take no input. Unlock undoes exactly that.
class ThreadWindowLock {
 public:
  ThreadWindowLock() = default;
  ~ThreadWindowLock() { Unlock(); }
  ThreadWindowLock(const ThreadWindowLock&) = delete;
  ThreadWindowLock& operator=(const ThreadWindowLock&) = delete;

  void Lock();
  // Enables again what Lock disabled and makes topmost again what was topmost; then forgets them.
  void Unlock();

 private:
  struct LockedWindow {
    HWND window;
    bool wasTopmost;
    bool disabled;
  };
  static BOOL CALLBACK Remember(HWND window, LPARAM lock);
  std::vector<LockedWindow> windows_;
};

// The window that should own a box: the foreground window when it belongs to this process,
// otherwise none.
HWND ProcessForegroundWindow();

// Shows message in a box titled "Error" with one OK button, owned by ProcessForegroundWindow,
// while the thread's windows are locked; returns when the user has closed it.
void ShowErrorBox(const Text& message);

}  // namespace vx
