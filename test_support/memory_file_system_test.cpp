/*
 * Checks that the in-memory file system answers as real files would when they are opened, shared,
 * read, written, replaced and removed, and that failures can be injected on request. The tests
 * build their own file systems, so no file, hold or injected failure carries over between them. A
 * handle that lives only inside an expectation is closed when that expression ends and does not
 * block the next open. One kept in a variable goes on counting for sharing until it is closed or
 * reset, so the order of the closes matters to the results.
 */
#include "test_support/memory_file_system.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace vx {
namespace {

// The span only points into text and owns nothing, so the characters must outlive the call that
// uses it.
std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Reads through the handle with reads of chunk bytes until the end or a failure.
std::string ReadAll(File& file, size_t chunk, bool* failed = nullptr) {
  std::string all;
  std::vector<uint8_t> buffer(chunk);
  while (true) {
    const std::optional<size_t> count = file.Read(buffer);
    // Set again on each pass, so after the return it tells how the last read went, whatever the
    // caller's variable held before.
    if (failed != nullptr) *failed = !count.has_value();
    // An absent count is a failure and a count of 0 is the end. Both return the bytes gathered so
    // far, so only failed tells a broken read from a complete one.
    if (!count || *count == 0) return all;
    all.append(buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(*count));
  }
}

TEST(MemoryFileSystemTest, OpensAsCreateFileWWould) {
  struct Case {
    const char* what;
    FileOpenMode mode;
    bool readOnly;
    bool hidden;
    bool opens;
    // For a refused open this is the old content, which proves that the refusal came before
    // anything was cut.
    std::string contentAfter;
  };
  // Hidden and read-only differ here: CreateAlways is refused on both, while truncating a hidden
  // file works because the file keeps its attributes. The last row has no ready-made constant,
  // since it pairs TruncateExisting with read access, a combination that must fail.
  const Case cases[] = {
      {"read", kReadShared, false, false, true, "old"},
      {"read and write", kReadWriteShared, false, false, true, "old"},
      {"write to read-only", kReadWriteShared, true, false, false, "old"},
      {"read a read-only file", kReadShared, true, false, true, "old"},
      {"create over existing", kCreateShared, false, false, true, ""},
      {"create over hidden", kCreateShared, false, true, false, "old"},
      {"create over read-only", kCreateShared, true, false, false, "old"},
      {"truncate hidden", kTruncateShared, false, true, true, ""},
      {"truncate without write access",
       {FileAccess::Read, FileShare::Read, FileDisposition::TruncateExisting, FileAttributes::None},
       false,
       false,
       false,
       "old"},
  };
  for (const Case& c : cases) {
    // A new file system for each case, so that content emptied by one row cannot reach the next.
    MemoryFileSystem files;
    files.SetFile(u"C:\\d\\f.bin", "old");
    files.SetReadOnly(u"C:\\d\\f.bin", c.readOnly);
    files.SetHidden(u"C:\\d\\f.bin", c.hidden);
    EXPECT_EQ(files.Open(u"C:\\d\\f.bin", c.mode) != nullptr, c.opens) << c.what;
    EXPECT_EQ(files.Content(u"C:\\d\\f.bin"), c.contentAfter) << c.what;
    EXPECT_EQ(files.IsHidden(u"C:\\d\\f.bin"), c.hidden) << c.what;
  }
}

TEST(MemoryFileSystemTest, MissingFilesAndFolders) {
  MemoryFileSystem files;
  // Adding a nested folder adds its parents too, and the trailing separator makes no difference,
  // as the check of C:\d shows.
  files.AddFolder(u"C:\\d\\sub\\");
  EXPECT_TRUE(files.FolderExists(u"C:\\d"));
  EXPECT_EQ(files.Open(u"C:\\d\\x", kReadShared), nullptr);
  EXPECT_EQ(files.Open(u"C:\\d\\x", kTruncateShared), nullptr);
  EXPECT_FALSE(files.FileExists(u"C:\\d\\x"));
  EXPECT_EQ(files.Open(u"C:\\d\\sub", kReadShared), nullptr) << "a folder never opens";
  EXPECT_EQ(files.Open(u"C:\\d\\sub", kCreateShared), nullptr);
  EXPECT_EQ(files.Open(u"C:\\missing\\x", kCreateShared), nullptr);
  // A path without a file name, be it empty or ending in a separator, cannot be created even where
  // the folder exists.
  EXPECT_EQ(files.Open(u"", kCreateShared), nullptr);
  EXPECT_EQ(files.Open(u"C:\\d\\", kCreateShared), nullptr);
  EXPECT_NE(files.Open(u"C:\\d\\sub/x", kCreateShared), nullptr) << "both separators count";
  EXPECT_NE(files.Open(u"plain", kCreateShared), nullptr) << "the current folder always exists";
  // The refused opens above must leave no entry behind. The created file keeps the spelling it was
  // opened with, slash included.
  EXPECT_EQ(files.FilePaths(), (std::vector<Text>{u"C:\\d\\sub/x", u"plain"}));
  EXPECT_EQ(files.Content(u"plain"), "");
  EXPECT_EQ(files.Open(u"PLAIN", kReadShared), nullptr) << "paths match exactly";
}

TEST(MemoryFileSystemTest, KindsOfPaths) {
  MemoryFileSystem files;
  files.SetFile(u"C:\\d\\a.bin", "a");
  // SetDevice changes the kind of a file that is already there, so the file is set first. For an
  // unknown path it throws, as checked below.
  files.SetFile(u"C:\\d\\con", "");
  files.SetDevice(u"C:\\d\\con");
  EXPECT_EQ(files.KindOf(u"C:\\d\\a.bin"), PathKind::RegularFile);
  EXPECT_EQ(files.KindOf(u"C:\\d\\con"), PathKind::Other);
  EXPECT_EQ(files.KindOf(u"C:\\d"), PathKind::Folder);
  EXPECT_EQ(files.KindOf(u""), PathKind::Folder) << "the current folder";
  EXPECT_EQ(files.KindOf(u"C:\\d\\b.bin"), PathKind::Missing);
  EXPECT_THROW(files.SetDevice(u"C:\\d\\b.bin"), std::invalid_argument);
  // Neither the set-up calls nor KindOf are logged, so tests that compare the log see only real
  // file traffic.
  EXPECT_TRUE(files.Calls().empty());
}

// Sharing is checked in both directions: the holder must allow the access asked for, and the new
// open must tolerate the access the holder already has. With a writer that shares reading,
// kReadShared fails because it does not share writing, while kReadAnyShared does and opens.
TEST(MemoryFileSystemTest, ShareModesOfOtherHoldersDecideWhichOpensSucceed) {
  struct Holder {
    FileAccess access;
    bool othersMayRead;
    bool othersMayWrite;
  };
  struct Case {
    const char* what;
    Holder holder;
    bool readWriteShared, readShared, readSharingWrite;
  };
  const Case cases[] = {
      {"reader sharing reading", {FileAccess::Read, true, false}, false, true, true},
      {"reader sharing all", {FileAccess::Read, true, true}, true, true, true},
      {"writer sharing reading", {FileAccess::ReadWrite, true, false}, false, false, true},
      {"writer sharing nothing", {FileAccess::Write, false, false}, false, false, false},
      {"writer sharing all", {FileAccess::ReadWrite, true, true}, false, false, true},
  };
  for (const Case& c : cases) {
    MemoryFileSystem files;
    files.SetFile(u"f", "x");
    files.HoldElsewhere(u"f", c.holder.access, c.holder.othersMayRead, c.holder.othersMayWrite);
    // The three handles are closed one after another. Were this one kept, its write access would
    // make the kReadShared open below fail even where the holder shares everything.
    EXPECT_EQ(files.Open(u"f", kReadWriteShared) != nullptr, c.readWriteShared) << c.what;
    EXPECT_EQ(files.Open(u"f", kReadShared) != nullptr, c.readShared) << c.what;
    EXPECT_EQ(files.Open(u"f", kReadAnyShared) != nullptr, c.readSharingWrite) << c.what;
    files.ReleaseElsewhere(u"f");
    // Read and write access is refused in four of the five rows while the file is held, so success
    // here shows that the hold caused it and is gone.
    EXPECT_NE(files.Open(u"f", kReadWriteShared), nullptr) << c.what;
  }
}

TEST(MemoryFileSystemTest, OwnHandlesShareOnlyWhatTheirModeSays) {
  MemoryFileSystem files;
  files.SetFile(u"f", "x");
  FileHandle writer = files.Open(u"f", kReadWriteShared);
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(files.Open(u"f", kReadShared), nullptr) << "the reader would not share writing";
  EXPECT_EQ(files.Open(u"f", kCreateShared), nullptr);
  EXPECT_FALSE(files.Remove(u"f"));
  EXPECT_EQ(files.OpenHandleCount(), 1u);
  EXPECT_TRUE(writer->Close());
  EXPECT_EQ(files.OpenHandleCount(), 0u);
  // Kept open on purpose: the second reader and the refused move below both depend on it, and
  // Remove succeeds only after the reset.
  FileHandle reader = files.Open(u"f", kReadShared);
  EXPECT_NE(files.Open(u"f", kReadShared), nullptr) << "readers share with readers";
  EXPECT_FALSE(files.ReplaceWith(u"f", u"g")) << "an open file cannot be moved";
  reader.reset();
  EXPECT_TRUE(files.Remove(u"f"));
}

TEST(MemoryFileSystemTest, HandlesReadWriteAndTruncate) {
  MemoryFileSystem files;
  files.SetFile(u"f", "abcdef");
  FileHandle file = files.Open(u"f", kReadWriteShared);
  EXPECT_EQ(file->Size(), 6u);
  // Six bytes in chunks of 4 arrive over more than one read, so this also checks that the position
  // advances between reads.
  EXPECT_EQ(ReadAll(*file, 4), "abcdef");
  ASSERT_TRUE(file->SeekTo(4));
  EXPECT_EQ(ReadAll(*file, 4), "ef");
  // Seeking beyond the end succeeds; the read that follows reports the end, not a failure.
  ASSERT_TRUE(file->SeekTo(100));
  EXPECT_EQ(ReadAll(*file, 4), "");
  ASSERT_TRUE(file->Rewind());
  // Writing two bytes at the start leaves the position at 2, and TruncateHere cuts there, so
  // "abcdef" becomes "XY" and not "XYcdef".
  EXPECT_TRUE(file->Write(Bytes("XY")));
  EXPECT_TRUE(file->TruncateHere());
  EXPECT_EQ(files.Content(u"f"), "XY");
  EXPECT_TRUE(file->Close());
  EXPECT_TRUE(file->Close()) << "a second close does nothing";
  // Even an empty buffer gives a failure on a closed handle, where a count of 0 would look like
  // the end of the file.
  EXPECT_FALSE(file->Read(std::span<uint8_t>()).has_value());
  EXPECT_FALSE(file->Write(Bytes("z")));

  FileHandle reader = files.Open(u"f", kReadShared);
  EXPECT_FALSE(reader->Write(Bytes("z"))) << "no write access";
  FileHandle writer = files.Open(u"f", kTruncateShared);
  EXPECT_EQ(writer, nullptr) << "the reader does not share writing";
}

TEST(MemoryFileSystemTest, InjectedReadFailures) {
  MemoryFileSystem files;
  files.SetFile(u"f", "0123456789");
  bool failed = false;

  // The limit of 6 is no multiple of the chunk of 4, so a read has to stop short at the limit
  // before the next one fails.
  files.FailReadsAfter(u"f", 6);
  EXPECT_EQ(ReadAll(*files.Open(u"f", kReadShared), 4, &failed), "012345");
  EXPECT_TRUE(failed);

  files.ClearFailures();
  // Here the file seems to end early without an error, so a caller sees "012" and no failure.
  files.EndReadsAfter(u"f", 3);
  EXPECT_EQ(ReadAll(*files.Open(u"f", kReadShared), 4, &failed), "012");
  EXPECT_FALSE(failed);

  files.ClearFailures();
  files.LimitReadSize(MemoryFileSystem::kAnyFile, 3);
  // Drops the reads logged by the parts above, which would otherwise be counted in delivered.
  files.ClearCalls();
  EXPECT_EQ(ReadAll(*files.Open(u"f", kReadShared), 100), "0123456789");
  std::vector<size_t> delivered;
  for (const FileCall& call : files.CallsOf(FileCallKind::Read, u"f")) {
    EXPECT_EQ(call.requested, 100u);
    delivered.push_back(call.done);
  }
  // Ten bytes in threes give 3, 3, 3 and 1, then the 0 that ends ReadAll. The requested size stays
  // 100 because the log keeps what the caller asked for.
  EXPECT_EQ(delivered, (std::vector<size_t>{3, 3, 3, 1, 0}));

  files.ClearFailures();
  files.FailSize(u"f");
  EXPECT_FALSE(files.Open(u"f", kReadShared)->Size().has_value());

  files.ClearFailures();
  // Two calls add up, so exactly the next two opens fail.
  files.FailNextOpen(u"f");
  files.FailNextOpen(u"f");
  EXPECT_EQ(files.Open(u"f", kReadShared), nullptr);
  EXPECT_EQ(files.Open(u"f", kReadShared), nullptr);
  EXPECT_NE(files.Open(u"f", kReadShared), nullptr) << "only the next opens fail";
}

TEST(MemoryFileSystemTest, InjectedWriteAndCloseFailures) {
  MemoryFileSystem files;
  files.SetFile(u"f", "old");

  files.FailWritesAfter(u"f", 5);
  FileHandle file = files.Open(u"f", kCreateShared);
  EXPECT_TRUE(file->Write(Bytes("abc")));
  // "abc" used 3 of the 5 bytes, so "de" still goes in and the call fails over "fg". After that
  // not even one byte fits.
  EXPECT_FALSE(file->Write(Bytes("defg")));
  EXPECT_FALSE(file->Write(Bytes("h")));
  EXPECT_TRUE(file->Close());
  EXPECT_EQ(files.Content(u"f"), "abcde") << "the part before the limit was written";

  files.ClearFailures();
  files.FailClose(u"f");
  file = files.Open(u"f", kReadWriteShared);
  // This would turn "abcde" into "XYZde". The write itself reports success, and only the result of
  // Close reveals the loss, so callers must check it.
  EXPECT_TRUE(file->Write(Bytes("XYZ")));
  EXPECT_FALSE(file->Close());
  EXPECT_EQ(files.Content(u"f"), "abcde") << "a full disk loses what the handle wrote";
  EXPECT_EQ(files.OpenHandleCount(), 0u) << "the handle is closed all the same";
}

TEST(MemoryFileSystemTest, TemporaryFilesReplaceAndRemove) {
  MemoryFileSystem files;
  files.SetFile(u"C:\\d\\a.ini", "old");
  files.SetHidden(u"C:\\d\\a.ini");
  Text temp;
  FileHandle file = files.CreateTemporaryBeside(u"C:\\d\\a.ini", &temp);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(temp.substr(0, 5), u"C:\\d\\");
  EXPECT_NE(temp, u"C:\\d\\a.ini");
  EXPECT_TRUE(file->Write(Bytes("new")));
  EXPECT_FALSE(files.ReplaceWith(temp, u"C:\\d\\a.ini")) << "the temporary file is still open";
  file->Close();
  EXPECT_TRUE(files.ReplaceWith(temp, u"C:\\d\\a.ini"));
  EXPECT_EQ(files.FilePaths(), std::vector<Text>{u"C:\\d\\a.ini"});
  EXPECT_EQ(files.Content(u"C:\\d\\a.ini"), "new");
  EXPECT_TRUE(files.IsHidden(u"C:\\d\\a.ini")) << "the replaced file keeps its attributes";

  EXPECT_EQ(files.CreateTemporaryBeside(u"C:\\missing\\a.ini", &temp), nullptr);
  files.FailCreateTemporary();
  EXPECT_EQ(files.CreateTemporaryBeside(u"C:\\d\\a.ini", &temp), nullptr);
  files.ClearFailures();

  files.SetFile(u"C:\\d\\b", "b");
  files.FailReplace();
  // A failed replacement must keep its source as well: the file b is used again below and finally
  // moved to c.
  EXPECT_FALSE(files.ReplaceWith(u"C:\\d\\b", u"C:\\d\\a.ini"));
  files.ClearFailures();
  files.SetReadOnly(u"C:\\d\\a.ini");
  EXPECT_FALSE(files.ReplaceWith(u"C:\\d\\b", u"C:\\d\\a.ini")) << "a read-only target stays";
  EXPECT_FALSE(files.Remove(u"C:\\d\\a.ini"));
  EXPECT_FALSE(files.ReplaceWith(u"C:\\d\\missing", u"C:\\d\\c"));
  EXPECT_TRUE(files.ReplaceWith(u"C:\\d\\b", u"C:\\d\\c")) << "a missing target is created";
  EXPECT_EQ(files.Content(u"C:\\d\\a.ini"), "new");
  EXPECT_EQ(files.Content(u"C:\\d\\c"), "b");
  EXPECT_FALSE(files.FileExists(u"C:\\d\\b"));
  EXPECT_FALSE(files.Remove(u"C:\\d\\b"));
}

TEST(MemoryFileSystemTest, LogsCallsInOrder) {
  MemoryFileSystem files;
  files.SetFile(u"in", "data");
  FileHandle input = files.Open(u"in", kReadShared);
  std::vector<uint8_t> buffer(4096);
  input->Read(buffer);
  input->Close();
  FileHandle output = files.Open(u"out", kCreateShared);
  output->Write(Bytes("text"));
  output.reset();  // destroying a handle closes it

  std::vector<FileCallKind> kinds;
  std::vector<Text> paths;
  for (const FileCall& call : files.Calls()) {
    kinds.push_back(call.kind);
    paths.push_back(call.path);
  }
  EXPECT_EQ(kinds, (std::vector<FileCallKind>{FileCallKind::Open, FileCallKind::Read,
                                              FileCallKind::Close, FileCallKind::Open,
                                              FileCallKind::Write, FileCallKind::Close}));
  EXPECT_EQ(paths, (std::vector<Text>{u"in", u"in", u"in", u"out", u"out", u"out"}));
  // The buffer offers 4096 bytes and the file holds 4, so requested and done differ.
  const FileCall read = files.CallsOf(FileCallKind::Read).at(0);
  EXPECT_EQ(read.requested, 4096u);
  EXPECT_EQ(read.done, 4u);
  EXPECT_EQ(files.CallsOf(FileCallKind::Open, u"out").at(0).mode.disposition,
            FileDisposition::CreateAlways);
}

TEST(MemoryFileSystemTest, HandlesOutlivingTheFileSystemFail) {
  // Declared outside the block so that the handle is still there after its file system is
  // destroyed.
  FileHandle file;
  {
    MemoryFileSystem files;
    files.SetFile(u"f", "x");
    file = files.Open(u"f", kReadShared);
  }
  std::vector<uint8_t> buffer(1);
  EXPECT_FALSE(file->Read(buffer).has_value());
  // Close reports failure here, unlike a second close on a living file system, which returns true.
  EXPECT_FALSE(file->Close());
}

}  // namespace
}  // namespace vx
