// Whether two files hold the same bytes: what lets a replacement leave an identical file alone.
#pragma once

#include "core/text.h"
#include "platform/file_system.h"

namespace vx {

// True when both files open for reading and hold exactly the same bytes. False when they
// differ, or when either cannot be opened or read to its end: then the caller replaces the
// file, which is always safe.
bool SameContent(FileSystem& files, const Text& a, const Text& b);

}  // namespace vx
