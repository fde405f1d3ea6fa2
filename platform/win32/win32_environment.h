// The process's current directory and command line through kernel32.
#pragma once

#include "platform/environment.h"

namespace vx {

class Win32Environment final : public Environment {
 public:
  // GetCurrentDirectoryW into a buffer of MAX_PATH (260) units, with a backslash appended unless
  // it ends in one ("C:\work" gives "C:\work\", "C:\" stays). The empty text when the call fails
  // or the directory does not fit (the call then reports the size it would need): a name built
  // on the empty folder is relative and so still lands in the current directory.
  Text CurrentFolder() override;
  // GetCommandLineW, unchanged.
  Text CommandLine() override;
};

}  // namespace vx
