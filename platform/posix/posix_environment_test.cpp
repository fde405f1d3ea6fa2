/*
 * Checks CommandLine on fixed argument lists and CurrentFolder against the real working directory,
 * which WorkingDirectory moves for a block and then puts back, since the whole process shares it.
 */
#include "platform/posix/posix_environment.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/utf8.h"
#include "test_support/scratch_folder.h"

namespace vx {
namespace {

TEST(PosixEnvironmentTest, CommandLineQuotesArgumentsWithBlanksAndEmptyOnes) {
  const char* argv[] = {"/usr/bin/vx tool", "data.bin", "", "my file.bin", "caf\xC3\xA9"};
  PosixEnvironment environment(5, argv);
  EXPECT_EQ(environment.CommandLine(),
            u"\"/usr/bin/vx tool\" data.bin \"\" \"my file.bin\" caf\u00E9");
  EXPECT_EQ(PosixEnvironment(std::vector<std::string>{"vxt"}).CommandLine(), u"vxt");
  EXPECT_EQ(PosixEnvironment(std::vector<std::string>{}).CommandLine(), u"");
}

// Changes the working directory for one test and restores it.
class WorkingDirectory {
 public:
  // The old folder is read in the initializer, before the body moves away from it.
  explicit WorkingDirectory(const std::filesystem::path& path)
      : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  ~WorkingDirectory() { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path previous_;
};

TEST(PosixEnvironmentTest, CurrentFolderEndsInASlash) {
  PosixEnvironment environment(std::vector<std::string>{"vxt"});
  {
    WorkingDirectory root("/");
    EXPECT_EQ(environment.CurrentFolder(), u"/");
  }
  const ScratchFolder scratch("vx-env-");
  // getcwd returns a path free of symbolic links, so the expected one is resolved as well.
  const std::filesystem::path folder = std::filesystem::canonical(scratch.path());
  {
    WorkingDirectory inside(folder);
    EXPECT_EQ(environment.CurrentFolder(), TextFromUtf8(folder.string() + "/"));
    // With its folder removed, getcwd fails with ENOENT rather than ERANGE, so CurrentFolder gives
    // up instead of growing its buffer.
    std::filesystem::remove(folder);
    EXPECT_EQ(environment.CurrentFolder(), u"") << "the directory is gone";
  }
}

}  // namespace
}  // namespace vx
