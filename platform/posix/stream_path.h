// Names of open streams: /dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N and the links that
// lead to them. Such a name stands for a stream that someone opened (a log appended to with >>,
// a terminal), not for a file to be replaced.
#pragma once

#include <optional>
#include <string>

namespace vx {

struct StreamName {
  bool ownProcess = false;  // a descriptor of this process (self, or its own process id)
  int descriptor = -1;
};

// The descriptor that path leads to through /proc/PID/fd (to which /dev/fd, /dev/stdout and
// /dev/stderr link on Linux), following symbolic links one at a time; nullopt for any other path.
std::optional<StreamName> StreamNameOf(const std::string& path);

}  // namespace vx
