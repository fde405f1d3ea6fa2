/*
 * Runs the functions that replace, write and read whole files against an in-memory file system
 * that can be told to fail at a chosen step. A test sets up files, injects its faults, makes the
 * call, and then compares the returned status or error, the bytes and paths left over, and in some
 * tests the recorded calls. Faults go in before the call under test. The table tests make a new
 * MemoryFileSystem for each row, so neither faults nor recorded calls carry over.
 */
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "test_support/memory_file_system.h"

namespace vx {
namespace {

// Views the characters without copying them, so the text must outlive the span; the callers here
// pass string literals.
std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(ReplaceFileContentTest, ReplacesTheWholeFileAndLeavesNothingBehind) {
  MemoryFileSystem files;
  files.SetFile(u"C:\\d\\a.ini", "a much longer old content");
  // The overload that takes bytes sets only the flush option and reduces the result to its ok
  // flag.
  EXPECT_TRUE(ReplaceFileContent(files, u"C:\\d\\a.ini", Bytes("new")));
  EXPECT_EQ(files.Content(u"C:\\d\\a.ini"), "new");
  EXPECT_TRUE(ReplaceFileContent(files, u"C:\\d\\b.ini", Bytes(""))) << "a missing file is made";
  EXPECT_EQ(files.Content(u"C:\\d\\b.ini"), "");
  // A temporary file left behind would show up here as a third path.
  EXPECT_EQ(files.FilePaths(), (std::vector<Text>{u"C:\\d\\a.ini", u"C:\\d\\b.ini"}));
  EXPECT_EQ(files.OpenHandleCount(), 0u);
}

TEST(ReplaceFileContentTest, EveryFailureKeepsTheOldBytesAndRemovesTheTemporaryFile) {
  // The faults strike at successive steps: making the temporary file, writing it (4 of the 11
  // bytes of "new content" fit), closing it, and putting it in the target's place. The first
  // returns before there is anything to remove; the later ones must pass through the branch that
  // removes the temporary file.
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
    // In-place writing is off in this overload, so a refused temporary file must not lead to the
    // target itself being truncated.
    EXPECT_FALSE(ReplaceFileContent(files, u"C:\\d\\a.ini", Bytes("new content"))) << what;
    EXPECT_EQ(files.Content(u"C:\\d\\a.ini"), "old bytes") << what;
    EXPECT_EQ(files.FilePaths(), std::vector<Text>{u"C:\\d\\a.ini"}) << what;
  }
}

TEST(ReplaceFileContentTest, BytesForTheSettingsFileAreFlushedBeforeTheyReplaceTheOld) {
  MemoryFileSystem files;
  files.SetFile(u"C:\\d\\a.ini", "old");
  ASSERT_TRUE(ReplaceFileContent(files, u"C:\\d\\a.ini", Bytes("new")));
  // The whole sequence is compared, not just the flush: Flush needs the handle still open, and
  // Close must come before Replace because it can still report a failed write. No Open is
  // expected, since without keepIdentical the old file is not read for comparison.
  std::vector<FileCallKind> order;
  for (const FileCall& call : files.Calls()) order.push_back(call.kind);
  // The folder's entry last: the new name must reach the disk too.
  EXPECT_EQ(order, (std::vector<FileCallKind>{FileCallKind::CreateTemporary, FileCallKind::Write,
                                              FileCallKind::Flush, FileCallKind::Close,
                                              FileCallKind::Replace, FileCallKind::FlushFolder}));
  // The folder is flushed through the target's path, not the temporary file's, whose name is gone
  // by then.
  EXPECT_EQ(files.CallsOf(FileCallKind::FlushFolder).front().path, u"C:\\d\\a.ini");
}

TEST(ReplaceFileContentTest, AFlushedReplacementSyncsTheFolderAndReportsWhenThatFails) {
  const ContentWriter write = [](File& file) { return file.Write(Bytes("new")); };
  const struct {
    const char* what;
    bool flush;
    bool inPlace;  // no temporary file can be made
    bool failFolder;
    size_t folderFlushes;
    bool ok;
  } cases[] = {
      {"not asked", false, false, false, 0, true},
      {"replaced", true, false, false, 1, true},
      {"written in place", true, true, false, 1, true},
      {"the folder's flush fails", true, false, true, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem files;
    files.SetFile(u"C:\\d\\a.inc", "old");
    if (c.inPlace) files.FailCreateTemporary();
    // The fault is tied to the target's path. The temporary file has another name, so its own
    // flush succeeds and only the folder's flush fails.
    if (c.failFolder) files.FailFlush(u"C:\\d\\a.inc");
    const ReplaceResult result = ReplaceFileContent(
        files, u"C:\\d\\a.inc", write, {.flush = c.flush, .inPlaceWithoutTemporary = true});
    EXPECT_EQ(result.ok, c.ok);
    EXPECT_EQ(result.error.kind, c.ok ? FileErrorKind::None : FileErrorKind::InputOutput);
    EXPECT_EQ(files.CallsOf(FileCallKind::FlushFolder).size(), c.folderFlushes);
    // This holds for the failing row too: the folder is flushed after the new content is in place,
    // so ok is false there although the old bytes are gone.
    EXPECT_EQ(files.Content(u"C:\\d\\a.inc"), "new");
  }
}

TEST(WriteOutputContentTest, ADeviceIsWrittenInPlaceAFolderRefusedAFileReplaced) {
  const ContentWriter write = [](File& file) { return file.Write(Bytes("new")); };
  for (const bool flush : {false, true}) {
    SCOPED_TRACE(flush);
    MemoryFileSystem files;
    files.SetFile(u"C:\\d\\dev", "old");
    files.SetDevice(u"C:\\d\\dev");
    files.SetFile(u"C:\\d\\a.inc", "old");
    files.AddFolder(u"C:\\d\\sub");
    EXPECT_TRUE(WriteOutputContent(files, u"C:\\d\\dev", write, {.flush = flush}).ok);
    // Must be checked before a.inc is written below, because that write does make a temporary file
    // and is recorded in the same list.
    EXPECT_TRUE(files.CallsOf(FileCallKind::CreateTemporary).empty()) << "never replaced";
    EXPECT_EQ(files.CallsOf(FileCallKind::Open).front().mode.disposition,
              FileDisposition::TruncateExisting);
    // Counts the flush of the device's own handle. The device branch never flushes a folder, which
    // is why the FlushFolder count at the end is 1 and not 2.
    EXPECT_EQ(files.CallsOf(FileCallKind::Flush).size(), flush ? 1u : 0u);
    EXPECT_EQ(files.Content(u"C:\\d\\dev"), "new");

    const ReplaceResult folder = WriteOutputContent(files, u"C:\\d\\sub", write, {});
    EXPECT_FALSE(folder.ok);
    EXPECT_EQ(folder.error.kind, FileErrorKind::IsFolder);

    EXPECT_TRUE(WriteOutputContent(files, u"C:\\d\\a.inc", write, {.flush = flush}).ok);
    EXPECT_EQ(files.CallsOf(FileCallKind::Replace).size(), 1u);
    EXPECT_EQ(files.CallsOf(FileCallKind::FlushFolder).size(), flush ? 1u : 0u);
    EXPECT_EQ(files.FilePaths(), (std::vector<Text>{u"C:\\d\\a.inc", u"C:\\d\\dev"}));
  }
}

TEST(ReplaceFileContentTest, TellsWhyItFailedAndWritesInPlaceOnlyWhenAllowed) {
  const ContentWriter write = [](File& file) { return file.Write(Bytes("new")); };
  for (const bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace);
    MemoryFileSystem files;
    files.SetFile(u"C:\\d\\a.inc", "old");
    files.FailCreateTemporary();
    const ReplaceResult result =
        ReplaceFileContent(files, u"C:\\d\\a.inc", write, {.inPlaceWithoutTemporary = inPlace});
    EXPECT_EQ(result.ok, inPlace);
    // When the fallback succeeds, the refused temporary file leaves no trace in the result. When
    // it is not allowed, the comparison covers the reason's words as well as the kind.
    EXPECT_EQ(result.error, inPlace ? FileError{} : FileErrorOf(FileErrorKind::AccessDenied));
    EXPECT_EQ(files.Content(u"C:\\d\\a.inc"), inPlace ? "new" : "old");
  }

  const struct {
    const char* what;
    std::function<void(MemoryFileSystem&)> inject;
    FileErrorKind kind;
  } failures[] = {
      {"disk full", [](MemoryFileSystem& f) { f.FailWritesAfter(MemoryFileSystem::kAnyFile, 1); },
       FileErrorKind::NoSpace},
      {"replace refused", [](MemoryFileSystem& f) { f.FailReplace(); },
       FileErrorKind::AccessDenied},
      {"read-only target", [](MemoryFileSystem& f) { f.SetReadOnly(u"C:\\d\\a.inc"); },
       FileErrorKind::AccessDenied},
      {"folder missing", [](MemoryFileSystem&) {}, FileErrorKind::NotFound},
  };
  // The error comes from the open handle for the full disk (1 of 3 bytes fits) and from the file
  // system for the other rows. It is copied into the result before the temporary file is removed,
  // so the removal cannot change it.
  for (const auto& [what, inject, kind] : failures) {
    SCOPED_TRACE(what);
    MemoryFileSystem files;
    files.SetFile(u"C:\\d\\a.inc", "old");
    inject(files);
    // The last row injects nothing; its expected kind selects a path in a folder that does not
    // exist.
    const Text path = kind == FileErrorKind::NotFound ? u"C:\\none\\a.inc" : u"C:\\d\\a.inc";
    const ReplaceResult result = ReplaceFileContent(files, path, write, {});
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error.kind, kind);
    EXPECT_EQ(files.FilePaths(), std::vector<Text>{u"C:\\d\\a.inc"});
    EXPECT_EQ(files.Content(u"C:\\d\\a.inc"), "old");
  }
}

