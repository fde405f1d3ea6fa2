/*
 * Runs PosixFileSystem against real files, links, pipes and devices, with a scratch folder for
 * each test. Tests set up files with standard streams and std::filesystem, act through files_,
 * then look at the folder again by those independent means, so a wrong result cannot hide behind
 * the class's own reading. Where a call is meant to fail, LastError is read directly after it,
 * before another call on files_ comes between. File contents are checked only after the writing
 * handle is closed or released.
 */
#include "platform/posix/posix_file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "core/utf8.h"
#include "test_support/scratch_folder.h"

namespace vx {
namespace {

std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// gtest builds a new fixture object for each test, so scratch_ and files_ start fresh and no file
// or last error passes from one test to the next.
class PosixFileSystemTest : public testing::Test {
 protected:
  void SetUp() override { folder_ = scratch_.path(); }

  // An empty name gives the folder itself with a trailing slash, which is how PathOf("") names the
  // scratch folder. An absolute name would replace the folder instead of being joined to it.
  std::string Native(const std::string& name) const { return (folder_ / name).string(); }
  Text PathOf(const std::string& name) const { return TextFromUtf8(Native(name)); }
  void Put(const std::string& name, const std::string& bytes) const {
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // bytes are on hand for the next call. An existing file is emptied first; a failed open goes
    // unreported.
    std::ofstream(Native(name), std::ios::binary) << bytes;
  }
  std::string Get(const std::string& name) const { return ReadWhole(Native(name)); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      names.push_back(entry.path().filename().string());
    }
    // directory_iterator gives entries in no fixed order, so they are sorted before tests compare
    // them with a literal list. Entries of subfolders are not visited.
    std::sort(names.begin(), names.end());
    return names;
  }
  mode_t Permissions(const std::string& name) const {
    struct stat status {};
    EXPECT_EQ(stat(Native(name).c_str(), &status), 0);
    // The mask drops the file type bits and keeps permissions with setuid, setgid and sticky: a
    // regular file's 0100640 becomes 0640.
    return status.st_mode & 07777;
  }

  ScratchFolder scratch_{"vx-posix-"};
  std::filesystem::path folder_;
  PosixFileSystem files_;
};

TEST_F(PosixFileSystemTest, KindsOfPaths) {
  Put("f", "x");
  std::filesystem::create_directory(folder_ / "sub");
  std::filesystem::create_symlink(folder_ / "f", folder_ / "link");
  EXPECT_EQ(files_.KindOf(PathOf("f")), PathKind::RegularFile);
  EXPECT_EQ(files_.KindOf(PathOf("link")), PathKind::RegularFile) << "links are followed";
  EXPECT_EQ(files_.KindOf(PathOf("sub")), PathKind::Folder);
  EXPECT_EQ(files_.KindOf(PathOf("missing")), PathKind::Missing);
  EXPECT_EQ(files_.KindOf(u"/dev/null"), PathKind::Other);
}

TEST_F(PosixFileSystemTest, ListsAFoldersEntriesAndTellsLinksApart) {
  Put("f", "x");
  std::filesystem::create_directory(folder_ / "sub");
  std::filesystem::create_symlink(folder_ / "sub", folder_ / "to sub");
  // The target "gone" is never made, so this entry has to come back as a link whose kind is
  // Missing.
  std::filesystem::create_symlink(folder_ / "gone", folder_ / "dangling");
  std::optional<std::vector<FolderEntry>> entries = files_.ListFolder(PathOf(""));
  ASSERT_TRUE(entries);
  // The order of a folder listing is not fixed, and the loop below compares by index, so both
  // sides must be in name order.
  std::sort(entries->begin(), entries->end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  ASSERT_EQ(entries->size(), 4u);
  const std::tuple<Text, PathKind, bool> expected[] = {{u"dangling", PathKind::Missing, true},
                                                       {u"f", PathKind::RegularFile, false},
                                                       {u"sub", PathKind::Folder, false},
                                                       {u"to sub", PathKind::Folder, true}};
  for (size_t i = 0; i < 4; ++i) {
    const auto& [name, kind, link] = expected[i];
    EXPECT_EQ((*entries)[i].name, name);
    EXPECT_EQ((*entries)[i].kind, kind);
    EXPECT_EQ((*entries)[i].link, link);
  }
  EXPECT_FALSE(files_.ListFolder(PathOf("missing")));
  EXPECT_EQ(files_.LastError().kind, FileErrorKind::NotFound);
}

TEST_F(PosixFileSystemTest, OnlyAFileOnADiskHasASizeAndAPipeOrDeviceNeedsNoFlush) {
  Put("f", "four");
  // A pipe has a name in the folder like a file but holds no bytes of its own, so Size must give
  // nullopt and not 0.
  ASSERT_EQ(mkfifo(Native("fifo").c_str(), 0600), 0);
  const struct {
    Text path;
    std::optional<uint64_t> size;
  } cases[] = {
      {PathOf("f"), 4u},
      {PathOf("fifo"), std::nullopt},  // st_size 0, whatever comes through
      {u"/dev/null", std::nullopt},
      {u"/proc/self/status", std::nullopt},  // a regular file of size 0 that holds lines
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8FromText(c.path));
    // Opened for reading and writing, so that the pipe opens without a writer.
    const FileHandle file =
        files_.Open(c.path, c.path == u"/proc/self/status" ? kReadShared : kReadWriteShared);
    // ASSERT leaves the whole test, not just this round, so a case that fails to open keeps the
    // later ones from running.
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Size(), c.size);
    if (c.path != u"/proc/self/status") {
      // fsync refuses pipes and many devices with EINVAL; the test expects Flush to count that as
      // success, since nothing there can be lost from a disk.
      EXPECT_TRUE(file->Flush());
    }
  }
}

