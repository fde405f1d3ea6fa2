// Temporary files that must not outlive an interrupted console program: when Ctrl-C, Ctrl-Break
// or the closing of the console ends the process, the files registered here are removed first;
// the process then ends with STATUS_CONTROL_C_EXIT, as Windows ends it.
#pragma once

#include "core/text.h"

namespace vx {

// Registers path for removal on those events; the first call installs the console handler. The
// file must have been opened with FILE_SHARE_DELETE, so that it can be removed while open. A
// few files can be registered at a time; beyond that, false and the file is not covered.
bool RemoveOnInterrupt(const Text& path);

// Forgets path (it was moved or removed); a path not registered is ignored.
void ForgetOnInterrupt(const Text& path);

}  // namespace vx
