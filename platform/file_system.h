// The file seam: the few file operations that the settings file and the conversion run need.
// The open modes are shaped after CreateFileW so that the Windows implementation makes exactly
// those calls; other platforms map them as their files allow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/text.h"
#include "platform/file_error.h"
#include "platform/file_identity.h"

namespace vx {

enum class FileAccess { Read, Write, ReadWrite };
// What other openers may do with the file while this handle is open.
enum class FileShare { Read, ReadWrite };
enum class FileDisposition { OpenExisting, CreateAlways, TruncateExisting };
// None is 0; Normal is FILE_ATTRIBUTE_NORMAL.
enum class FileAttributes { None, Normal };

struct FileOpenMode {
  FileAccess access;
  FileShare share;
  FileDisposition disposition;
  FileAttributes attributes;
};

// The modes the program opens files with.
// An existing file for reading, while others may read it.
inline constexpr FileOpenMode kReadShared{FileAccess::Read, FileShare::Read,
                                          FileDisposition::OpenExisting, FileAttributes::Normal};
// An existing file for reading and writing, while others may read it.
inline constexpr FileOpenMode kReadWriteShared{
    FileAccess::ReadWrite, FileShare::Read, FileDisposition::OpenExisting, FileAttributes::Normal};
// An existing file for reading, while others may even write it.
inline constexpr FileOpenMode kReadAnyShared{FileAccess::Read, FileShare::ReadWrite,
                                             FileDisposition::OpenExisting, FileAttributes::Normal};
// A file created afresh (an existing one loses its content) for reading and writing, while
// others may read it.
inline constexpr FileOpenMode kCreateShared{FileAccess::ReadWrite, FileShare::Read,
                                            FileDisposition::CreateAlways, FileAttributes::Normal};
// An existing file cut to zero bytes for writing, while others may read it: an output written in
// place (a device, a pipe) or an existing output that cannot be created afresh (a hidden file).
inline constexpr FileOpenMode kTruncateShared{
    FileAccess::Write, FileShare::Read, FileDisposition::TruncateExisting, FileAttributes::None};

// An open file. Destroying it closes it without reporting.
class File {
 public:
  virtual ~File() = default;
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // The size in bytes of a file on a disk, or nullopt when it cannot be had or says nothing: a
  // pipe, a device, a file of the system's own (/proc) that reports 0 or a page whatever it
  // holds. Such a file is read to its end instead.
  virtual std::optional<uint64_t> Size() = 0;
  // Reads up to buffer.size() bytes at the current position: the count, 0 at the end of the
  // file, or nullopt when the read failed.
  virtual std::optional<size_t> Read(std::span<uint8_t> buffer) = 0;
  // Writes all bytes at the current position; false when not all of them were written.
  virtual bool Write(std::span<const uint8_t> bytes) = 0;
  // Moves to the start of the file; false on failure.
  virtual bool Rewind() = 0;
  // Moves to offset bytes from the start (past the end too: reads then give 0). False when the
  // file cannot seek, as a pipe cannot; the position is then unchanged. The default cannot.
  virtual bool SeekTo(uint64_t offset) {
    static_cast<void>(offset);
    return false;
  }
  // Cuts the file at the current position; false on failure.
  virtual bool TruncateHere() = 0;
  // Puts what was written on the disk itself (fsync, FlushFileBuffers), so that it survives a
  // crash of the system; false on failure. A pipe or a device, which has no disk to sync, counts
  // as flushed.
  virtual bool Flush() = 0;
  // Writes out what is buffered and closes; false when that failed (a full disk, say). Later
  // calls do nothing and give true.
  virtual bool Close() = 0;
  // Why the last call on this handle that failed did so; kind None while none has.
  virtual FileError LastError() const = 0;
};

// What a path names, for a program that must not replace a device or a pipe by a file.
enum class PathKind {
  Missing,      // nothing there, or it cannot be examined
  RegularFile,  // a file (also through a symbolic link)
  Folder,
  Other,  // a device, a pipe, a socket, an open stream: written in place, never replaced
};

// Where a path leads: see FileSystem::PlaceOf.
struct FilePlace {
  Text place;                // the resolved folder and the name, compared exactly
  bool throughLink = false;  // path ends in a symbolic link that leads elsewhere
};

// One entry of a folder.
struct FolderEntry {
  Text name;          // without the folder
  PathKind kind;      // what it names, following a symbolic link
  bool link = false;  // a symbolic link (or a junction): a walk does not go into its folder
};

// A move-only owner of an open file; empty when an open failed.
using FileHandle = std::unique_ptr<File>;

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens path in mode; an empty handle when the open fails. A folder never opens.
  virtual FileHandle Open(const Text& path, const FileOpenMode& mode) = 0;

  // Creates a new, empty file with a name of its own in the folder of path, open for writing,
  // and sets *tempPath to its name; an empty handle when that fails.
  virtual FileHandle CreateTemporaryBeside(const Text& path, Text* tempPath) = 0;