TEST(ReplaceFileContentTest, AWriterThatGivesUpLeavesTheOldFile) {
  MemoryFileSystem files;
  files.SetFile(u"C:\\d\\a.inc", "old");
  // Both bytes are written successfully before the writer returns false, so the error copied from
  // the handle has kind None. The handle must be closed all the same.
  const ReplaceResult result = ReplaceFileContent(
      files, u"C:\\d\\a.inc", [](File& file) { return file.Write(Bytes("ne")) && false; }, {});
  EXPECT_FALSE(result.ok);
  EXPECT_FALSE(result.error.failed()) << "no write failed";
  EXPECT_EQ(files.FilePaths(), std::vector<Text>{u"C:\\d\\a.inc"});
  EXPECT_EQ(files.Content(u"C:\\d\\a.inc"), "old");
  EXPECT_EQ(files.OpenHandleCount(), 0u);
}

TEST(ReadFileContentTest, ReadsToTheEndOrSaysWhyNot) {
  const Text path = u"C:\\d\\a.ini";
  const std::string content = "[g]\nk=value\n";
  struct Case {
    const char* what;
    std::function<void(MemoryFileSystem&)> inject;
    uint64_t maxBeyondSize;
    std::optional<std::string> bytes;
    FileErrorKind error;
  };
  // The content is 12 bytes. With reads limited to 3, the pieces asked for are 13, 10, 7 and 4
  // bytes, then one more read gives 0 and ends the loop. An unknown size counts as 0, so all 12
  // bytes lie beyond it: within a limit of 64, but over a limit of 4. A file that ends after 5
  // bytes is shorter than its reported 12, which is an error even though no read failed.
  const Case cases[] = {
      {"whole", [](MemoryFileSystem&) {}, 0, content, FileErrorKind::None},
      {"short reads", [&](MemoryFileSystem& f) { f.LimitReadSize(path, 3); }, 0, content,
       FileErrorKind::None},
      {"size unknown", [&](MemoryFileSystem& f) { f.FailSize(path); }, 64, content,
       FileErrorKind::None},
      {"longer than allowed past its size", [&](MemoryFileSystem& f) { f.FailSize(path); }, 4,
       std::nullopt, FileErrorKind::TooLarge},
      {"a read fails", [&](MemoryFileSystem& f) { f.FailReadsAfter(path, 5); }, 0, std::nullopt,
       FileErrorKind::InputOutput},
      {"ends before its size", [&](MemoryFileSystem& f) { f.EndReadsAfter(path, 5); }, 0,
       std::nullopt, FileErrorKind::InputOutput},
  };
  for (const Case& c : cases) {
    MemoryFileSystem files;
    files.SetFile(path, content);
    c.inject(files);
    FileHandle file = files.Open(path, kReadShared);
    ASSERT_NE(file, nullptr);
    FileError error;
    // The error is written only on failure, so the successful rows also show that it is left at
    // None.
    EXPECT_EQ(ReadFileContent(*file, c.maxBeyondSize, &error), c.bytes) << c.what;
    EXPECT_EQ(error.kind, c.error) << c.what;
  }
}

