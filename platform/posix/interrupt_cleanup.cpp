#include "platform/posix/interrupt_cleanup.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>

namespace vx {
namespace {

// The signals that may be sent to the process and whose default action ends it. Faults that the
// process raises itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS) are left to their
// default action, and to the sanitizers' reports.
constexpr int kFixedSignals[] = {
    SIGINT,    SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1,   SIGUSR2, SIGALRM,
    SIGPIPE,   SIGABRT, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// The terminating signals, the real-time ones included (their default action ends the process
// too): every one of them is held while the cleanup runs.
sigset_t TerminatingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int number : kFixedSignals) sigaddset(&set, number);
#ifdef SIGRTMIN
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) sigaddset(&set, number);
#endif
  return set;
}

// The registered paths, each a copy that the handler may read at any moment: a slot is emptied
// before its copy is freed. A signal handler may touch only lock-free atomics and the few
// async-signal-safe calls (unlink, sigaction, raise, sigprocmask).
std::array<std::atomic<char*>, 8> slots;
static_assert(std::atomic<char*>::is_always_lock_free);

// Runs with every terminating signal held (the action's mask), so that a second signal, the same
// or another (a repeated Ctrl-C, timeout's second TERM), waits until the files are gone. Then the
// process ends by the first signal, as it would have without the handler.
void OnSignal(int number) {
  for (std::atomic<char*>& slot : slots) {
    const char* path = slot.load();
    if (path != nullptr) ::unlink(path);
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(number, &fallback, nullptr);
  // Pending while it is held; delivered, with its default action, once it is let through.
  ::raise(number);
  sigset_t first;
  sigemptyset(&first);
  sigaddset(&first, number);
  ::sigprocmask(SIG_UNBLOCK, &first, nullptr);
}

void InstallHandlers() {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) return;
  const sigset_t terminating = TerminatingSignals();
  for (int number = 1; number < NSIG; ++number) {
    if (sigismember(&terminating, number) != 1) continue;
    struct sigaction previous {};
    if (::sigaction(number, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    action.sa_mask = terminating;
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
  const sigset_t held = TerminatingSignals();
  ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

InterruptsHeld::~InterruptsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace vx