  // A file of no name (in the system's folder for temporary files), open for reading and writing,
  // that only this process sees and that is gone once it is closed or the process ends: room to
  // keep data aside whatever its size. An empty handle when none can be made, also where the
  // system has no such file (the default).
  virtual FileHandle CreateScratchFile() { return nullptr; }

  // Puts the file from in the place of to in one step, replacing an existing to, which then
  // keeps its permissions (or attributes). Nothing is flushed to the disk. Fails when to exists
  // but may not be written (read-only). On false both files are as they were.
  virtual bool ReplaceWith(const Text& from, const Text& to) = 0;

  // Removes the file; false when it could not be removed.
  virtual bool Remove(const Text& path) = 0;

  // Puts on the disk the folder entry that names path now (after ReplaceWith, or after path was
  // created), so that a crash of the system keeps the file under its name; false on failure. A
  // folder that cannot be synced by itself (a file system that does not support it) counts as
  // done.
  virtual bool FlushFolderOf(const Text& path) = 0;

  // What path names now, following symbolic links. Never fails: a path that cannot be examined
  // is Missing.
  virtual PathKind KindOf(const Text& path) = 0;

  // The identity of the regular file that path names now (following links); nullopt for a
  // missing path, a folder, a device or a pipe. Never changes a file's last access time.
  virtual std::optional<FileIdentity> IdentityOf(const Text& path) = 0;

  // Where the file that path names is kept, or would be made when it does not exist yet: its
  // folder resolved to one spelling (links and ".." followed, as the system follows them) and its
  // name, after a symbolic link at the end of path (a dangling one too) has been followed, since
  // writing to path writes to that file. Two paths with the same place name one file. nullopt
  // when the folder cannot be resolved (it does not exist), or where the system has no such
  // notion; the default.
  virtual std::optional<FilePlace> PlaceOf(const Text& path) {
    static_cast<void>(path);
    return std::nullopt;
  }

  // The entries of folder, without "." and "..", in no particular order; nullopt when it
  // cannot be listed (LastError says why). The default lists nothing: nullopt.
  virtual std::optional<std::vector<FolderEntry>> ListFolder(const Text& folder);

  // Why the last call above that failed did so; kind None while none has.
  virtual FileError LastError() const = 0;
};

// How ReplaceFileContent puts the new content in place.
struct ReplaceOptions {
  // The new content is put on the disk before it takes the old one's place, and the folder's
  // entry after, so that a crash of the system leaves the old bytes or the new ones; for
  // hand-written data that cannot be made again. Without it, a crash soon after the replacement
  // may leave an empty file.
  bool flush = false;
  // When no temporary file can be made beside path (a folder that may not be written, say), path
  // itself is written: created afresh, or truncated when that is refused (an existing hidden
  // file). A failure part-way then leaves it cut short.
  bool inPlaceWithoutTemporary = false;
  // When path already holds exactly the new content, it is left as it is (its bytes, its
  // modification time, its identity) and the temporary file is removed: what is built from it
  // need not be built again. Costs reading both files once; a path written in place (above) is
  // written all the same.
  bool keepIdentical = false;
};

struct ReplaceResult {
  bool ok = false;
  // Why it failed; kind None when the writer gave up without a failed write of its own.
  FileError error;
};

// Writes the whole new content of a file: receives the open file, writes to it, and returns
// false to give up (after a failed write or for a reason of its own).
using ContentWriter = std::function<bool(File&)>;

// Replaces the whole content of path with what write writes, so that path holds either its old
// bytes or the new ones, never a mix: the content goes to a temporary file beside path, which
// then takes its place in one step. A path that does not exist yet is created. On failure path
// is as it was and no temporary file is left (but see options.inPlaceWithoutTemporary); only a
// failed flush of the folder (options.flush) comes after path holds the new content.
ReplaceResult ReplaceFileContent(FileSystem& files, const Text& path, const ContentWriter& write,
                                 const ReplaceOptions& options);

// Writes the whole content of an output as vxt writes every file it makes: a device, a pipe or
// an open stream (PathKind::Other: /dev/null, a FIFO, /dev/stdout) is written where it stands,
// never replaced by a file (flushed with options.flush as far as it can be); a folder is refused
// (IsFolder); anything else goes through ReplaceFileContent with options.
ReplaceResult WriteOutputContent(FileSystem& files, const Text& path, const ContentWriter& write,
                                 const ReplaceOptions& options);

// The whole content of an open file, read from its position to its end. The size the file
// reports only sizes the first read: pipes and files in /proc report 0, and are read to their
// end all the same. nullopt, with why in *error when error is given, when a read fails (the
// file's error), when the file ends before the size it reported (it is being cut: InputOutput),
// or when it goes on for more than maxBeyondSize bytes past that size or its memory cannot be
// had (TooLarge).
std::optional<std::string> ReadFileContent(File& file, uint64_t maxBeyondSize,
                                           FileError* error = nullptr);

// Replaces the whole content of path with bytes, flushed to the disk first (for the settings
// file). False, leaving path as it was and no temporary file behind, when that fails.
bool ReplaceFileContent(FileSystem& files, const Text& path, std::span<const uint8_t> bytes);

}  // namespace vx
