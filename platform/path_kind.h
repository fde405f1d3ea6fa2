// What a path names, for a program that must not replace a device or a pipe by a file.
#pragma once

#include "core/text.h"

namespace vx {

enum class PathKind {
  Missing,      // nothing there, or it cannot be examined
  RegularFile,  // a file (also through a symbolic link)
  Folder,
  Other,  // a device, a pipe, a socket, an open stream: written in place, never replaced
};

// What path names now, following symbolic links.
PathKind KindOfPath(const Text& path);

}  // namespace vx
