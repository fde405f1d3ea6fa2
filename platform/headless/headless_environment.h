// An Environment whose current folder and command line are whatever was set.
#pragma once

#include <utility>

#include "core/text.h"
#include "platform/environment.h"

namespace vx {

class HeadlessEnvironment final : public Environment {
 public:
  // Starts with the folder and the line given; both can be changed later.
  explicit HeadlessEnvironment(Text currentFolder = Text(), Text commandLine = u"voxtrel.exe")
      : currentFolder_(std::move(currentFolder)), commandLine_(std::move(commandLine)) {}

  // The folder as set, unchanged (it should end in a separator, as a platform's does).
  Text CurrentFolder() override { return currentFolder_; }
  Text CommandLine() override { return commandLine_; }

  void SetCurrentFolder(Text folder) { currentFolder_ = std::move(folder); }
  void SetCommandLine(Text line) { commandLine_ = std::move(line); }

 private:
  Text currentFolder_;
  Text commandLine_;
};

}  // namespace vx
