/*
 * Serves one path from bytes held in memory and forwards the rest to the wrapped file system. A
 * read-only open of an existing file at that path yields a new SnapshotFile, which keeps its own
 * read position and its own error. The handles borrow the stored string instead of copying it, so
 * the snapshot must outlive them.
 */
#include "cli/settings_snapshot.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vx {
namespace {

// The bytes read earlier, handed out from the start; nothing can be written.
class SnapshotFile final : public File {
 public:
  explicit SnapshotFile(std::string_view bytes) : bytes_(bytes) {}

  std::optional<uint64_t> Size() override { return bytes_.size(); }
  std::optional<size_t> Read(std::span<uint8_t> buffer) override {
    // at_ never passes the size, so the subtraction cannot wrap. With 10 bytes, at_ at 8 and room
    // for 4, count is 2; the next read gives 0, the end of the file.
    const size_t count = std::min(buffer.size(), bytes_.size() - at_);
    std::memcpy(buffer.data(), bytes_.data() + at_, count);
    at_ += count;
    return count;
  }
  bool Write(std::span<const uint8_t>) override { return Refuse(); }
  bool Rewind() override {
    at_ = 0;
    return true;
  }
  bool TruncateHere() override { return Refuse(); }
  bool Flush() override { return Refuse(); }
  bool Close() override { return true; }
  FileError LastError() const override { return error_; }

 private:
  bool Refuse() {
    error_ = FileErrorOf(FileErrorKind::ReadOnlyStorage);
    return false;
  }

  std::string_view bytes_;
  size_t at_ = 0;
  FileError error_;
};

}  // namespace

SettingsSnapshot::SettingsSnapshot(FileSystem& files, Text path, std::string bytes)
    : files_(files), path_(std::move(path)), bytes_(std::move(bytes)) {}

FileHandle SettingsSnapshot::Open(const Text& path, const FileOpenMode& mode) {
  // The path is compared as text, so another spelling of the same file reaches files_. The test
  // for an empty path_ keeps an empty path from opening as the snapshot.
  if (!path_.empty() && path == path_ && mode.access == FileAccess::Read &&
      mode.disposition == FileDisposition::OpenExisting) {
    return std::make_unique<SnapshotFile>(bytes_);
  }
  return files_.Open(path, mode);
}

FileHandle SettingsSnapshot::CreateTemporaryBeside(const Text& path, Text* tempPath) {
  return files_.CreateTemporaryBeside(path, tempPath);
}

bool SettingsSnapshot::ReplaceWith(const Text& from, const Text& to) {
  return files_.ReplaceWith(from, to);
}

bool SettingsSnapshot::Remove(const Text& path) { return files_.Remove(path); }

bool SettingsSnapshot::FlushFolderOf(const Text& path) { return files_.FlushFolderOf(path); }

PathKind SettingsSnapshot::KindOf(const Text& path) { return files_.KindOf(path); }

std::optional<FilePlace> SettingsSnapshot::PlaceOf(const Text& path) {
  return files_.PlaceOf(path);
}

std::optional<FileIdentity> SettingsSnapshot::IdentityOf(const Text& path) {
  return files_.IdentityOf(path);
}

// A write refused by a SnapshotFile is reported by that handle, not here.
FileError SettingsSnapshot::LastError() const { return files_.LastError(); }

}  // namespace vx
