// The whole vxt run: the command line, the options, every conversion and the exit code.
#pragma once

#include <span>

#include "cli/vxt_convert.h"
#include "core/text.h"

namespace vx {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFileFailed = 1;  // some input failed; the others were converted
inline constexpr int kExitUsage = 2;       // the command line is unusable; nothing was touched
// The reader of standard output (or of an output pipe) went away: the run ended there, quietly,
// with the status of a process ended by SIGPIPE, as the shell shows it.
inline constexpr int kExitOutputClosed = 128 + 13;

// The text that --help prints.
Text VxtHelpText();

// Runs vxt over the arguments after the program's name and returns the exit code. --help and
// --version print to standard output; failures are reported on standard error, one line each.
// Before anything is read or written, the outputs and the dependency file are checked
// (OutputCollision: none may be an input, another output or the settings file): a collision is
// a usage error, as is a decoded output that is the settings file. The options come from the flags,
// then the settings file (read only), then the controls' initial values; every input is converted,
// also after one failed, until an output's reader goes away.
int RunVxt(std::span<const Text> arguments, VxtSystem& system);

}  // namespace vx