TEST_F(PosixFileSystemTest, FlushesTheFolderOfAFile) {
  Put("f", "x");
  std::filesystem::create_symlink(folder_ / "f", folder_ / "link");
  EXPECT_TRUE(files_.FlushFolderOf(PathOf("f")));
  EXPECT_TRUE(files_.FlushFolderOf(PathOf("link")));
  // A name without a slash belongs to the current folder. The file need not exist, because only
  // its folder is flushed.
  EXPECT_TRUE(files_.FlushFolderOf(u"bare-name-in-the-current-folder"));
  // Here the folder itself is missing, so there is nothing to flush and the call has to fail.
  EXPECT_FALSE(files_.FlushFolderOf(PathOf("missing/f")));
  EXPECT_EQ(files_.LastError().kind, FileErrorKind::NotFound);
}

TEST_F(PosixFileSystemTest, OpensByDisposition) {
  EXPECT_EQ(files_.Open(PathOf("missing"), kReadShared), nullptr);
  EXPECT_EQ(files_.Open(PathOf("missing"), kTruncateShared), nullptr);
  // Neither failed open may leave a file behind: truncating needs an existing file and must not
  // create one.
  EXPECT_EQ(Names(), std::vector<std::string>{});

  Put("f", "old content");
  FileHandle file = files_.Open(PathOf("f"), kReadWriteShared);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Size(), 11u);
  uint8_t buffer[64];
  EXPECT_EQ(file->Read(buffer), 11u);
  // At the end of the file a read succeeds with 0 bytes, which differs from the nullopt of a
  // failed read.
  EXPECT_EQ(file->Read(buffer), 0u);
  // Skips "old " (4 bytes), so 11 - 4 = 7 bytes are left to read.
  ASSERT_TRUE(file->SeekTo(4));
  EXPECT_EQ(file->Read(buffer), 7u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), 7), "content");
  // Seeking beyond the end is allowed; the read that follows finds the end of the file and neither
  // fails nor makes the file longer.
  ASSERT_TRUE(file->SeekTo(1000));
  EXPECT_EQ(file->Read(buffer), 0u);
  ASSERT_TRUE(file->Rewind());
  EXPECT_TRUE(file->Write(Bytes("new")));
  // After the write the position is 3, and the file is cut there. Without the cut the old tail
  // would stay and the file would read "new content".
  EXPECT_TRUE(file->TruncateHere());
  EXPECT_TRUE(file->Close());
  // A second Close must do no harm and still report success.
  EXPECT_TRUE(file->Close());
  EXPECT_EQ(Get("f"), "new");

  // The handle is a temporary that is gone after this line, so the empty file seen next comes from
  // the opening alone.
  EXPECT_NE(files_.Open(PathOf("f"), kTruncateShared), nullptr);
  EXPECT_EQ(Get("f"), "");
  Put("f", "again");
  file = files_.Open(PathOf("f"), kCreateShared);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Size(), 0u);
  file = files_.Open(PathOf("new"), kCreateShared);
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->Write(Bytes("x")));
  // Releasing the handle closes the file before Get opens it by name.
  file.reset();
  EXPECT_EQ(Get("new"), "x");
}

