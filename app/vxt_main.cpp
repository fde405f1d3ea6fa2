// vxt: the console converter. Everything but picking the native platform lives in vx_cli (cli/).
#include <vector>

#include "cli/vxt_program.h"
#include "platform/console.h"

#if defined(_WIN32)
#include "platform/win32/win32_environment.h"
#include "platform/win32/win32_file_system.h"
using NativeFileSystem = vx::Win32FileSystem;
// The environment of the process reads its own command line.
static vx::Win32Environment NativeEnvironment(int, char**) { return {}; }
#else
#include "platform/posix/posix_environment.h"
#include "platform/posix/posix_file_system.h"
using NativeFileSystem = vx::PosixFileSystem;
static vx::PosixEnvironment NativeEnvironment(int argc, char** argv) { return {argc, argv}; }
#endif

int main(int argc, char** argv) {
  const std::unique_ptr<vx::Console> console = vx::OpenProcessConsole(argc, argv);
  NativeFileSystem files;
  auto environment = NativeEnvironment(argc, argv);
  vx::VxtSystem system{files, environment, *console};
  const std::vector<vx::Text> arguments = console->Arguments();
  return vx::RunVxt(arguments, system);
}
