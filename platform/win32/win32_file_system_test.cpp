/*
 * Runs Win32FileSystem on real files in a test folder and checks the outcome from outside, through
 * TestFolder and direct Win32 calls. Handles matter throughout: a file usually has to be closed
 * before it is read back or replaced, because the share mode of an open handle would get in the
 * way. LastError is read right after the failing call, since the next failure overwrites it.
 * Checks that depend on access rights or on the read-only attribute are left out where the system
 * does not enforce them.
 */
#include "platform/win32/win32_file_system.h"

#include <windows.h>
#include <gtest/gtest.h>
// After windows.h, which it needs.
#include <sddl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/win32_text.h"
#include "test_support/win32/test_folder.h"

namespace vx {
namespace {

// The span does not own its bytes. In a call such as Write(BytesOf("HEY")) the temporary string
// lives until the call has returned; a span kept longer would dangle.
std::span<const uint8_t> BytesOf(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Reads from the current position to the end, which lets the tests check where a seek has landed.
// The eleven bytes of "hello world" arrive as 3, 3, 3 and 2, and a fifth read gives 0. A failed
// read also ends the loop, so an error shows up as missing text.
std::string ReadAll(File& file) {
  std::string bytes;
  uint8_t buffer[3];  // small, so that reading takes several calls
  while (auto count = file.Read(buffer)) {
    if (*count == 0) break;
    bytes.append(reinterpret_cast<const char*>(buffer), *count);
  }
  return bytes;
}

// GoogleTest makes a new fixture for each test, so no test sees another's files or its last error.
class Win32FileSystemTest : public ::testing::Test {
 protected:
  TestFolder folder_;
  Win32FileSystem files_;
};

TEST_F(Win32FileSystemTest, ReadsWritesRewindsAndCutsAFile) {
  const Text path = folder_.Write(u"data.bin", "hello world");
  FileHandle file = files_.Open(path, kReadWriteShared);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Size(), 11u);
  EXPECT_EQ(ReadAll(*file), "hello world");
  // Offset 6 is just past "hello ".
  ASSERT_TRUE(file->SeekTo(6));
  EXPECT_EQ(ReadAll(*file), "world");
  // Moving beyond the end succeeds on Windows and does not lengthen the file; the read there
  // simply finds nothing.
  ASSERT_TRUE(file->SeekTo(1000));
  EXPECT_EQ(ReadAll(*file), "");
  ASSERT_TRUE(file->Rewind());
  ASSERT_TRUE(file->Write(BytesOf("HEY")));
  // The write replaced three of the eleven bytes and left the position at 3, where the file is now
  // cut. Without the cut it would read "HEYlo world".
  ASSERT_TRUE(file->TruncateHere());
  EXPECT_EQ(file->Size(), 3u);
  EXPECT_TRUE(file->Close());
  EXPECT_TRUE(file->Close());  // a second close does nothing
  EXPECT_EQ(TestFolder::Read(path), "HEY");
}

TEST_F(Win32FileSystemTest, AScratchFileKeepsWhatIsWrittenAndGoesWhenClosed) {
  FileHandle scratch = files_.CreateScratchFile();
  ASSERT_NE(scratch, nullptr);
  ASSERT_TRUE(scratch->Write(BytesOf("kept aside")));
  // The write left the position at 10, where a read would find nothing.
  ASSERT_TRUE(scratch->Rewind());
  uint8_t buffer[16] = {};
  // Sixteen bytes are asked for and ten exist: a short count is a success, not an error.
  EXPECT_EQ(scratch->Read(buffer), std::optional<size_t>(10));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), 10), "kept aside");
  EXPECT_TRUE(scratch->Close());
}

