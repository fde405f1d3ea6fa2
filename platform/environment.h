// The process's surroundings: its current directory and its command line.
#pragma once

#include "core/text.h"

namespace vx {

class Environment {
 public:
  virtual ~Environment() = default;
  // The current directory ending in the platform's folder separator (a root is left as it
  // is); the empty text when it cannot be had.
  virtual Text CurrentFolder() = 0;
  // The whole command line as the process was started, the program's own name included.
  virtual Text CommandLine() = 0;
};

}  // namespace vx
