// A complete file system in memory for tests: files and folders by path, read-only and hidden
// files, files held open by another process, the sharing rules of Windows' CreateFileW between
// handles, injectable failures, and a log of every call.
//
// Paths are plain texts matched exactly ("C:\a" and "c:\a" are two files); the folder of a path
// is its text up to the last "/" or "\", and a path without either lies in the current folder,
// which always exists. Handles must not be used after their MemoryFileSystem is destroyed; if
// they are, every call on them fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/text.h"
#include "platform/file_system.h"

namespace vx {

enum class FileCallKind {
  Open,
  Size,
  Read,
  Write,
  Rewind,
  Seek,
  Truncate,
  Flush,
  Close,
  CreateTemporary,
  Replace,
  Remove,
  FlushFolder
};

// One call that a MemoryFileSystem or one of its handles received.
struct FileCall {
  FileCallKind kind = FileCallKind::Open;
  // The file concerned: the opened path for Open and every call on its handle, the temporary
  // file's name for CreateTemporary (empty when it failed), the file replaced for Replace.
  Text path;
  Text fromPath;         // Replace: the file that took the place of path
  FileOpenMode mode{};   // Open: the mode asked for
  size_t requested = 0;  // Read: bytes asked for; Write: bytes given
  size_t done = 0;       // Read: bytes delivered; Write: bytes that reached the file
  bool ok = false;       // the call succeeded (a Read that delivered 0 bytes at the end is ok)
};

class MemoryFileSystem final : public FileSystem {
 public:
  // Matches every file in the failure injections below.
  static inline const Text kAnyFile{};

  MemoryFileSystem();
  ~MemoryFileSystem() override;
  MemoryFileSystem(const MemoryFileSystem&) = delete;
  MemoryFileSystem& operator=(const MemoryFileSystem&) = delete;

  // --- FileSystem ---

  // Opens as CreateFileW would: a missing file opens only with CreateAlways (and only in an
  // existing folder); a read-only file refuses write access; CreateAlways fails on an existing
  // hidden or read-only file (the modes carry no hidden attribute to match it), TruncateExisting
  // needs write access and keeps the file hidden; an open that the share modes of the file's
  // other holders exclude, or that they exclude in return, fails.
  FileHandle Open(const Text& path, const FileOpenMode& mode) override;
  // Creates path + ".tmp" + a number, the first such name that is free, open for writing.
  FileHandle CreateTemporaryBeside(const Text& path, Text* tempPath) override;
  // Fails when from is missing, when either file is open (no mode shares deletion, as on
  // Windows), when to is read-only or a folder, or when to's folder is missing. A replaced file
  // keeps its hidden attribute.
  bool ReplaceWith(const Text& from, const Text& to) override;
  // Fails for a missing, open or read-only file.
  bool Remove(const Text& path) override;
  // Logged with path; fails (InputOutput) after FailFlush of path or of kAnyFile.
  bool FlushFolderOf(const Text& path) override;
  // A file is a RegularFile unless SetDevice marked it; a folder (the current folder "" too) is
  // a Folder. Not logged: asking changes nothing.
  PathKind KindOf(const Text& path) override;
  // The files and folders directly in folder (a trailing separator ignored); nullopt, NotFound,
  // for a folder that does not exist. There are no links.
  std::optional<std::vector<FolderEntry>> ListFolder(const Text& folder) override;
  // Each file but a device has an identity of its own (there are no links); a folder has none.
  std::optional<FileIdentity> IdentityOf(const Text& path) override;
  // The failures give these kinds: a missing file or folder (also by FailNextOpen) NotFound, a
  // folder IsFolder, a read-only or hidden file AccessDenied, a file open elsewhere InUse,
  // FailCreateTemporary and FailReplace AccessDenied; on handles, an injected write or close
  // failure NoSpace, a read, size or flush failure InputOutput.
  FileError LastError() const override;

  // --- Setting up (these are not logged) ---

  // Adds the folder and every folder above it; trailing separators are ignored.
  void AddFolder(const Text& path);
  // Creates the file with bytes, or gives an existing one these bytes; adds its folder. Throws
  // std::invalid_argument for an empty path or the path of a folder.
  void SetFile(const Text& path, std::string_view bytes);
  // Marks an existing file read-only or hidden (std::invalid_argument when it is missing).
  void SetReadOnly(const Text& path, bool readOnly = true);
  void SetHidden(const Text& path, bool hidden = true);
  // Makes an existing file stand for a device or a pipe: KindOf gives Other; its bytes are read
  // and written as a file's, but it has no size and cannot seek (std::invalid_argument when it
  // is missing).
  void SetDevice(const Text& path);
  // Lets another process hold the existing file open with access, sharing it as the two flags
  // say, until ReleaseElsewhere (std::invalid_argument when the file is missing).
  void HoldElsewhere(const Text& path, FileAccess access, bool othersMayRead, bool othersMayWrite);
  void ReleaseElsewhere(const Text& path);

