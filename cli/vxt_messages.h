// The lines vxt writes on standard error: one line each, with the reason a file failed as the
// system words it, in the form compilers and coreutils use ("vxt: cannot read: a.bin: No such
// file or directory").
#pragma once

#include "core/text.h"
#include "platform/file_error.h"

namespace vx {

// A file name as a message shows it: WithControlsEscaped (control characters become C escapes
// such as "\n", "\x1B", "\u0085", so that a message always stays one line).
Text ShownName(TextView name);

// The name messages give an input: "standard input" for "-", else the name itself.
Text InputName(const Text& input);

// "vxt: " + what + ": " + the shown name + ": " + the error's reason (without the last part
// when the reason is empty), for example FailureLine(u"cannot write", u"a.inc", error).
Text FailureLine(TextView what, TextView name, const FileError& error);

// The line that reports message on standard error: "vxt: " and the message, its CR LF turned
// into a blank (the desktop program's messages break their lines there).
Text ConsoleMessage(const Text& message);

}  // namespace vx