// The access rights of a file in the form of security descriptor strings ("D:P(A;;FA;;;OW)").
std::wstring RightsOf(const Text& path) {
  DWORD needed = 0;
  // Called without a buffer, it fails on purpose and reports the size needed. If needed is still
  // 0, there are no rights to read and the function gives an empty string.
  GetFileSecurityW(WideOf(path), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
  std::vector<unsigned char> descriptor(needed);
  wchar_t* text = nullptr;
  if (needed == 0 ||
      !GetFileSecurityW(WideOf(path), DACL_SECURITY_INFORMATION, descriptor.data(), needed,
                        &needed) ||
      !ConvertSecurityDescriptorToStringSecurityDescriptorW(
          descriptor.data(), SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
    return L"";
  }
  std::wstring rights = text;
  // The conversion allocated the string, and LocalFree is its matching release; rights already
  // holds a copy.
  LocalFree(text);
  return rights;
}

TEST_F(Win32FileSystemTest, TheTemporaryFileOfAProtectedFileIsProtectedFromTheStart) {
  const Text target = folder_ / u"secret.inc";
  FileHandle file = files_.Open(target, kCreateShared);
  ASSERT_NE(file, nullptr);
  // Has to be closed before CreateTemporaryBeside: ProtectedRightsOf opens the target for DELETE,
  // which this handle does not share, and on failure the temporary file would get the folder's
  // rights instead.
  file->Close();
  // Only administrators and the system may use it, and nothing comes from the folder.
  PSECURITY_DESCRIPTOR owner = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
      L"D:P(A;;FA;;;BA)(A;;FA;;;SY)", SDDL_REVISION_1, &owner, nullptr));
  const bool set = SetFileSecurityW(WideOf(target), DACL_SECURITY_INFORMATION, owner);
  LocalFree(owner);
  // The later comparisons use what the system reads back, not the string above, because it may
  // write the same rights in another form.
  const std::wstring rights = RightsOf(target);
  if (!set || rights.empty()) GTEST_SKIP() << "this system keeps no access rights on files";
  Text tempPath;
  FileHandle temp = files_.CreateTemporaryBeside(target, &tempPath);
  ASSERT_NE(temp, nullptr);
  // Checked while the file is still empty, so the rights were there before the first byte of
  // content.
  EXPECT_EQ(RightsOf(tempPath), rights);
  ASSERT_TRUE(temp->Write(BytesOf("new")));
  // The handle shares nothing but deletion, so ReplaceFileW could not open the file for its
  // content while it stayed open.
  ASSERT_TRUE(temp->Close());
  // Put in place as every output is: the rights stay (Wine's ReplaceFileW takes the new file's),
  // no temporary file is left.
  EXPECT_TRUE(files_.ReplaceWith(tempPath, target));
  EXPECT_EQ(RightsOf(target), rights);
  EXPECT_EQ(folder_.Listing(), L"secret.inc;");
}

TEST_F(Win32FileSystemTest, DispositionsCreateTruncateOrRequireTheFile) {
  const Text missing = folder_ / u"missing.bin";
  EXPECT_EQ(files_.Open(missing, kReadShared), nullptr);
  EXPECT_EQ(files_.Open(missing, kTruncateShared), nullptr);
  // Neither OPEN_EXISTING nor TRUNCATE_EXISTING may leave a new file behind when it fails.
  EXPECT_FALSE(TestFolder::Exists(missing));

  const Text created = folder_ / u"created.inc";
  FileHandle file = files_.Open(created, kCreateShared);
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->Write(BytesOf("abc")));
  // Destroying the file closes its handle, so that Read can open it.
  file.reset();
  EXPECT_EQ(TestFolder::Read(created), "abc");

  // The returned handle is a temporary that closes at the end of the statement. Opening alone has
  // emptied the file, as nothing is written.
  EXPECT_NE(files_.Open(created, kCreateShared), nullptr);
  EXPECT_EQ(TestFolder::Read(created), "");
  // Filled again, since truncating an already empty file would prove nothing.
  folder_.Write(u"created.inc", "abc");
  EXPECT_NE(files_.Open(created, kTruncateShared), nullptr);
  EXPECT_EQ(TestFolder::Read(created), "");
}

TEST_F(Win32FileSystemTest, AFolderNeverOpens) {
  CreateDirectoryW(WideOf(folder_ / u"sub"), nullptr);
  // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS, which Open does not pass.
  EXPECT_EQ(files_.Open(folder_ / u"sub", kReadShared), nullptr);
  EXPECT_EQ(files_.Open(folder_ / u"sub", kReadAnyShared), nullptr);
  EXPECT_EQ(files_.Open(folder_.path(), kReadShared), nullptr);
  EXPECT_EQ(files_.Open(u"", kReadShared), nullptr);
}