TEST_F(PosixFileSystemTest, FoldersAndImpossiblePathsNeverOpen) {
  std::filesystem::create_directory(Native("sub"));
  for (const FileOpenMode& mode : {kReadShared, kReadWriteShared, kCreateShared, kTruncateShared}) {
    EXPECT_EQ(files_.Open(PathOf("sub"), mode), nullptr);
  }
  EXPECT_EQ(files_.Open(u"", kCreateShared), nullptr);
  // The text holds a NUL in its middle. Handed on as a C string it would end after "a", and a file
  // the caller never named would be created, so Open has to refuse it.
  EXPECT_EQ(files_.Open(PathOf("a") + Text(1, u'\0') + u"b", kCreateShared), nullptr);
  EXPECT_EQ(files_.Open(PathOf("missing/x"), kCreateShared), nullptr);
  // Truncating changes the file, which read access does not cover. The open must fail before the
  // content is touched, hence the check that "kept" is still there.
  const FileOpenMode readTruncate{FileAccess::Read, FileShare::Read,
                                  FileDisposition::TruncateExisting, FileAttributes::None};
  Put("f", "kept");
  EXPECT_EQ(files_.Open(PathOf("f"), readTruncate), nullptr);
  EXPECT_EQ(Get("f"), "kept");
}

TEST_F(PosixFileSystemTest, TemporaryFilesAreNewAndBesideThePath) {
  Text first, second;
  FileHandle a = files_.CreateTemporaryBeside(PathOf("s.ini"), &first);
  // The first file is still open and still exists, so the second call for the same path must find
  // another name.
  FileHandle b = files_.CreateTemporaryBeside(PathOf("s.ini"), &second);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(first, second);
  // rename cannot cross file systems, so a temporary file meant to replace another has to lie in
  // the same folder.
  EXPECT_EQ(std::filesystem::path(Utf8FromText(first)).parent_path(), folder_);
  EXPECT_TRUE(a->Write(Bytes("temp")));
  a->Close();
  EXPECT_EQ(Get(std::filesystem::path(Utf8FromText(first)).filename().string()), "temp");
  EXPECT_EQ(files_.CreateTemporaryBeside(PathOf("missing/s.ini"), &first), nullptr);
  EXPECT_EQ(files_.LastError(), (FileError{FileErrorKind::NotFound, u"No such file or directory"}));
}

TEST_F(PosixFileSystemTest, AScratchFileKeepsWhatIsWrittenAndHasNoName) {
  const char* previous = std::getenv("TMPDIR");
  // The text is copied because the pointer from getenv may no longer be valid once setenv changes
  // the variable.
  const std::string kept = previous != nullptr ? previous : "";
  setenv("TMPDIR", folder_.c_str(), 1);
  FileHandle scratch = files_.CreateScratchFile();
  // TMPDIR is restored before the first ASSERT: a failed ASSERT returns at once and would leave
  // later tests in this process with the changed folder.
  if (previous != nullptr) {
    setenv("TMPDIR", kept.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  ASSERT_NE(scratch, nullptr);
  // The scratch file is open at this point, yet the folder TMPDIR named shows no entry for it.
  EXPECT_EQ(Names(), std::vector<std::string>{});
  ASSERT_TRUE(scratch->Write(Bytes("kept aside")));
  // Writing leaves the position at the end, so without Rewind the read would give 0 bytes instead
  // of 10.
  ASSERT_TRUE(scratch->Rewind());
  uint8_t buffer[16] = {};
  EXPECT_EQ(scratch->Read(buffer), std::optional<size_t>(10));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), 10), "kept aside");
}

TEST_F(PosixFileSystemTest, TemporaryNamesStayShortBesideTheLongestName) {
  const std::string longest(255, 'n');  // the longest name a Linux file system allows
  Text temp;
  // A temporary name made by adding to this one would pass 255 bytes and fail to open, so it must
  // not grow with the name it stands beside.
  FileHandle file = files_.CreateTemporaryBeside(PathOf(longest), &temp);
  ASSERT_NE(file, nullptr);
  const std::string name = std::filesystem::path(Utf8FromText(temp)).filename().string();
  EXPECT_EQ(name.size(), 16u);
  // rfind with position 0 looks only at the start, so this checks the prefix. With 16 characters
  // in all, 12 follow ".vxt".
  EXPECT_EQ(name.rfind(".vxt", 0), 0u);
  file->Close();
  // The target does not exist yet, so this is a plain move; afterwards the temporary name must be
  // gone.
  EXPECT_TRUE(files_.ReplaceWith(temp, PathOf(longest)));
  EXPECT_EQ(Names(), std::vector<std::string>{longest});
}

