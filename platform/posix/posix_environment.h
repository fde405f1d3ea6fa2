// The process's surroundings on POSIX: getcwd(3) and the arguments that main received.
#pragma once

#include <string>
#include <vector>

#include "core/text.h"
#include "platform/environment.h"

namespace vx {

class PosixEnvironment final : public Environment {
 public:
  // The arguments as main received them, the program's name first; UTF-8.
  explicit PosixEnvironment(std::vector<std::string> arguments);
  PosixEnvironment(int argc, const char* const* argv);

  // The current directory ending in "/" (the root "/" as it is); the empty text when getcwd
  // fails, for example when the directory was removed.
  Text CurrentFolder() override;
  // The arguments joined by single blanks; an argument that holds a blank, or is empty, stands
  // in double quotes, so that cutting the line at blanks outside double quotes gives the
  // arguments back. A double quote inside an argument cannot be told apart and is passed as
  // it is.
  Text CommandLine() override;

 private:
  std::vector<std::string> arguments_;
};

}  // namespace vx
