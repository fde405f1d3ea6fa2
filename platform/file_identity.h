// Which file a name or an open stream stands for, so that two names of one file (links, "./a"
// and "a", /dev/stdout and the file it was sent to) can be told apart from two files.
#pragma once

#include <cstdint>

namespace vx {

struct FileIdentity {
  uint64_t volume = 0;  // the device (POSIX) or the volume's serial number (Windows)
  uint64_t file = 0;    // the inode number, or the file index within the volume

  bool operator==(const FileIdentity&) const = default;
};

}  // namespace vx