TEST_F(PosixFileSystemTest, FailuresGiveTheSystemsReason) {
  std::filesystem::create_directory(Native("sub"));
  // Each call is wrapped in a lambda so that it runs inside the loop, directly before LastError is
  // read. Run while the table is built, the calls would leave only the last reason.
  const struct {
    const char* what;
    std::function<bool()> call;
    FileErrorKind kind;
    const char16_t* reason;
  } cases[] = {
      {"missing", [&] { return files_.Open(PathOf("missing"), kReadShared) != nullptr; },
       FileErrorKind::NotFound, u"No such file or directory"},
      {"folder", [&] { return files_.Open(PathOf("sub"), kReadShared) != nullptr; },
       FileErrorKind::IsFolder, u"Is a directory"},
      {"folder as a file's folder",
       [&] { return files_.Open(PathOf("sub/x/y"), kCreateShared) != nullptr; },
       FileErrorKind::NotFound, u"No such file or directory"},
      {"name too long",
       [&] { return files_.Open(PathOf(std::string(300, 'x')), kCreateShared) != nullptr; },
       FileErrorKind::NameTooLong, u"File name too long"},
      {"replace from a missing file",
       [&] { return files_.ReplaceWith(PathOf("missing"), PathOf("sub")); },
       FileErrorKind::NotFound, u"No such file or directory"},
      {"remove", [&] { return files_.Remove(PathOf("missing")); }, FileErrorKind::NotFound,
       u"No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(c.call());
    EXPECT_EQ(files_.LastError(), (FileError{c.kind, c.reason}));
  }
  // /dev/full opens normally but refuses each write with ENOSPC. The reason is asked of the file
  // handle, since the failing call was made on it and not on files_.
  FileHandle full = files_.Open(u"/dev/full", kTruncateShared);
  ASSERT_NE(full, nullptr);
  EXPECT_FALSE(full->Write(Bytes("x")));
  EXPECT_EQ(full->LastError(), (FileError{FileErrorKind::NoSpace, u"No space left on device"}));
}

TEST_F(PosixFileSystemTest, IdentitiesTellLinksOfOneFileFromOtherFiles) {
  Put("a", "1");
  // The same content as "a", so equal identities could not come from comparing bytes.
  Put("b", "1");
  std::filesystem::create_symlink(Native("a"), Native("symbolic"));
  std::filesystem::create_hard_link(Native("a"), Native("hard"));
  const std::optional<FileIdentity> a = files_.IdentityOf(PathOf("a"));
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(files_.IdentityOf(PathOf("symbolic")), a);
  EXPECT_EQ(files_.IdentityOf(PathOf("hard")), a);
  EXPECT_EQ(files_.IdentityOf(PathOf("./a")), a);
  EXPECT_NE(files_.IdentityOf(PathOf("b")), a);
  std::filesystem::create_directory(Native("sub"));
  // Only regular files have an identity here: a folder, a missing path and a device all give
  // nullopt.
  for (const char* none : {"sub", "missing"})
    EXPECT_EQ(files_.IdentityOf(PathOf(none)), std::nullopt);
  EXPECT_EQ(files_.IdentityOf(u"/dev/null"), std::nullopt);
}

TEST_F(PosixFileSystemTest, ReplaceKeepsTheTargetsPermissions) {
  Put("target", "old");
  // Put makes "source" with the default mode, 0644 under a umask of 022, so a final 0640 can only
  // come from the old target.
  ASSERT_EQ(chmod(Native("target").c_str(), 0640), 0);
  // A root process gives the new file the old one's owner and group.
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(Native("target").c_str(), 65534, 65534), 0);
  }
  Put("source", "new");
  EXPECT_TRUE(files_.ReplaceWith(PathOf("source"), PathOf("target")));
  EXPECT_EQ(Get("target"), "new");
  EXPECT_EQ(Permissions("target"), 0640u);
  EXPECT_EQ(Names(), std::vector<std::string>{"target"});
  struct stat status {};
  ASSERT_EQ(stat(Native("target").c_str(), &status), 0);
  // Only root may give a file to another owner, so for other users the replaced file is expected
  // to carry the process's own ids.
  EXPECT_EQ(status.st_uid, root ? 65534u : geteuid());
  EXPECT_EQ(status.st_gid, root ? 65534u : getegid());

  Put("source", "moved");
  EXPECT_TRUE(files_.ReplaceWith(PathOf("source"), PathOf("fresh"))) << "a missing target";
  EXPECT_EQ(Get("fresh"), "moved");

  EXPECT_FALSE(files_.ReplaceWith(PathOf("missing"), PathOf("target")));
  std::filesystem::create_directory(Native("sub"));
  Put("source", "x");
  // A file cannot take the place of a folder. The source must survive the failure, which the first
  // Remove below proves by succeeding.
  EXPECT_FALSE(files_.ReplaceWith(PathOf("source"), PathOf("sub")));
  EXPECT_EQ(Get("target"), "new");
  EXPECT_TRUE(files_.Remove(PathOf("source")));
  EXPECT_FALSE(files_.Remove(PathOf("source")));
}

