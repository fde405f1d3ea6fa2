/*
 * Serves two kinds of files behind one interface: page files, whose bytes are fetched through a
 * callback, and memory files, whose bytes are strings in a map. Open looks a name up among the
 * page files first, then among the memory files, and returns a handle of the matching kind.
 * Handles refer to the callback or the string without owning it, so the file system must outlive
 * them. Open, ReplaceWith and Remove leave the reason of a failure in the file system's error,
 * reads and writes in the handle's own.
 */
#include "web/binding/page_files.h"

#include <algorithm>

#include "core/utf8.h"

namespace vx {
namespace {

// An open page file: reads go to the page at the handle's position.
class PageFileHandle final : public File {
 public:
  PageFileHandle(const PageFileReader& reader, int32_t id, uint64_t size)
      : reader_(reader), id_(id), size_(size) {}

  std::optional<uint64_t> Size() override { return size_; }
  // May return fewer bytes than asked for, as the page decides how much one call gives; the
  // position moves by the count received. With 300 bytes and position 295, a buffer of 64 asks for
  // the 5 that are left.
  std::optional<size_t> Read(std::span<uint8_t> buffer) override {
    // SeekTo accepts offsets beyond the end; without this test the subtraction below would wrap
    // around to a huge count.
    if (position_ >= size_) return size_t{0};
    const uint64_t left = size_ - position_;
    // The minimum is taken in 64 bits and is at most buffer.size(), so the cast loses nothing even
    // where size_t has 32 bits and the file is larger than 4 GB.
    const auto wanted = static_cast<size_t>(std::min<uint64_t>(buffer.size(), left));
    const std::optional<size_t> got = reader_(id_, position_, buffer.first(wanted));
    // A count above the request is treated as a failed read, since it would move the position past
    // bytes never delivered. The position stays where it was.
    if (!got || *got > wanted) {
      error_ = FileErrorOf(FileErrorKind::InputOutput);
      return std::nullopt;
    }
    position_ += *got;
    return got;
  }
  bool Write(std::span<const uint8_t>) override { return Refuse(); }
  bool Rewind() override {
    position_ = 0;
    return true;
  }
  bool SeekTo(uint64_t offset) override {
    position_ = offset;
    return true;
  }
  bool TruncateHere() override { return Refuse(); }
  bool Flush() override { return true; }
  bool Close() override { return true; }
  FileError LastError() const override { return error_; }

 private:
  // Returns false so that Write and TruncateHere can pass the result straight on.
  bool Refuse() {
    error_ = FileErrorOf(FileErrorKind::AccessDenied);
    return false;
  }

  const PageFileReader& reader_;
  int32_t id_;
  uint64_t size_;
  uint64_t position_ = 0;
  FileError error_;
};

// An open memory file; the bytes stay with the file system.
class MemoryFileHandle final : public File {
 public:
  // bytes is the string inside the file system's map. Adding other files does not move it, but the
  // handle must not be used once its name has been removed or moved away.
  MemoryFileHandle(std::string& bytes, bool writable) : bytes_(bytes), writable_(writable) {}

  std::optional<uint64_t> Size() override { return bytes_.size(); }
  std::optional<size_t> Read(std::span<uint8_t> buffer) override {
    if (position_ >= bytes_.size()) return size_t{0};
    const size_t count = std::min(buffer.size(), bytes_.size() - position_);
    std::copy_n(bytes_.data() + position_, count, buffer.data());
    position_ += count;
    return count;
  }
  // Overwrites in place and grows the string only when the end is passed: 4 bytes written at
  // position 8 of 10 give 12. After a seek past the end, resize fills the gap with zero bytes.
  bool Write(std::span<const uint8_t> bytes) override {
    if (!writable_) {
      error_ = FileErrorOf(FileErrorKind::AccessDenied);
      return false;
    }
    if (bytes_.size() < position_ + bytes.size()) bytes_.resize(position_ + bytes.size());
    std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<ptrdiff_t>(position_));
    position_ += bytes.size();
    return true;
  }
  bool Rewind() override { return SeekTo(0); }
  bool SeekTo(uint64_t offset) override {
    position_ = static_cast<size_t>(offset);
    return true;
  }
  // Only ever shortens; a position beyond the end leaves the size as it is.
  bool TruncateHere() override {
    if (position_ < bytes_.size()) bytes_.resize(position_);
    return true;
  }
  bool Flush() override { return true; }
  bool Close() override { return true; }
  FileError LastError() const override { return error_; }