TEST_F(Win32FileSystemTest, KindsOfPaths) {
  const Text file = folder_.Write(u"f.bin", "x");
  CreateDirectoryW(WideOf(folder_ / u"sub"), nullptr);
  EXPECT_EQ(files_.KindOf(file), PathKind::RegularFile);
  // KindOf does pass the backup flag, so it can tell a folder from a missing path.
  EXPECT_EQ(files_.KindOf(folder_ / u"sub"), PathKind::Folder);
  EXPECT_EQ(files_.KindOf(folder_ / u"missing"), PathKind::Missing);
}

TEST_F(Win32FileSystemTest, ListsAFoldersFilesAndFolders) {
  folder_.Write(u"f.bin", "x");
  folder_.Write(u"b\u00e9.txt", "");
  CreateDirectoryW(WideOf(folder_ / u"sub"), nullptr);
  std::optional<std::vector<FolderEntry>> entries = files_.ListFolder(folder_.path());
  ASSERT_TRUE(entries);
  // The system promises no order for a listing, so the entries are sorted before they are looked
  // up by index.
  std::sort(entries->begin(), entries->end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  // The three entries made above; "." and ".." are left out.
  ASSERT_EQ(entries->size(), 3u);
  EXPECT_EQ((*entries)[0].name, u"b\u00e9.txt");
  EXPECT_EQ((*entries)[0].kind, PathKind::RegularFile);
  EXPECT_EQ((*entries)[1].name, u"f.bin");
  EXPECT_EQ((*entries)[2].name, u"sub");
  EXPECT_EQ((*entries)[2].kind, PathKind::Folder);
  EXPECT_FALSE((*entries)[2].link);
  EXPECT_FALSE(files_.ListFolder(folder_ / u"missing"));
  EXPECT_EQ(files_.LastError().kind, FileErrorKind::NotFound);
}

TEST_F(Win32FileSystemTest, ShareModesDecideWhoMayOpenBesideAnotherHandle) {
  // The other handle is opened first with otherAccess and otherShare, then Open is tried with
  // mode. Windows checks both ways: each side's share mode has to allow the access the other one
  // has.
  struct Case {
    const char* what;
    DWORD otherAccess;
    DWORD otherShare;
    FileOpenMode mode;
    bool opens;
  };
  const DWORD readWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;
  // In the first case the writer shares reading and writing, yet the open fails because
  // kReadShared does not allow the writer's existing access. The second differs only in the new
  // handle's share mode, and it opens.
  const Case cases[] = {
      {"reader beside a writer", GENERIC_WRITE, readWrite, kReadShared, false},
      {"reader letting others write, beside a writer", GENERIC_WRITE, readWrite, kReadAnyShared,
       true},
      {"reader beside a reader", GENERIC_READ, FILE_SHARE_READ, kReadShared, true},
      {"writer beside a reader that shares reading only", GENERIC_READ, FILE_SHARE_READ,
       kReadWriteShared, false},
      {"reader beside a handle that shares nothing", GENERIC_READ, 0, kReadAnyShared, false},
  };
  const Text path = folder_.Write(u"held.bin", "x");
  for (const Case& c : cases) {
    // Opened directly, because FileOpenMode cannot express sharing nothing: ShareOf gives at least
    // FILE_SHARE_READ.
    HANDLE other = CreateFileW(WideOf(path), c.otherAccess, c.otherShare, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE) << c.what;
    // A handle that does open is closed at the end of this statement and cannot disturb the next
    // case.
    EXPECT_EQ(files_.Open(path, c.mode) != nullptr, c.opens) << c.what;
    CloseHandle(other);
  }
}

TEST_F(Win32FileSystemTest, AnOpenReadWriteHandleLetsOthersReadButNotWrite) {
  const Text path = folder_.Write(u"vxt.ini", "x");
  FileHandle held = files_.Open(path, kReadWriteShared);
  ASSERT_NE(held, nullptr);
  // The reader has to share writing itself, because held already has write access; otherwise it
  // would fail whatever held shares.
  HANDLE reader = CreateFileW(WideOf(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE);
  CloseHandle(reader);
  // This handle allows everything held does, so only the share mode of held can refuse it.
  HANDLE writer = CreateFileW(WideOf(path), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
}

TEST_F(Win32FileSystemTest, TemporaryFilesAreNewFilesBesideThePath) {
  const Text path = folder_ / u"vxt.ini";
  Text first, second;
  FileHandle a = files_.CreateTemporaryBeside(path, &first);
  // Asked for while the first file is still open. The process id in the two names is the same; the
  // counter keeps them apart.
  FileHandle b = files_.CreateTemporaryBeside(path, &second);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(first, second);
  // rfind from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(first.rfind(folder_.path() + u"\\", 0), 0u);
  EXPECT_TRUE(a->Write(BytesOf("abc")));
  a.reset();
  EXPECT_EQ(TestFolder::Read(first), "abc");

  Text none = u"unchanged";
  // A missing folder is not a taken name, so the loop stops after the first of its 16 attempts.
  // tempPath is written only on success.
  EXPECT_EQ(files_.CreateTemporaryBeside(folder_ / u"no\\such\\vxt.ini", &none), nullptr);
  EXPECT_EQ(none, u"unchanged");
  EXPECT_EQ(files_.LastError(), (FileError{FileErrorKind::NotFound, u"No such file or directory"}));
}

TEST_F(Win32FileSystemTest, TemporaryNamesDoNotGrowWithTheName) {
  Text shortName, longName;
  FileHandle a = files_.CreateTemporaryBeside(folder_ / u"a", &shortName);
  FileHandle b = files_.CreateTemporaryBeside(folder_ / Text(200, u'n'), &longName);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  const size_t folderLength = folder_.path().size() + 1;
  // The longest name is ".vxt", eight hex digits, "-", eight more and ".tmp": 25 characters,
  // however long the name of the target is.
  EXPECT_LT(longName.size() - folderLength, 32u);
  EXPECT_EQ(longName.substr(folderLength, 4), u".vxt");
  EXPECT_EQ(shortName.substr(0, folderLength), longName.substr(0, folderLength));
}

TEST_F(Win32FileSystemTest, FailuresGiveTheirReasonsAndFilesTheirIdentities) {
  EXPECT_EQ(files_.Open(folder_ / u"missing.bin", kReadShared), nullptr);
  EXPECT_EQ(files_.LastError(), FileErrorOf(FileErrorKind::NotFound));
  const Text path = folder_.Write(u"a.bin", "x");
  const Text other = folder_.Write(u"b.bin", "x");
  FileHandle held = files_.Open(path, kReadWriteShared);
  EXPECT_EQ(files_.Open(path, kReadWriteShared), nullptr) << "writing is not shared";
  // The system reports a sharing violation, which Win32Error turns into InUse.
  EXPECT_EQ(files_.LastError(), FileErrorOf(FileErrorKind::InUse));
  // Closed so that the refusal below can come only from the read-only attribute.
  held.reset();
  if (TestFolder::ReadOnlyIsEnforced()) {
    SetFileAttributesW(WideOf(other), FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(files_.ReplaceWith(path, other));
    EXPECT_EQ(files_.LastError(), FileErrorOf(FileErrorKind::AccessDenied));
    SetFileAttributesW(WideOf(other), FILE_ATTRIBUTE_NORMAL);
  }
  const std::optional<FileIdentity> identity = files_.IdentityOf(path);
  ASSERT_TRUE(identity.has_value());
  // Another spelling of the same path gives the same identity, because it comes from the volume
  // and the file index, not from the name. Files with equal content, such as a.bin and b.bin,
  // still differ.
  EXPECT_EQ(files_.IdentityOf(folder_.path() + u"\\.\\a.bin"), identity);
  EXPECT_NE(files_.IdentityOf(other), identity);
  EXPECT_EQ(files_.IdentityOf(folder_.path()), std::nullopt) << "a folder";
  EXPECT_EQ(files_.IdentityOf(folder_ / u"missing.bin"), std::nullopt);
}

TEST_F(Win32FileSystemTest, ReplacingKeepsTheReplacedFilesAttributes) {
  const Text target = folder_.Write(u"vxt.ini", "old");
  SetFileAttributesW(WideOf(target), FILE_ATTRIBUTE_HIDDEN);
  const Text source = folder_.Write(u"new.tmp", "new");
  ASSERT_TRUE(files_.ReplaceWith(source, target));
  EXPECT_EQ(TestFolder::Read(target), "new");
  // The new file has taken the old one's place and is not a copy, so its former name is gone.
  EXPECT_FALSE(TestFolder::Exists(source));
  EXPECT_NE(GetFileAttributesW(WideOf(target)) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

TEST_F(Win32FileSystemTest, ReplacingWorksWithNamesRelativeToTheCurrentDirectory) {
  folder_.Write(u"vxt.ini", "old");
  wchar_t previous[MAX_PATH];
  // The current directory belongs to the whole process, so it is remembered here and put back
  // below.
  GetCurrentDirectoryW(MAX_PATH, previous);
  ASSERT_TRUE(SetCurrentDirectoryW(WideOf(folder_.path())));
  Text temp;
  FileHandle file = files_.CreateTemporaryBeside(u"vxt.ini", &temp);
  ASSERT_NE(file, nullptr);
  file->Write(BytesOf("new"));
  file.reset();
  // The result is kept and checked only after the directory has been restored. Both names are
  // relative; ReplaceWith makes them full paths before it calls ReplaceFileW.
  const bool replaced = files_.ReplaceWith(temp, u"vxt.ini");
  SetCurrentDirectoryW(previous);
  EXPECT_TRUE(replaced);
  EXPECT_EQ(TestFolder::Read(folder_ / u"vxt.ini"), "new");
  EXPECT_EQ(folder_.Listing(), L"vxt.ini;");
}

TEST_F(Win32FileSystemTest, ReplacingAMissingFileMovesTheNewOneIntoPlace) {
  const Text source = folder_.Write(u"new.tmp", "new");
  // With no target to replace, ReplaceWith takes its MoveFileExW branch.
  ASSERT_TRUE(files_.ReplaceWith(source, folder_ / u"vxt.ini"));
  EXPECT_EQ(TestFolder::Read(folder_ / u"vxt.ini"), "new");
  EXPECT_EQ(folder_.Listing(), L"vxt.ini;");
}

TEST_F(Win32FileSystemTest, AFailedReplacementLeavesBothFilesAsTheyWere) {
  const Text target = folder_.Write(u"vxt.ini", "old");
  const Text source = folder_.Write(u"new.tmp", "new");
  {
    // Held open without delete sharing, as the settings file is while it is read.
    FileHandle held = files_.Open(target, kReadWriteShared);
    ASSERT_NE(held, nullptr);
    // This failure comes from ReplaceFileW itself and leaves both files under their names, so
    // ReplaceWith does not go on to move the source.
    EXPECT_FALSE(files_.ReplaceWith(source, target));
  }
  if (TestFolder::ReadOnlyIsEnforced()) {
    SetFileAttributesW(WideOf(target), FILE_ATTRIBUTE_READONLY);
    // Refused earlier than the case above: ReplaceWith sees the attribute and never calls
    // ReplaceFileW.
    EXPECT_FALSE(files_.ReplaceWith(source, target));
  }
  EXPECT_EQ(TestFolder::Read(target), "old");
  EXPECT_EQ(TestFolder::Read(source), "new");

  EXPECT_TRUE(files_.Remove(source));
  // The first call deleted the file, so the second has nothing to delete and reports failure.
  EXPECT_FALSE(files_.Remove(source));
}

TEST_F(Win32FileSystemTest, ReplaceFileContentSwapsTheWholeFileInOneStep) {
  // Longer than the new content, so that leftover bytes would show if the file were merely
  // overwritten.
  const Text target = folder_.Write(u"vxt.ini", "old content that is longer");
  SetFileAttributesW(WideOf(target), FILE_ATTRIBUTE_HIDDEN);
  ASSERT_TRUE(ReplaceFileContent(files_, target, BytesOf("new")));
  EXPECT_EQ(TestFolder::Read(target), "new");
  EXPECT_NE(GetFileAttributesW(WideOf(target)) & FILE_ATTRIBUTE_HIDDEN, 0u);
  // Only the target is listed, so no temporary file has stayed behind.
  EXPECT_EQ(folder_.Listing(), L"vxt.ini;");

  if (!TestFolder::ReadOnlyIsEnforced()) return;
  SetFileAttributesW(WideOf(target), FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(ReplaceFileContent(files_, target, BytesOf("newer")));
  EXPECT_EQ(TestFolder::Read(target), "new");
  // A failed replacement has to clean up after itself as well.
  EXPECT_EQ(folder_.Listing(), L"vxt.ini;");
}

}  // namespace
}  // namespace vx
