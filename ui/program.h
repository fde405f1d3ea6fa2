// The program's whole flow: start-up, the command-line conversion or the event loop, the
// settings save of an interactive run, and shutdown.
#pragma once

#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/window.h"

namespace vx {

// Runs the program from start-up to shutdown over the given window, files and environment
// ("vxt.ini" is looked up relative to the current directory through files). Returns the exit
// code, which is 0 on every path.
int RunProgram(Window& window, FileSystem& files, Environment& environment);

}  // namespace vx
