#include "platform/posix/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <string>

#include "core/utf8.h"
#include "platform/posix/interrupt_cleanup.h"
#include "platform/posix/posix_error.h"
#include "platform/posix/stream_path.h"

namespace vx {
namespace {

constexpr mode_t kNewFileMode = 0666;  // less the umask
// A temporary file is the owner's alone while it is written: the output it stands in for may be
// protected, and its final permission bits are given just before it takes the output's place.
constexpr mode_t kTemporaryFileMode = 0600;
constexpr int kTemporaryAttempts = 100;

// The path as the system takes it, or nullopt for a path that names no file.
std::optional<std::string> NativePath(const Text& path) {
  std::string native = Utf8FromTextEscaped(path);
  if (native.empty() || native.find('\0') != std::string::npos) return std::nullopt;
  return native;
}

// Calls the system function again while it is interrupted by a signal.
template <typename Call>
auto Retried(Call call) {
  auto result = call();
  while (result == -1 && errno == EINTR) result = call();
  return result;
}

// Whether the file behind descriptor lies in a file system of the kernel's own, whose files
// report a size (0, or a page) that says nothing about what they hold.
bool OnKernelFileSystem(int descriptor) {
#ifdef __linux__
  struct statfs info {};
  if (fstatfs(descriptor, &info) != 0) return false;
  switch (static_cast<unsigned long>(info.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
#else
  static_cast<void>(descriptor);
  return false;
#endif
}

// Whether a failed fsync only says that the file has no disk to sync: a pipe, a device.
bool NothingToSync(int error) { return error == EINVAL || error == EROFS; }

class PosixFile final : public File {
 public:
  explicit PosixFile(int descriptor) : descriptor_(descriptor) {}
  ~PosixFile() override { Close(); }

  // Only a regular file's st_size is its size: a pipe's, a device's is 0 whatever comes.
  std::optional<uint64_t> Size() override {
    struct stat status {};
    if (!Usable() || Failed(fstat(descriptor_, &status) != 0)) return std::nullopt;
    if (!S_ISREG(status.st_mode) || OnKernelFileSystem(descriptor_)) return std::nullopt;
    return static_cast<uint64_t>(status.st_size);
  }

  std::optional<size_t> Read(std::span<uint8_t> buffer) override {
    if (!Usable()) return std::nullopt;
    const ssize_t count =
        Retried([&] { return ::read(descriptor_, buffer.data(), buffer.size()); });
    if (Failed(count < 0)) return std::nullopt;
    return static_cast<size_t>(count);
  }

  bool Write(std::span<const uint8_t> bytes) override {
    if (!Usable()) return false;
    while (!bytes.empty()) {
      const ssize_t count =
          Retried([&] { return ::write(descriptor_, bytes.data(), bytes.size()); });
      // A write that takes nothing although it did not fail: the disk is full.
      if (count == 0) errno = ENOSPC;
      if (Failed(count <= 0)) return false;
      bytes = bytes.subspan(static_cast<size_t>(count));
    }
    return true;
  }

  bool Rewind() override { return Usable() && !Failed(lseek(descriptor_, 0, SEEK_SET) != 0); }

  // A pipe's refusal (ESPIPE) is no error to report: the caller reads on instead.
  bool SeekTo(uint64_t offset) override {
    if (!Usable() || offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) {
      return false;
    }
    const auto target = static_cast<off_t>(offset);
    return lseek(descriptor_, target, SEEK_SET) == target;
  }

  bool TruncateHere() override {
    if (!Usable()) return false;
    const off_t position = lseek(descriptor_, 0, SEEK_CUR);
    return !Failed(position < 0 || Retried([&] { return ftruncate(descriptor_, position); }) != 0);
  }

  bool Flush() override {
    if (!Usable()) return false;
    if (Retried([&] { return fsync(descriptor_); }) == 0 || NothingToSync(errno)) return true;
    Failed(true);
    return false;
  }

  bool Close() override {
    if (descriptor_ < 0) return true;
    // Not retried on EINTR: Linux has released the descriptor by then, and another thread may
    // already have been given the same number.
    const int result = ::close(descriptor_);
    descriptor_ = -1;
    return !Failed(result != 0);
  }

  FileError LastError() const override { return lastError_; }

 private:
  bool Usable() {
    if (descriptor_ >= 0) return true;
    lastError_ = PosixError(EBADF);
    return false;
  }
  // Keeps errno's reason when failed; gives failed back.
  bool Failed(bool failed) {
    if (failed) lastError_ = PosixError(errno);
    return failed;
  }

  int descriptor_;
  FileError lastError_;
};

int AccessFlags(FileAccess access) {
  switch (access) {
    case FileAccess::Read:
      return O_RDONLY;
    case FileAccess::Write:
      return O_WRONLY;
    case FileAccess::ReadWrite:
      return O_RDWR;
  }
  return O_RDONLY;
}

int DispositionFlags(FileDisposition disposition) {
  switch (disposition) {
    case FileDisposition::OpenExisting:
      return 0;
    case FileDisposition::CreateAlways:
      return O_CREAT | O_TRUNC;
    case FileDisposition::TruncateExisting:
      return O_TRUNC;
  }
  return 0;
}

// An open descriptor for path that is not a folder, or -1 with errno set.
int OpenFileDescriptor(const std::string& path, int flags) {
  const int descriptor = Retried([&] { return ::open(path.c_str(), flags, kNewFileMode); });
  if (descriptor < 0) return -1;
  struct stat status {};
  if (fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
    const int reason = S_ISDIR(status.st_mode) ? EISDIR : errno;
    ::close(descriptor);
    errno = reason;
    return -1;
  }
  return descriptor;
}

// A stream opened for writing where it stands: a descriptor of this process is duplicated, as
// shells take /dev/fd/N, so that the text goes after what the stream already holds (a log
// appended to with >>); another process's stream is opened to append. Never truncated.
int OpenStream(const StreamName& stream, const std::string& path, FileAccess access) {
  if (stream.ownProcess) return fcntl(stream.descriptor, F_DUPFD_CLOEXEC, 0);
  return OpenFileDescriptor(path, AccessFlags(access) | O_APPEND | O_CLOEXEC);
}

// The file that path names in the end: symbolic links at its end are followed, so that
// replacing a linked file updates the file it points at, as writing into it would, and leaves
// the link in place. A dangling link leads to the file that writing through it would create.
// A path that is no link, or links that go round in a loop, stay as they are.
std::string FinalTarget(const std::string& path) {
  constexpr int kMostLinks = 40;  // as the system's own limit (ELOOP)
  std::string target = path;
  for (int followed = 0; followed < kMostLinks; ++followed) {
    struct stat status {};
    if (lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return target;
    std::string link(static_cast<size_t>(status.st_size > 0 ? status.st_size : 255) + 1, '\0');
    const ssize_t length = readlink(target.c_str(), link.data(), link.size());
    if (length <= 0 || static_cast<size_t>(length) >= link.size()) return path;
    link.resize(static_cast<size_t>(length));
    const size_t slash = target.rfind('/');
    target = link.front() == '/' || slash == std::string::npos ? link
                                                               : target.substr(0, slash + 1) + link;
  }
  return path;
}

// A temporary name of fixed length, whatever the length of the file it stands in for, so that a
// name near the system's limit still has one.
std::string TemporaryName() {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::random_device source;
  std::string name = ".vxt";
  for (int i = 0; i < 8; ++i) name.push_back(kDigits[source() % 36]);
  return name + ".tmp";
}

// The process's file mode creation mask. umask(2) can only be read by setting it; vxt sets it
// back at once, before any other file is made.
mode_t CurrentUmask() {
  const mode_t mask = ::umask(0077);
  ::umask(mask);
  return mask;
}

// Gives the file behind descriptor the owner and group (as far as the system allows it) and the
// permission bits of target, when target exists, else the bits of a new file (0666 less the
// umask). False, with errno set, when that fails or target is not a file.
bool TakeOverPermissions(int descriptor, const std::string& target) {
  struct stat status {};
  if (lstat(target.c_str(), &status) != 0) {
    return errno == ENOENT && fchmod(descriptor, kNewFileMode & ~CurrentUmask()) == 0;
  }
  if (S_ISDIR(status.st_mode)) {
    errno = EISDIR;
    return false;
  }
  if (S_ISLNK(status.st_mode)) {  // a dangling link: it has no bits to keep
    return fchmod(descriptor, kNewFileMode & ~CurrentUmask()) == 0;
  }
  // Only a privileged process can give a file away; any process may still give it one of its
  // own groups. Where neither is allowed, the new file stays the process's.
  if (fchown(descriptor, status.st_uid, status.st_gid) != 0) {
    if (errno != EPERM) return false;
    if (fchown(descriptor, static_cast<uid_t>(-1), status.st_gid) != 0 && errno != EPERM) {
      return false;
    }
  }
  return fchmod(descriptor, status.st_mode & 07777) == 0;
}

// Whether no one may write the file by its permission bits (chmod a-w): the access check always
// succeeds for root, but a file made read-only is read-only for root too, as it is on Windows.
bool WriteProtected(const struct stat& status) {
  return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// True when target is missing or may be written by this process; otherwise false with errno
// set: a read-only file is refused, as Windows refuses to replace one.
bool MayReplace(const std::string& target) {
  if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return errno == ENOENT;
  struct stat status {};
  if (::stat(target.c_str(), &status) == 0 && S_ISREG(status.st_mode) && WriteProtected(status)) {
    errno = EACCES;
    return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> PosixFileSystem::Native(const Text& path) {
  std::optional<std::string> native = NativePath(path);
  if (!native) lastError_ = PosixError(ENOENT);
  return native;
}

bool PosixFileSystem::Failed(bool failed) {
  if (failed) lastError_ = PosixError(errno);
  return failed;
}

FileHandle PosixFileSystem::Open(const Text& path, const FileOpenMode& mode) {
  const std::optional<std::string> native = Native(path);
  if (!native) return nullptr;
  // O_TRUNC without write access is undefined in POSIX; Windows refuses it, and so do we.
  if (mode.disposition == FileDisposition::TruncateExisting && mode.access == FileAccess::Read) {
    lastError_ = PosixError(EINVAL);
    return nullptr;
  }
  const std::optional<StreamName> stream =
      mode.access == FileAccess::Read ? std::nullopt : StreamNameOf(*native);
  const int flags = AccessFlags(mode.access) | DispositionFlags(mode.disposition) | O_CLOEXEC;
  const int descriptor =
      stream ? OpenStream(*stream, *native, mode.access) : OpenFileDescriptor(*native, flags);
  if (Failed(descriptor < 0)) return nullptr;
  return std::make_unique<PosixFile>(descriptor);
}

FileHandle PosixFileSystem::CreateTemporaryBeside(const Text& path, Text* tempPath) {
  std::optional<std::string> native = Native(path);
  if (!native) return nullptr;
  native = FinalTarget(*native);
  const size_t slash = native->rfind('/');
  const std::string folder = slash == std::string::npos ? "" : native->substr(0, slash + 1);
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    const std::string candidate = folder + TemporaryName();
    // A signal between creating the file and registering it would leave the file behind.
    const InterruptsHeld held;
    const int descriptor = Retried([&] {
      return ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kTemporaryFileMode);
    });
    if (descriptor >= 0) {
      RemoveOnInterrupt(candidate);
      if (tempPath != nullptr) *tempPath = TextFromUtf8Escaped(candidate);
      return std::make_unique<PosixFile>(descriptor);
    }
    if (errno != EEXIST) break;
  }
  Failed(true);
  return nullptr;
}

FileHandle PosixFileSystem::CreateScratchFile() {
  const char* given = std::getenv("TMPDIR");
  const std::string folder = given != nullptr && given[0] == '/' ? given : "/tmp";
  int descriptor = -1;
#ifdef O_TMPFILE
  descriptor = Retried(
      [&] { return ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, kTemporaryFileMode); });
#endif
  if (descriptor < 0) {
    std::string name = folder + "/.vxt-scratch-XXXXXX";
    // Removed at once: between the two, a signal is held back.
    const InterruptsHeld held;
    descriptor = mkostemp(name.data(), O_CLOEXEC);
    if (descriptor >= 0) ::unlink(name.c_str());
  }
  if (Failed(descriptor < 0)) return nullptr;
  return std::make_unique<PosixFile>(descriptor);
}

bool PosixFileSystem::ReplaceWith(const Text& from, const Text& to) {
  const std::optional<std::string> source = Native(from);
  std::optional<std::string> target = Native(to);
  if (!source || !target) return false;
  target = FinalTarget(*target);
  if (Failed(!MayReplace(*target))) return false;
  const int descriptor = OpenFileDescriptor(*source, O_RDONLY | O_CLOEXEC);
  if (Failed(descriptor < 0)) return false;
  const bool ready = !Failed(!TakeOverPermissions(descriptor, *target));
  const bool closed = !Failed(::close(descriptor) != 0);
  if (!ready || !closed || Failed(::rename(source->c_str(), target->c_str()) != 0)) return false;
  ForgetOnInterrupt(*source);
  return true;
}

bool PosixFileSystem::Remove(const Text& path) {
  const std::optional<std::string> native = Native(path);
  if (!native || Failed(::unlink(native->c_str()) != 0)) return false;
  ForgetOnInterrupt(*native);
  return true;
}

bool PosixFileSystem::FlushFolderOf(const Text& path) {
  const std::optional<std::string> native = Native(path);
  if (!native) return false;
  const std::string target = FinalTarget(*native);
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : target.substr(0, slash);
  const int descriptor =
      Retried([&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (Failed(descriptor < 0)) return false;
  const bool synced = Retried([&] { return fsync(descriptor); }) == 0 || NothingToSync(errno);
  if (!synced) Failed(true);
  ::close(descriptor);
  return synced;
}

std::optional<FileIdentity> PosixFileSystem::IdentityOf(const Text& path) {
  const std::optional<std::string> native = Native(path);
  struct stat status {};
  if (!native || Failed(::stat(native->c_str(), &status) != 0)) return std::nullopt;
  if (!S_ISREG(status.st_mode)) return std::nullopt;
  return FileIdentity{static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
}

std::optional<FilePlace> PosixFileSystem::PlaceOf(const Text& path) {
  const std::optional<std::string> native = NativePath(path);
  // An open stream (/dev/stdout) is written where it stands: it has no place of its own.
  if (!native || StreamNameOf(*native)) return std::nullopt;
  const std::string target = FinalTarget(*native);
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return std::nullopt;  // a folder's name
  char* resolved = realpath(folder.c_str(), nullptr);
  if (resolved == nullptr) return std::nullopt;
  std::string place = resolved;
  free(resolved);
  if (place.back() != '/') place.push_back('/');
  return FilePlace{TextFromUtf8Escaped(place + name), target != *native};
}

FileError PosixFileSystem::LastError() const { return lastError_; }

PathKind PosixFileSystem::KindOf(const Text& path) {
  const std::optional<std::string> native = NativePath(path);
  if (!native) return PathKind::Missing;
  // An open stream (/dev/stdout sent to a log) is written where it stands, even when it leads to
  // a regular file.
  if (StreamNameOf(*native)) return PathKind::Other;
  struct stat info {};
  if (::stat(native->c_str(), &info) != 0) return PathKind::Missing;
  if (S_ISREG(info.st_mode)) return PathKind::RegularFile;
  if (S_ISDIR(info.st_mode)) return PathKind::Folder;
  return PathKind::Other;
}

std::optional<std::vector<FolderEntry>> PosixFileSystem::ListFolder(const Text& folder) {
  const std::optional<std::string> native = Native(folder);
  if (!native) return std::nullopt;
  DIR* stream = ::opendir(native->c_str());
  if (stream == nullptr) return Failed(true), std::nullopt;
  const std::string prefix = native->empty() || native->back() == '/' ? *native : *native + '/';
  std::vector<FolderEntry> entries;
  errno = 0;
  while (const dirent* entry = ::readdir(stream)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = prefix + name;
    struct stat info {};
    const bool link = ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
    PathKind kind = PathKind::Missing;
    if (::stat(path.c_str(), &info) == 0) {
      kind = S_ISREG(info.st_mode)   ? PathKind::RegularFile
             : S_ISDIR(info.st_mode) ? PathKind::Folder
                                     : PathKind::Other;
    }
    entries.push_back({TextFromUtf8Escaped(name), kind, link});
    errno = 0;
  }
  const int readError = errno;
  ::closedir(stream);
  if (readError != 0) {
    lastError_ = PosixError(readError);
    return std::nullopt;
  }
  return entries;
}

}  // namespace vx