TEST(ReplaceFileContentTest, KeepIdenticalLeavesAFileWithTheSameBytesUntouched) {
  struct Case {
    const char* name;
    std::optional<std::string> old;  // none: the file is missing
    bool replaced;
  } const cases[] = {
      {"same bytes", "db 1,2\r\n", false}, {"one byte differs", "db 1,3\r\n", true},
      {"longer", "db 1,2\r\ndb 3", true},  {"empty", "", true},
      {"missing", std::nullopt, true},
  };
  for (const Case& c : cases) {
    MemoryFileSystem files;
    // The row without an old file still needs its folder, or making the temporary file would fail.
    files.AddFolder(u"C:\\d");
    if (c.old) files.SetFile(u"C:\\d\\a.inc", *c.old);
    const auto write = [](File& file) { return file.Write(Bytes("db 1,2\r\n")); };
    EXPECT_TRUE(ReplaceFileContent(files, u"C:\\d\\a.inc", write, {.keepIdentical = true}).ok)
        << c.name;
    EXPECT_EQ(files.Content(u"C:\\d\\a.inc"), "db 1,2\r\n") << c.name;
    // Untouched means not replaced: the file keeps its identity and modification time.
    EXPECT_EQ(files.CallsOf(FileCallKind::Replace).size(), c.replaced ? 1u : 0u) << c.name;
    // With the same bytes, no replacement uses up the temporary file, so it has to be removed
    // explicitly.
    EXPECT_EQ(files.FilePaths(), std::vector<Text>{u"C:\\d\\a.inc"}) << c.name;
    EXPECT_EQ(files.OpenHandleCount(), 0u) << c.name;
  }
}

TEST(ReplaceFileContentTest, AnOldFileThatCannotBeReadIsReplaced) {
  MemoryFileSystem files;
  files.SetFile(u"C:\\d\\a.inc", "same");
  // Reading stops after 2 of the 4 bytes, so equality cannot be established. The failed comparison
  // counts as a difference and is not reported as a failure of the replacement.
  files.FailReadsAfter(u"C:\\d\\a.inc", 2);
  const auto write = [](File& file) { return file.Write(Bytes("same")); };
  EXPECT_TRUE(ReplaceFileContent(files, u"C:\\d\\a.inc", write, {.keepIdentical = true}).ok);
  EXPECT_EQ(files.CallsOf(FileCallKind::Replace).size(), 1u);
  EXPECT_EQ(files.FilePaths(), std::vector<Text>{u"C:\\d\\a.inc"});
}

}  // namespace
}  // namespace vx
