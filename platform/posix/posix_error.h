// The errno values of POSIX calls as file errors.
#pragma once

#include "platform/file_error.h"

namespace vx {

// The error that errno number stands for: its kind, and the system's own words (strerror).
FileError PosixError(int number);

}  // namespace vx
