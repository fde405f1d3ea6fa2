/*
 * Reports the process's surroundings as texts: the arguments are copied at construction and joined
 * on request, while the working directory is asked of the system on each call, so a later chdir
 * shows.
 */
#include "platform/posix/posix_environment.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

#include "core/utf8.h"

namespace vx {

PosixEnvironment::PosixEnvironment(std::vector<std::string> arguments)
    : arguments_(std::move(arguments)) {}

PosixEnvironment::PosixEnvironment(int argc, const char* const* argv) {
  for (int i = 0; i < argc; ++i) arguments_.emplace_back(argv[i]);
}

Text PosixEnvironment::CurrentFolder() {
  std::string buffer(256, '\0');
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    // ERANGE means only that the buffer is too small: 256 bytes, then 512, 1024.
    if (errno != ERANGE) return Text();
    buffer.resize(buffer.size() * 2);
  }
  // Drops the zeros after the path first; otherwise back() would see a zero and the slash would
  // land behind it.
  buffer.resize(buffer.find('\0'));
  if (buffer.empty() || buffer.back() != '/') buffer.push_back('/');
  return TextFromUtf8Escaped(buffer);
}

Text PosixEnvironment::CommandLine() {
  std::string line;
  for (const std::string& argument : arguments_) {
    if (!line.empty()) line.push_back(' ');
    const bool quoted = argument.empty() || argument.find(' ') != std::string::npos;
    if (quoted) line.push_back('"');
    line += argument;
    if (quoted) line.push_back('"');
  }
  return TextFromUtf8Escaped(line);
}

}  // namespace vx
