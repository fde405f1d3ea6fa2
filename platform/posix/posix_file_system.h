// The file seam over POSIX files: open(2), read(2), write(2), ftruncate(2), rename(2). Paths are
// the UTF-8 form of the texts, a carried byte (U+DC80..U+DCFF, see TextFromUtf8Escaped) giving
// back its byte, so that every name a POSIX file can have round-trips.
#pragma once

#include <optional>
#include <string>

#include "platform/file_system.h"

namespace vx {

// Share modes: POSIX has none, so FileShare is not enforced; other processes may read and write
// a file while a handle is open. The attributes have no POSIX counterpart and are ignored too.
//
// Locking: files are not locked. Whole-file rewrites go through ReplaceFileContent, so a reader
// sees either the old or the new file, never a mix; of two writers replacing the same file at
// about the same time the later one wins, which advisory locks (honoured only by processes that
// ask for them) would not change for other programs anyway.
class PosixFileSystem final : public FileSystem {
 public:
  // open(2) with the mode's access and disposition (TruncateExisting needs write access). New
  // files get mode 0666 less the umask. A folder never opens; an empty path or one holding
  // U+0000 neither.
  // Opened with write access, a name of an open stream (StreamNameOf: /dev/stdout, /dev/fd/N)
  // is never truncated: a descriptor of this process is duplicated, so that writes go where
  // the stream stands; another process's is opened to append.
  FileHandle Open(const Text& path, const FileOpenMode& mode) override;
  // Creates ".vxt" + eight random letters or digits + ".tmp" in the folder of path (of the file
  // it links to, for a symbolic link), with O_EXCL so that it is new, mode 0666 less the umask.
  // Until it is renamed or removed through this class, SIGINT, SIGTERM and SIGHUP remove it.
  FileHandle CreateTemporaryBeside(const Text& path, Text* tempPath) override;
  // Refuses an existing to that this process may not write (faccessat with the effective ids),
  // gives from the permission bits, the owner and the group of an existing to (as far as the
  // process may), and renames it over to. For a to that is a symbolic link, the file it links to
  // is replaced and the link stays. False, with both files as they were, when any step fails.
  bool ReplaceWith(const Text& from, const Text& to) override;
  // unlink(2); false when that fails.
  bool Remove(const Text& path) override;
  // fsync(2) of the folder that holds path (of the file it links to, for a symbolic link), as
  // rename(2) needs to survive a crash of the system; a file system that refuses to sync a
  // folder (EINVAL) counts as done.
  bool FlushFolderOf(const Text& path) override;
  // stat(2): a regular file, a folder, anything else (a device, a pipe, a socket) Other; a
  // name of an open stream (StreamNameOf) is Other too.
  PathKind KindOf(const Text& path) override;
  // stat(2): the device and inode number of a regular file.
  std::optional<FileIdentity> IdentityOf(const Text& path) override;
  std::optional<FilePlace> PlaceOf(const Text& path) override;
  // readdir(3), and for each entry lstat(2) (a link) and stat(2) (its kind; a link that leads
  // nowhere is Missing).
  std::optional<std::vector<FolderEntry>> ListFolder(const Text& folder) override;
  // In $TMPDIR, else /tmp: a file of no name (O_TMPFILE), or one removed as soon as it is made.
  FileHandle CreateScratchFile() override;
  // The errno of the last failed call, in strerror's words.
  FileError LastError() const override;

 private:
  std::optional<std::string> Native(const Text& path);
  bool Failed(bool failed);

  FileError lastError_;
};

}  // namespace vx
