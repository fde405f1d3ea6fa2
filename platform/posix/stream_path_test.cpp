/*
 * Checks StreamNameOf with real names under /dev and /proc and with links made in a scratch
 * folder. The expected descriptor numbers are those in the names themselves or the standard 1 and
 * 2 for output and error.
 */
#include "platform/posix/stream_path.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "test_support/scratch_folder.h"

namespace vx {
namespace {

TEST(StreamNameOfTest, FindsTheDescriptorBehindStreamNamesAndLinksToThem) {
  const ScratchFolder scratch("vx-stream-");
  const std::string folder = scratch.path().string();
  const std::string file = folder + "/plain.txt";
  std::ofstream(file) << "x";
  std::filesystem::create_symlink("/dev/stderr", folder + "/err-link");
  std::filesystem::create_symlink("plain.txt", folder + "/file-link");
  const std::string self = std::to_string(getpid());
  // The thread's folder under /proc/PID/task is named by the kernel's thread id, which gettid
  // gives.
  const std::string thread = std::to_string(syscall(SYS_gettid));

  // /proc/self/fdinfo/1 also ends in a number, but its folder is not an fd folder, so it must give
  // nothing.
  const struct {
    std::string path;
    std::optional<int> descriptor;  // of this process
  } cases[] = {
      {"/dev/stdout", 1},
      {"/dev/stderr", 2},
      {"/dev/fd/0", 0},
      {"/proc/self/fd/1", 1},
      {"/proc/" + self + "/fd/2", 2},
      {"/proc/thread-self/fd/1", 1},
      {"/proc/" + self + "/task/" + thread + "/fd/0", 0},
      {folder + "/err-link", 2},
      {file, std::nullopt},
      {folder + "/file-link", std::nullopt},
      {"/dev/null", std::nullopt},
      {"/proc/self/fdinfo/1", std::nullopt},
      {folder + "/missing", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const std::optional<StreamName> name = StreamNameOf(c.path);
    ASSERT_EQ(name.has_value(), c.descriptor.has_value());
    if (!name) continue;
    EXPECT_TRUE(name->ownProcess);
    EXPECT_EQ(name->descriptor, *c.descriptor);
  }
  // Another process's stream is one too, but not this process's own.
  const std::optional<StreamName> other = StreamNameOf("/proc/1/fd/0");
  // A process without the needed rights may be denied the folder of process 1, so getting no name
  // is accepted.
  if (other) {
    EXPECT_FALSE(other->ownProcess);
  }
  // remove_all deletes links without following them, so /dev/stderr stays untouched.
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace vx
