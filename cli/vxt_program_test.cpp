/*
 * Runs the whole program twice against in-memory files, without and with --fsync, and compares the
 * recorded flush calls while the converted result stays the same.
 */
#include "cli/vxt_program.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/headless/headless_environment.h"
#include "test_support/memory_file_system.h"
#include "test_support/vxt_test_console.h"

namespace vx {
namespace {

TEST(RunVxtTest, FsyncPutsEveryFileWrittenAndItsFolderEntryOnTheDisk) {
  for (const bool fsync : {false, true}) {
    SCOPED_TRACE(fsync);
    MemoryFileSystem files;
    HeadlessEnvironment environment{u"/work/"};
    TestConsole console;
    VxtSystem system{files, environment, console};
    files.SetFile(u"/d/in.bin", "abc");
    std::vector<Text> arguments{u"--no-settings", u"--depfile", u"/d/in.d", u"/d/in.bin"};
    // The flag goes in front so that --depfile keeps its path right behind it.
    if (fsync) arguments.insert(arguments.begin(), u"--fsync");
    ASSERT_EQ(RunVxt(arguments, system), kExitSuccess);
    EXPECT_EQ(files.Content(u"/d/in.d"), "/d/in.inc: /d/in.bin\n");
    // Two files are written, in.inc and in.d, so two flushes are due.
    EXPECT_EQ(files.CallsOf(FileCallKind::Flush).size(), fsync ? 2u : 0u);
    std::vector<Text> folderFlushes;
    for (const FileCall& call : files.CallsOf(FileCallKind::FlushFolder)) {
      folderFlushes.push_back(call.path);
    }
    // The order counts too: the output's folder entry is flushed before the dependency file's.
    EXPECT_EQ(folderFlushes,
              fsync ? (std::vector<Text>{u"/d/in.inc", u"/d/in.d"}) : std::vector<Text>{});
  }
}

}  // namespace
}  // namespace vx
