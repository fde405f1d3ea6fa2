// The error codes of Win32 calls as file errors.
#pragma once

#include <windows.h>

#include "platform/file_error.h"

namespace vx {

// The error that a GetLastError code stands for. The kinds that POSIX systems also know are
// worded as they word them ("No such file or directory"), so that a message reads the same on
// every platform; any other code keeps the system's own words (FormatMessageW).
FileError Win32Error(DWORD code);

}  // namespace vx
