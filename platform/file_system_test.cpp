#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "testing/memory_file_system.h"

namespace vx {
namespace {

std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(ReplaceFileContentTest, ReplacesTheWholeFileAndLeavesNothingBehind) {
  MemoryFileSystem files;
  files.SetFile(u"C:\\d\\a.ini", "a much longer old content");
  EXPECT_TRUE(ReplaceFileContent(files, u"C:\\d\\a.ini", Bytes("new")));
  EXPECT_EQ(files.Content(u"C:\\d\\a.ini"), "new");
  EXPECT_TRUE(ReplaceFileContent(files, u"C:\\d\\b.ini", Bytes(""))) << "a missing file is made";
  EXPECT_EQ(files.Content(u"C:\\d\\b.ini"), "");
  EXPECT_EQ(files.FilePaths(), (std::vector<Text>{u"C:\\d\\a.ini", u"C:\\d\\b.ini"}));
  EXPECT_EQ(files.OpenHandleCount(), 0u);
}

TEST(ReplaceFileContentTest, EveryFailureKeepsTheOldBytesAndRemovesTheTemporaryFile) {
  const std::vector<std::pair<const char*, std::function<void(MemoryFileSystem&)>>> failures = {
      {"no temporary file", [](MemoryFileSystem& f) { f.FailCreateTemporary(); }},
      {"write stops half way",
       [](MemoryFileSystem& f) { f.FailWritesAfter(MemoryFileSystem::kAnyFile, 4); }},
      {"disk full at close", [](MemoryFileSystem& f) { f.FailClose(MemoryFileSystem::kAnyFile); }},
      {"replace fails", [](MemoryFileSystem& f) { f.FailReplace(); }},
      {"target held open elsewhere",
       [](MemoryFileSystem& f) { f.HoldElsewhere(u"C:\\d\\a.ini", FileAccess::Read, true, true); }},
  };
  for (const auto& [what, inject] : failures) {
    MemoryFileSystem files;
    files.SetFile(u"C:\\d\\a.ini", "old bytes");
    inject(files);
    EXPECT_FALSE(ReplaceFileContent(files, u"C:\\d\\a.ini", Bytes("new content"))) << what;
    EXPECT_EQ(files.Content(u"C:\\d\\a.ini"), "old bytes") << what;
    EXPECT_EQ(files.FilePaths(), std::vector<Text>{u"C:\\d\\a.ini"}) << what;
  }
}

}  // namespace
}  // namespace vx
