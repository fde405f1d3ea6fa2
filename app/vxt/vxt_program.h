// The whole vxt run: the command line, the options, every conversion and the exit code.
#pragma once

#include <span>

#include "app/vxt/vxt_convert.h"
#include "core/text.h"

namespace vx {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFileFailed = 1;  // some input failed; the others were converted
inline constexpr int kExitUsage = 2;       // the command line is unusable; nothing was touched

// The text that --help prints.
Text VxtHelpText();

// Runs vxt over the arguments after the program's name and returns the exit code. --help and
// --version print to standard output; failures are reported on standard error, one line each.
// The options come from the flags, then the settings file (read only), then the controls'
// initial values; every input is converted, also after one failed.
int RunVxt(std::span<const Text> arguments, VxtSystem& system);

}  // namespace vx