 private:
  std::string& bytes_;
  bool writable_;
  size_t position_ = 0;
  FileError error_;
};

}  // namespace

void PageFileSystem::AddPageFile(const Text& path, int32_t id, uint64_t size) {
  pageFiles_[path] = PageFile{id, size};
}

void PageFileSystem::AddMemoryFile(const Text& path, std::string bytes) {
  memoryFiles_[path] = std::move(bytes);
}

// The pointer leads to the live string: later writes show through it, and it is valid until the
// file is removed or moved away.
const std::string* PageFileSystem::MemoryFile(const Text& path) const {
  const auto found = memoryFiles_.find(path);
  return found == memoryFiles_.end() ? nullptr : &found->second;
}

FileHandle PageFileSystem::Open(const Text& path, const FileOpenMode& mode) {
  error_ = {};
  if (const auto page = pageFiles_.find(path); page != pageFiles_.end()) {
    // Both conditions must hold: even read access is refused when the disposition could create or
    // empty the file.
    if (mode.access != FileAccess::Read || mode.disposition != FileDisposition::OpenExisting) {
      Fail(FileErrorKind::AccessDenied);
      return nullptr;
    }
    return std::make_unique<PageFileHandle>(reader_, page->second.id, page->second.size);
  }
  auto memory = memoryFiles_.find(path);
  if (memory == memoryFiles_.end()) {
    // Of a missing file's dispositions, CreateAlways alone makes a new entry; the others end as
    // NotFound.
    if (mode.disposition != FileDisposition::CreateAlways) {
      Fail(FileErrorKind::NotFound);
      return nullptr;
    }
    memory = memoryFiles_.emplace(path, std::string()).first;
  }
  // An existing file is emptied already on opening here, before anything is written.
  if (mode.disposition != FileDisposition::OpenExisting) memory->second.clear();
  return std::make_unique<MemoryFileHandle>(memory->second, mode.access != FileAccess::Read);
}

// tempPath must not be null. The counter runs on across calls and names in use are skipped, so
// "vxt.ini" gives "vxt.ini.tmp1", then "vxt.ini.tmp2".
FileHandle PageFileSystem::CreateTemporaryBeside(const Text& path, Text* tempPath) {
  Text name;
  do {
    name = path + u".tmp" + TextFromUtf8(std::to_string(++temporaries_));
  } while (KindOf(name) != PathKind::Missing);
  *tempPath = name;
  return Open(name, kCreateShared);
}

bool PageFileSystem::ReplaceWith(const Text& from, const Text& to) {
  error_ = {};
  const auto source = memoryFiles_.find(from);
  if (source == memoryFiles_.end()) return Fail(FileErrorKind::NotFound);
  if (pageFiles_.count(to) != 0) return Fail(FileErrorKind::AccessDenied);
  // The bytes are taken out before the entry is erased, so the content also survives when from and
  // to are the same name. The target keeps the identity it had; that of from is dropped.
  std::string bytes = std::move(source->second);
  memoryFiles_.erase(source);
  identities_.erase(from);
  memoryFiles_[to] = std::move(bytes);
  return true;
}

bool PageFileSystem::Remove(const Text& path) {
  error_ = {};
  if (pageFiles_.count(path) != 0) return Fail(FileErrorKind::AccessDenied);
  if (memoryFiles_.erase(path) == 0) return Fail(FileErrorKind::NotFound);
  // Forgetting the number means that a later file of the same name gets a new identity.
  identities_.erase(path);
  return true;
}

PathKind PageFileSystem::KindOf(const Text& path) {
  const bool exists = pageFiles_.count(path) != 0 || memoryFiles_.count(path) != 0;
  return exists ? PathKind::RegularFile : PathKind::Missing;
}

std::optional<FileIdentity> PageFileSystem::IdentityOf(const Text& path) {
  if (KindOf(path) == PathKind::Missing) return std::nullopt;
  // Numbers are given on first request. emplace leaves an existing entry alone, so asking for
  // files A, B and A again yields 1, 2 and 1.
  auto [entry, added] = identities_.emplace(path, nextIdentity_);
  if (added) ++nextIdentity_;
  return FileIdentity{1, entry->second};
}

bool PageFileSystem::Fail(FileErrorKind kind) {
  error_ = FileErrorOf(kind);
  return false;
}

}  // namespace vx
