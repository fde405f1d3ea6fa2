#include "platform/win32/interrupt_cleanup.h"

#include <windows.h>

#include <array>

#include "platform/win32/win32_text.h"

namespace vx {
namespace {

// The console handler runs in a thread of its own, so the table is guarded by a lock.
SRWLOCK lock = SRWLOCK_INIT;
std::array<Text, 8> slots;

class Guard {
 public:
  Guard() { AcquireSRWLockExclusive(&lock); }
  ~Guard() { ReleaseSRWLockExclusive(&lock); }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;
};

BOOL WINAPI OnConsoleEvent(DWORD) {
  {
    const Guard guard;
    for (Text& path : slots) {
      if (!path.empty()) DeleteFileW(WideOf(path));
      path.clear();
    }
  }
  // Ended as Windows' own handler ends a process, with the status a shell shows for Ctrl-C
  // (Wine's own handler would end it with 0).
  ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

}  // namespace

bool RemoveOnInterrupt(const Text& path) {
  static const bool installed = SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != 0;
  (void)installed;
  const Guard guard;
  for (Text& slot : slots) {
    if (!slot.empty()) continue;
    slot = path;
    return true;
  }
  return false;
}

void ForgetOnInterrupt(const Text& path) {
  const Guard guard;
  for (Text& slot : slots) {
    if (slot == path) slot.clear();
  }
}

}  // namespace vx
