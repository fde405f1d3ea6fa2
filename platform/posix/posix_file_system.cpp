#include "platform/posix/posix_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <string>

#include "core/utf8.h"

namespace vx {
namespace {

constexpr mode_t kNewFileMode = 0666;  // less the umask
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

class PosixFile final : public File {
 public:
  explicit PosixFile(int descriptor) : descriptor_(descriptor) {}
  ~PosixFile() override { Close(); }

  std::optional<uint64_t> Size() override {
    struct stat status {};
    if (descriptor_ < 0 || fstat(descriptor_, &status) != 0) return std::nullopt;
    return static_cast<uint64_t>(status.st_size);
  }

  std::optional<size_t> Read(std::span<uint8_t> buffer) override {
    if (descriptor_ < 0) return std::nullopt;
    const ssize_t count =
        Retried([&] { return ::read(descriptor_, buffer.data(), buffer.size()); });
    if (count < 0) return std::nullopt;
    return static_cast<size_t>(count);
  }

  bool Write(std::span<const uint8_t> bytes) override {
    if (descriptor_ < 0) return false;
    while (!bytes.empty()) {
      const ssize_t count =
          Retried([&] { return ::write(descriptor_, bytes.data(), bytes.size()); });
      if (count <= 0) return false;
      bytes = bytes.subspan(static_cast<size_t>(count));
    }
    return true;
  }

  bool Rewind() override { return descriptor_ >= 0 && lseek(descriptor_, 0, SEEK_SET) == 0; }

  bool SeekTo(uint64_t offset) override {
    if (descriptor_ < 0 || offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) {
      return false;
    }
    const auto target = static_cast<off_t>(offset);
    return lseek(descriptor_, target, SEEK_SET) == target;
  }

  bool TruncateHere() override {
    if (descriptor_ < 0) return false;
    const off_t position = lseek(descriptor_, 0, SEEK_CUR);
    return position >= 0 && Retried([&] { return ftruncate(descriptor_, position); }) == 0;
  }

  bool Close() override {
    if (descriptor_ < 0) return true;
    // Not retried on EINTR: Linux has released the descriptor by then, and another thread may
    // already have been given the same number.
    const int result = ::close(descriptor_);
    descriptor_ = -1;
    return result == 0;
  }

 private:
  int descriptor_;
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

// An open descriptor for path that is not a folder, or -1.
int OpenFileDescriptor(const std::string& path, int flags) {
  const int descriptor = Retried([&] { return ::open(path.c_str(), flags, kNewFileMode); });
  if (descriptor < 0) return -1;
  struct stat status {};
  if (fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
    ::close(descriptor);
    return -1;
  }
  return descriptor;
}

// The file that path names in the end: a symbolic link is followed, so that replacing a linked
// file updates the file it points at, as writing into it would, and leaves the link in place.
// A missing file or a dangling link is left as it is.
std::string FinalTarget(const std::string& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string target = resolved;
  free(resolved);
  return target;
}

std::string RandomSuffix() {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::random_device source;
  std::string suffix;
  for (int i = 0; i < 8; ++i) suffix.push_back(kDigits[source() % 36]);
  return suffix;
}

// Gives the file behind descriptor the owner (where the system allows it) and the permission
// bits of target, when target exists. False when that fails or target is not a file.
bool TakeOverPermissions(int descriptor, const std::string& target) {
  struct stat status {};
  if (lstat(target.c_str(), &status) != 0) return errno == ENOENT;
  if (S_ISDIR(status.st_mode)) return false;
  if (S_ISLNK(status.st_mode)) return true;  // a dangling link: it has no bits to keep
  // Only a privileged process can give a file away; otherwise the new file stays ours.
  if (fchown(descriptor, status.st_uid, status.st_gid) != 0 && errno != EPERM) return false;
  return fchmod(descriptor, status.st_mode & 07777) == 0;
}

}  // namespace

FileHandle PosixFileSystem::Open(const Text& path, const FileOpenMode& mode) {
  const std::optional<std::string> native = NativePath(path);
  if (!native) return nullptr;
  // O_TRUNC without write access is undefined in POSIX; Windows refuses it, and so do we.
  if (mode.disposition == FileDisposition::TruncateExisting && mode.access == FileAccess::Read) {
    return nullptr;
  }
  const int flags = AccessFlags(mode.access) | DispositionFlags(mode.disposition) | O_CLOEXEC;
  const int descriptor = OpenFileDescriptor(*native, flags);
  if (descriptor < 0) return nullptr;
  return std::make_unique<PosixFile>(descriptor);
}

FileHandle PosixFileSystem::CreateTemporaryBeside(const Text& path, Text* tempPath) {
  std::optional<std::string> native = NativePath(path);
  if (!native) return nullptr;
  native = FinalTarget(*native);
  const size_t slash = native->rfind('/');
  const std::string folder = slash == std::string::npos ? "" : native->substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? *native : native->substr(slash + 1);
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    const std::string candidate = folder + "." + name + "." + RandomSuffix() + ".tmp";
    const int descriptor = Retried([&] {
      return ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
    });
    if (descriptor >= 0) {
      if (tempPath != nullptr) *tempPath = TextFromUtf8Escaped(candidate);
      return std::make_unique<PosixFile>(descriptor);
    }
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}

bool PosixFileSystem::ReplaceWith(const Text& from, const Text& to) {
  const std::optional<std::string> source = NativePath(from);
  std::optional<std::string> target = NativePath(to);
  if (!source || !target) return false;
  target = FinalTarget(*target);
  const int descriptor = OpenFileDescriptor(*source, O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return false;
  // When a file is replaced, the new content must be on the disk before the name points at it,
  // or a crash could leave an empty file where the old one was. A new name has no old content to
  // lose, and skipping the flush there keeps large outputs about three times faster.
  struct stat existing {};
  const bool replacesFile = lstat(target->c_str(), &existing) == 0;
  const bool ready = TakeOverPermissions(descriptor, *target) &&
                     (!replacesFile || Retried([&] { return fsync(descriptor); }) == 0);
  const bool closed = ::close(descriptor) == 0;
  return ready && closed && ::rename(source->c_str(), target->c_str()) == 0;
}

bool PosixFileSystem::Remove(const Text& path) {
  const std::optional<std::string> native = NativePath(path);
  return native && ::unlink(native->c_str()) == 0;
}

PathKind PosixFileSystem::KindOf(const Text& path) {
  struct stat info {};
  if (::stat(Utf8FromTextEscaped(path).c_str(), &info) != 0) return PathKind::Missing;
  if (S_ISREG(info.st_mode)) return PathKind::RegularFile;
  if (S_ISDIR(info.st_mode)) return PathKind::Folder;
  return PathKind::Other;
}

}  // namespace vx
