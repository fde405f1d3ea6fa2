// Files through kernel32: every open is one CreateFileW call with exactly the access, share mode,
// disposition and attributes of its FileOpenMode.
#pragma once

#include "platform/file_system.h"

namespace vx {

class Win32FileSystem final : public FileSystem {
 public:
  // One CreateFileW call with the mode's access, share mode, disposition and attributes, no
  // security attributes and no template. Empty when the call gives INVALID_HANDLE_VALUE or a null
  // handle; a folder never opens.
  FileHandle Open(const Text& path, const FileOpenMode& mode) override;

  // A new file (CREATE_NEW, shared only for deletion) in the folder of path, named ".vxt", the
  // process id, a counter and ".tmp"; empty when no such file can be made. Until it is moved or
  // removed through this class, Ctrl-C and the closing of the console remove it.
  FileHandle CreateTemporaryBeside(const Text& path, Text* tempPath) override;
  // In the user's folder for temporary files, removed by the system when it is closed.
  FileHandle CreateScratchFile() override;

  // ReplaceFileW, which keeps the attributes of to (hidden, say); MoveFileExW when to does not
  // exist yet. Nothing is flushed. Fails, changing nothing, when to is read-only or held open
  // without delete sharing.
  bool ReplaceWith(const Text& from, const Text& to) override;

  // DeleteFileW.
  bool Remove(const Text& path) override;

  // Nothing to do: NTFS records a rename in its own journal, and Win32 has no call that puts one
  // folder's entries on the disk; FlushFileBuffers on the file is all a program can do.
  bool FlushFolderOf(const Text& path) override;

  // A handle opened without access rights (with backup semantics, so that a folder opens too):
  // a disk file is a Folder or a RegularFile by its attributes, anything else (a device, a pipe)
  // Other.
  PathKind KindOf(const Text& path) override;

  // The volume serial number and file index (GetFileInformationByHandle) of a file on a disk.
  std::optional<FileIdentity> IdentityOf(const Text& path) override;
  std::optional<FilePlace> PlaceOf(const Text& path) override;

  // The GetLastError of the last failed call, as Win32Error gives it.
  // FindFirstFileW and FindNextFileW over folder\\*; a reparse point (a link, a junction) is a
  // link, its kind that of what it leads to.
  std::optional<std::vector<FolderEntry>> ListFolder(const Text& folder) override;
  FileError LastError() const override;

 private:
  bool Failed(bool failed);

  FileError lastError_;
};

}  // namespace vx
