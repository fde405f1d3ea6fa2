#include "platform/posix/interrupt_cleanup.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>

namespace vx {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The registered paths, each a copy that the handler may read at any moment: a slot is emptied
// before its copy is freed. A signal handler may touch only lock-free atomics and the few
// async-signal-safe calls (unlink, raise).
std::array<std::atomic<char*>, 8> slots;
static_assert(std::atomic<char*>::is_always_lock_free);

void OnSignal(int number) {
  for (std::atomic<char*>& slot : slots) {
    const char* path = slot.load();
    if (path != nullptr) ::unlink(path);
  }
  // The handler was reset to the default on entry (SA_RESETHAND) and the signal is not blocked
  // (SA_NODEFER), so this ends the process as the signal would have.
  ::raise(number);
}

void InstallHandlers() {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) return;
  for (const int number : kSignals) {
    struct sigaction previous {};
    if (::sigaction(number, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    ::sigaction(number, &action, nullptr);
  }
}

}  // namespace

bool RemoveOnInterrupt(const std::string& path) {
  InstallHandlers();
  for (std::atomic<char*>& slot : slots) {
    if (slot.load() != nullptr) continue;
    char* copy = new char[path.size() + 1];
    std::memcpy(copy, path.c_str(), path.size() + 1);
    char* empty = nullptr;
    if (slot.compare_exchange_strong(empty, copy)) return true;
    delete[] copy;
  }
  return false;
}

void ForgetOnInterrupt(const std::string& path) {
  for (std::atomic<char*>& slot : slots) {
    char* registered = slot.load();
    if (registered == nullptr || path != registered) continue;
    if (slot.compare_exchange_strong(registered, nullptr)) delete[] registered;
  }
}

InterruptsHeld::InterruptsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (const int number : kSignals) sigaddset(&held, number);
  ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

InterruptsHeld::~InterruptsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace vx
