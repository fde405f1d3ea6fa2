/*
 * Checks SettingsSnapshot over an in-memory file system: which opens are answered from the stored
 * bytes and which reach the files below. ReadAll turns a failed open or read into a marker text,
 * so that a comparison shows which step failed.
 */
#include "cli/settings_snapshot.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support/memory_file_system.h"

namespace vx {
namespace {

std::string ReadAll(FileSystem& files, const Text& path) {
  const FileHandle file = files.Open(path, kReadShared);
  if (!file) return "<cannot open>";
  return ReadFileContent(*file, 1024).value_or("<cannot read>");
}

TEST(SettingsSnapshotTest, TheSettingsFileReadsAsReadAtTheStartEveryTime) {
  MemoryFileSystem files;
  // The stored file differs from the snapshot's bytes on purpose: equal contents would not show
  // which of the two was read.
  files.SetFile(u"vxt.ini", "changed since");
  files.SetFile(u"in.bin", "input");
  SettingsSnapshot snapshot(files, u"vxt.ini", "[user]\nbpl=3\n");
  EXPECT_EQ(ReadAll(snapshot, u"vxt.ini"), "[user]\nbpl=3\n");
  EXPECT_EQ(ReadAll(snapshot, u"vxt.ini"), "[user]\nbpl=3\n") << "a stream read once, given twice";
  EXPECT_EQ(ReadAll(snapshot, u"in.bin"), "input");

  // Its handle writes nothing; opening it to write goes to the file system itself.
  const FileHandle read = snapshot.Open(u"vxt.ini", kReadShared);
  const uint8_t byte = 'x';
  EXPECT_FALSE(read->Write({&byte, 1}));
  EXPECT_EQ(read->LastError().kind, FileErrorKind::ReadOnlyStorage);
  const FileHandle written = snapshot.Open(u"vxt.ini", kTruncateShared);
  ASSERT_NE(written, nullptr);
  EXPECT_TRUE(written->Write({&byte, 1}));
  EXPECT_TRUE(written->Close());
  EXPECT_EQ(files.Content(u"vxt.ini"), "x");
}

TEST(SettingsSnapshotTest, WithoutASettingsFileEverythingGoesToTheFileSystem) {
  MemoryFileSystem files;
  files.SetFile(u"a", "bytes");
  SettingsSnapshot snapshot(files, u"", "");
  EXPECT_EQ(ReadAll(snapshot, u"a"), "bytes");
  // The empty path must reach the file system, which has no such file; a match with the empty
  // settings path would give a handle instead.
  EXPECT_EQ(snapshot.Open(u"", kReadShared), nullptr);
  EXPECT_EQ(snapshot.KindOf(u"a"), PathKind::RegularFile);
}

}  // namespace
}  // namespace vx
