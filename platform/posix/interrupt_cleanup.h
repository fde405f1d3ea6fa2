// Temporary files that must not outlive an interrupted process: when a signal whose default
// action ends the process (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, the real-time
// ones...) ends it, the files registered here are removed first, with every other such signal
// held meanwhile, and the process then ends by the first signal, so that its parent sees the
// usual status (128 + the signal's number in a shell).
#pragma once

#include <signal.h>

#include <string>

namespace vx {

// Registers path (as open(2) takes it) for removal on those signals; the first call installs
// the handlers, except for a signal that the process was started ignoring. A few files can be
// registered at a time; beyond that, false and the file is not covered.
bool RemoveOnInterrupt(const std::string& path);

// Forgets path (it was renamed or removed); a path not registered is ignored.
void ForgetOnInterrupt(const std::string& path);

// Holds those signals back for the calling thread while it lives, so that a file
// can be created and registered with no signal in between; a signal that came meanwhile is
// delivered when the object goes.
class InterruptsHeld {
 public:
  InterruptsHeld();
  ~InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace vx