  // --- Inspection ---

  bool FileExists(const Text& path) const;
  bool FolderExists(const Text& path) const;
  // The file's bytes, or nullopt when there is no such file.
  std::optional<std::string> Content(const Text& path) const;
  bool IsReadOnly(const Text& path) const;
  bool IsHidden(const Text& path) const;
  // Every file's path, in sorted order.
  std::vector<Text> FilePaths() const;
  // Handles opened by this file system and not yet closed.
  size_t OpenHandleCount() const;
  const std::vector<FileCall>& Calls() const { return calls_; }
  // The logged calls of one kind, for one file or (kAnyFile) for all.
  std::vector<FileCall> CallsOf(FileCallKind kind, const Text& path = kAnyFile) const;
  void ClearCalls() { calls_.clear(); }

  // --- Failure injection. A path of kAnyFile matches every file. Apart from FailNextOpen, an
  // injection lasts until ClearFailures and applies to handles already open, too. ---

  // The next Open of path fails (calling it twice fails the next two).
  void FailNextOpen(const Text& path);
  // Size fails on handles of path.
  void FailSize(const Text& path);
  // Reads deliver the bytes before offset; a read that reaches past it comes back short, and a
  // read from offset on fails (FailReadsAfter) or gives 0 as at the end (EndReadsAfter).
  void FailReadsAfter(const Text& path, uint64_t offset);
  void EndReadsAfter(const Text& path, uint64_t offset);
  // Every read delivers at most most bytes although more are there.
  void LimitReadSize(const Text& path, size_t most);
  // Once a handle of path has written bytes in all, the write that crosses the limit writes its
  // part up to it and gives false, and later writes write nothing.
  void FailWritesAfter(const Text& path, uint64_t bytes);
  // Close fails as on a full disk: what the handle wrote never reaches the file, which keeps
  // the bytes it had when the handle was opened (empty for a file created or truncated then).
  void FailClose(const Text& path);
  // Flush fails on handles of path.
  void FailFlush(const Text& path);
  void FailCreateTemporary();
  void FailReplace();
  void ClearFailures();

 private:
  class MemoryFile;
  struct Holder {
    bool read = false;
    bool write = false;
    bool shareRead = false;
    bool shareWrite = false;
  };
  struct Node {
    std::string bytes;
    bool readOnly = false;
    bool hidden = false;
    bool device = false;
    std::vector<Holder> elsewhere;
    std::vector<const Holder*> handles;  // the holders of this file system's open handles
  };
  struct ReadRule {
    std::optional<uint64_t> failAfter;
    std::optional<uint64_t> endAfter;
    std::optional<size_t> mostPerRead;
  };

  Node* Find(const Text& path);
  const Node* Find(const Text& path) const;
  Node& Existing(const Text& path);
  FileErrorKind OpenRefusal(const Text& path, const FileOpenMode& mode);
  FileErrorKind ReplaceRefusal(const Text& from, const Text& to) const;
  static bool SharingAllows(const Node& node, const Holder& wanted);
  static bool IsHeld(const Node& node);
  bool Matches(const std::set<Text>& paths, const Text& path) const;
  FileHandle MakeHandle(const Text& path, Node& node, const FileOpenMode& mode);
  void Forget(MemoryFile* handle);
  void Log(FileCall call) { calls_.push_back(std::move(call)); }

  std::map<Text, std::unique_ptr<Node>> files_;
  std::set<Text> folders_;
  std::set<MemoryFile*> openHandles_;
  std::vector<FileCall> calls_;
  uint64_t nextTemporary_ = 1;

  std::map<Text, int> failingOpens_;
  std::set<Text> failingSizes_;
  std::map<Text, ReadRule> readRules_;
  std::map<Text, uint64_t> writeLimits_;
  std::set<Text> failingCloses_;
  std::set<Text> failingFlushes_;
  FileError lastError_;
  bool failCreateTemporary_ = false;
  bool failReplace_ = false;
};

}  // namespace vx