TEST_F(PosixFileSystemTest, ReplacingALinkedFileUpdatesItAndKeepsTheLink) {
  std::filesystem::create_directory(Native("real"));
  Put("real/s.ini", "old");
  std::filesystem::create_symlink(Native("real/s.ini"), Native("link.ini"));
  // Renaming a new file onto the link's own path would turn the link into a plain file and leave
  // real/s.ini old, so the replacement has to happen at the link's end.
  EXPECT_TRUE(ReplaceFileContent(files_, PathOf("link.ini"), Bytes("new")));
  EXPECT_TRUE(std::filesystem::is_symlink(Native("link.ini")));
  EXPECT_EQ(Get("real/s.ini"), "new");
  EXPECT_EQ(Names(), (std::vector<std::string>{"link.ini", "real"}));

  // A dangling link makes the file it names, as writing into it would.
  std::filesystem::create_symlink("real/made.ini", Native("dangling.ini"));
  // The target is relative and must be taken from the link's folder, not from the current folder
  // of the process.
  EXPECT_TRUE(ReplaceFileContent(files_, PathOf("dangling.ini"), Bytes("made")));
  EXPECT_TRUE(std::filesystem::is_symlink(Native("dangling.ini")));
  EXPECT_EQ(Get("real/made.ini"), "made");
}

TEST_F(PosixFileSystemTest, APlaceIsTheResolvedFolderAndTheNameAtTheEndOfLinks) {
  std::filesystem::create_directory(Native("sub"));
  std::filesystem::create_symlink(".", Native("here"));
  std::filesystem::create_symlink("sub/target", Native("link"));
  // The scratch folder may itself be reached through links, so the expected places are built on
  // its resolved path. realpath allocates the result, which is freed once it is copied.
  char* real = realpath(folder_.c_str(), nullptr);
  ASSERT_NE(real, nullptr);
  const Text base = TextFromUtf8(real) + u"/";
  free(real);
  // Links in the folder part, such as "here", are resolved without setting throughLink; only a
  // link at the last name sets it. "link" has a place although sub/target is never made, while
  // "sub/.." ends in no file name and a missing folder cannot be resolved.
  const struct {
    std::string path;
    std::optional<FilePlace> place;
  } cases[] = {
      {"new", FilePlace{base + u"new", false}},
      {"sub/../new", FilePlace{base + u"new", false}},
      {"here/here/new", FilePlace{base + u"new", false}},
      {"link", FilePlace{base + u"sub/target", true}},
      {"missing/new", std::nullopt},
      {"sub/..", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const std::optional<FilePlace> place = files_.PlaceOf(PathOf(c.path));
    ASSERT_EQ(place.has_value(), c.place.has_value());
    // The ASSERT above has shown that both sides agree, so here both are empty and there is
    // nothing to compare.
    if (!place) continue;
    EXPECT_EQ(place->place, c.place->place);
    EXPECT_EQ(place->throughLink, c.place->throughLink);
  }
}

TEST_F(PosixFileSystemTest, ReplaceFileContentLeavesNoTemporaryFile) {
  Put("s.ini", "old");
  // 0604 is a mode new files hardly ever get by default, so finding it afterwards shows that it
  // was carried over.
  ASSERT_EQ(chmod(Native("s.ini").c_str(), 0604), 0);
  EXPECT_TRUE(ReplaceFileContent(files_, PathOf("s.ini"), Bytes("new content")));
  EXPECT_EQ(Get("s.ini"), "new content");
  EXPECT_EQ(Permissions("s.ini"), 0604u);
  EXPECT_EQ(Names(), std::vector<std::string>{"s.ini"});
  EXPECT_FALSE(ReplaceFileContent(files_, PathOf("missing/s.ini"), Bytes("x")));
}

}  // namespace
}  // namespace vx
