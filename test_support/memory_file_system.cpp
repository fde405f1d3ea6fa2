/*
 * Keeps files as nodes in a map from path to node and folders as a set of paths, and runs Open,
 * ReplaceWith, Remove and the calls on handles against them. An open passes through OpenRefusal,
 * which spends injected failures and checks path, attributes and sharing; MakeHandle then builds a
 * MemoryFile that works directly on the node's bytes. A handle registers twice, its holder in the
 * node for the sharing checks and itself in openHandles_, and Close undoes both. Failure
 * injections are looked up at the moment of a call, so they reach handles that are already open.
 */
#include "test_support/memory_file_system.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace vx {
namespace {

bool IsSeparator(char16_t unit) { return unit == u'/' || unit == u'\\'; }

// The text up to the last separator; empty (the current folder) when there is none.
Text FolderOf(const Text& path) {
  // at is one past the character tested, so the loop can stop at 0 without an unsigned index
  // wrapping. For "a/b" it stops at at = 2 and returns "a"; for "/b" it returns the empty text,
  // the same as for "b".
  for (size_t at = path.size(); at > 0; --at) {
    if (IsSeparator(path[at - 1])) return path.substr(0, at - 1);
  }
  return Text();
}

FileCall CallOf(FileCallKind kind, Text path = Text()) {
  FileCall call;
  call.kind = kind;
  call.path = std::move(path);
  return call;
}

// ReadWrite passes both this test and HasWrite, since each excludes just the opposite single
// access.
bool HasRead(FileAccess access) { return access != FileAccess::Write; }
bool HasWrite(FileAccess access) { return access != FileAccess::Read; }

}  // namespace

// A handle on one file of a MemoryFileSystem. It reaches the file system only while that lives.
class MemoryFileSystem::MemoryFile final : public File {
 public:
  MemoryFile(MemoryFileSystem* files, Text path, Node* node, const FileOpenMode& mode)
      : files_(files), path_(std::move(path)), node_(node) {
    holder_.read = HasRead(mode.access);
    holder_.write = HasWrite(mode.access);
    // Handles of this file system always let others read, so a reader can be shut out only by a
    // holder added with HoldElsewhere. OpenRefusal builds its wanted holder from the same mode by
    // the same rules; the two must stay in step.
    holder_.shareRead = true;
    holder_.shareWrite = mode.share == FileShare::ReadWrite;
    // Open has already emptied a file it truncates, so this copy is empty in that case. Close puts
    // it back when a close failure is injected.
    if (holder_.write) bytesAtOpen_ = node_->bytes;
    // The node keeps the address of holder_, so this object must stay where it is and take the
    // pointer out again, in Close or Detach, before it dies.
    node_->handles.push_back(&holder_);
  }
  // A handle that is dropped without a Close is closed and logged here; after an explicit Close
  // this does nothing.
  ~MemoryFile() override { Close(); }

  std::optional<uint64_t> Size() override {
    const bool ok = Usable() && !files_->Matches(files_->failingSizes_, path_);
    Log(FileCallKind::Size, 0, 0, ok);
    if (!ok) return Fail(FileErrorKind::InputOutput), std::nullopt;
    // A device has no size, but the call counts as a success: it is logged as ok and lastError_
    // stays as it was.
    if (node_->device) return std::nullopt;
    return node_->bytes.size();
  }

  std::optional<size_t> Read(std::span<uint8_t> buffer) override {
    std::optional<size_t> count;
    // Deliverable keeps position_ + count within the node's bytes, which the copy below relies on.
    // A short count is still a success; nullopt alone means failure.
    if (Usable() && holder_.read) count = Deliverable(buffer.size());
    if (count) {
      std::memcpy(buffer.data(), node_->bytes.data() + position_, *count);
      position_ += *count;
    }
    Log(FileCallKind::Read, buffer.size(), count.value_or(0), count.has_value());
    if (!count) Fail(FileErrorKind::InputOutput);
    return count;
  }

  bool Write(std::span<const uint8_t> bytes) override {
    size_t count = 0;
    // The allowance may cut the write short. The part that fits is stored before the call reports
    // failure, as on a disk that fills up.
    if (Usable() && holder_.write) count = std::min<uint64_t>(bytes.size(), WriteAllowance());
    if (count > 0) {
      std::string& content = node_->bytes;
      // After a seek past the end the gap is filled with zeros: with 3 bytes stored, position 5
      // and 2 bytes to write, the content grows to 7 and bytes 3 and 4 are zero.
      if (content.size() < position_ + count) content.resize(position_ + count, '\0');
      std::memcpy(content.data() + position_, bytes.data(), count);
      position_ += count;
      written_ += count;
    }
    // An empty write on a usable write handle succeeds even when the allowance is used up, because
    // 0 of 0 bytes were stored.
    const bool ok = Usable() && holder_.write && count == bytes.size();
    Log(FileCallKind::Write, bytes.size(), count, ok);
    // With a usable write handle the one way to fail is the write limit, hence NoSpace; a closed,
    // detached or read-only handle gives Other.
    if (!ok) Fail(Usable() && holder_.write ? FileErrorKind::NoSpace : FileErrorKind::Other);
    return ok;
  }

  bool Rewind() override {
    const bool ok = Usable();
    // written_ is not reset, so bytes rewritten after a rewind count against a write limit again.
    if (ok) position_ = 0;
    Log(FileCallKind::Rewind, 0, 0, ok);
    if (!ok) Fail(FileErrorKind::Other);
    return ok;
  }

  bool SeekTo(uint64_t offset) override {
    const bool ok = Usable() && !node_->device;
    // The offset may lie beyond the end: a read there delivers 0 bytes and a write fills the gap.
    if (ok) position_ = offset;
    Log(FileCallKind::Seek, 0, 0, ok);
    return ok;
  }

  bool TruncateHere() override {
    const bool ok = Usable() && holder_.write;
    // This only shortens. With the position at or past the end the size stays as it is and the
    // call still succeeds.
    if (ok && node_->bytes.size() > position_) node_->bytes.resize(position_);
    Log(FileCallKind::Truncate, 0, 0, ok);
    if (!ok) Fail(FileErrorKind::Other);
    return ok;
  }

  bool Flush() override {
    const bool ok = Usable() && !files_->Matches(files_->failingFlushes_, path_);
    Log(FileCallKind::Flush, 0, 0, ok);
    if (!ok) Fail(FileErrorKind::InputOutput);
    return ok;
  }

  bool Close() override {
    // A repeated Close gives true and logs nothing, even if the first one failed.
    if (closed_) return true;
    closed_ = true;
    // After Detach the node may be gone, so this must return before node_ is touched.
    if (files_ == nullptr) return Fail(FileErrorKind::Other), false;
    const bool ok = !files_->Matches(files_->failingCloses_, path_);
    if (!ok) Fail(FileErrorKind::NoSpace);
    // The whole content goes back to what it was at opening, which also drops bytes that other
    // handles wrote in the meantime.
    if (!ok && holder_.write) node_->bytes = bytesAtOpen_;
    // The holder leaves the node on a failed close too, so the file can be replaced or removed
    // afterwards.
    std::erase(node_->handles, &holder_);
    Log(FileCallKind::Close, 0, 0, ok);
    files_->Forget(this);
    return ok;
  }

  FileError LastError() const override { return lastError_; }

  // The file system is going away: every later call fails.
  void Detach() {
    // Runs from the file system's destructor body, while the nodes still exist. Clearing files_
    // then makes Usable false, which keeps later calls away from node_.
    std::erase(node_->handles, &holder_);
    files_ = nullptr;
  }

 private:
  bool Usable() const { return !closed_ && files_ != nullptr; }
  void Fail(FileErrorKind kind) { lastError_ = FileErrorOf(kind); }

  // How many of wanted bytes a read at the current position delivers, or nullopt when it fails.
  std::optional<size_t> Deliverable(size_t wanted) const {
    const uint64_t size = node_->bytes.size();
    // Example: 10 bytes, position 4, 8 wanted gives min(8, 6) = 6. With failAfter 7 that drops to
    // 3, and the next read, at 7, fails; with mostPerRead 2 it would drop to 2.
    uint64_t count = position_ < size ? std::min<uint64_t>(wanted, size - position_) : 0;
    // The rules for this path and for kAnyFile both apply, and the tighter one wins.
    for (const Text* key : {&path_, &kAnyFile}) {
      const auto rule = files_->readRules_.find(*key);
      if (rule == files_->readRules_.end()) continue;
      const ReadRule& r = rule->second;
      // Tested before endAfter, so when both are set to the same offset the read fails there
      // instead of ending.
      if (r.failAfter) {
        if (position_ >= *r.failAfter) return std::nullopt;
        count = std::min(count, *r.failAfter - position_);
      }
      if (r.endAfter)
        count = position_ >= *r.endAfter ? 0 : std::min(count, *r.endAfter - position_);
      if (r.mostPerRead) count = std::min<uint64_t>(count, *r.mostPerRead);
    }
    return static_cast<size_t>(count);
  }

  uint64_t WriteAllowance() const {
    uint64_t allowance = UINT64_MAX;
    for (const Text* key : {&path_, &kAnyFile}) {
      const auto limit = files_->writeLimits_.find(*key);
      if (limit == files_->writeLimits_.end()) continue;
      // With a limit of 10 and 7 bytes written, 3 remain, so a write of 5 stores 3 and fails. The
      // comparison keeps the unsigned subtraction from wrapping when a limit is set below what the
      // handle has already written.
      allowance = std::min(allowance, limit->second > written_ ? limit->second - written_ : 0);
    }
    return allowance;
  }

  void Log(FileCallKind kind, size_t requested, size_t done, bool ok) {
    if (files_ == nullptr) return;
    FileCall call = CallOf(kind, path_);
    call.requested = requested;
    call.done = done;
    call.ok = ok;
    files_->Log(std::move(call));
  }

  MemoryFileSystem* files_;
  Text path_;
  // Owned by the file system's map through a unique_ptr. It stays valid while the handle is open
  // because ReplaceWith and Remove refuse a held file.
  Node* node_;
  Holder holder_;
  std::string bytesAtOpen_;
  uint64_t position_ = 0;
  // Bytes stored through this handle since it was opened, wherever they went; write limits are
  // measured against it.
  uint64_t written_ = 0;
  bool closed_ = false;
  FileError lastError_;
};

MemoryFileSystem::MemoryFileSystem() = default;

MemoryFileSystem::~MemoryFileSystem() {
  // Detach does not call Forget, which would erase from the set this loop is walking.
  for (MemoryFile* handle : openHandles_) handle->Detach();
}

FileHandle MemoryFileSystem::Open(const Text& path, const FileOpenMode& mode) {
  FileCall call = CallOf(FileCallKind::Open, path);
  call.mode = mode;
  FileHandle handle;
  const FileErrorKind refusal = OpenRefusal(path, mode);
  if (refusal == FileErrorKind::None) {
    Node* node = Find(path);
    const bool creates = mode.disposition == FileDisposition::CreateAlways;
    const bool truncates = mode.disposition == FileDisposition::TruncateExisting;
    // OpenRefusal lets a missing file through only for CreateAlways in an existing folder, so
    // creating the node here needs no further check.
    if (node == nullptr) {
      node = files_.emplace(path, std::make_unique<Node>()).first->second.get();
    } else if (creates || truncates) {
      // The node is emptied, not replaced, so its flags, its identity and other handles on it
      // survive. It must happen before MakeHandle, which copies the bytes for a failing close.
      node->bytes.clear();
    }
    handle = MakeHandle(path, *node, mode);
  }
  lastError_ = FileErrorOf(refusal);
  call.ok = handle != nullptr;
  Log(std::move(call));
  return handle;
}

FileErrorKind MemoryFileSystem::OpenRefusal(const Text& path, const FileOpenMode& mode) {
  // A count for the path itself is spent before one for kAnyFile. This comes before the other
  // checks, so an open that would be refused anyway uses up one injected failure too.
  auto failing = failingOpens_.find(path);
  if (failing == failingOpens_.end()) failing = failingOpens_.find(kAnyFile);
  if (failing != failingOpens_.end()) {
    if (--failing->second == 0) failingOpens_.erase(failing);
    return FileErrorKind::NotFound;
  }
  if (path.empty()) return FileErrorKind::NotFound;
  if (IsSeparator(path.back()) || FolderExists(path)) return FileErrorKind::IsFolder;
  const Node* node = Find(path);
  const Holder wanted{HasRead(mode.access), HasWrite(mode.access), true,
                      mode.share == FileShare::ReadWrite};
  const bool creates = mode.disposition == FileDisposition::CreateAlways;
  const bool truncates = mode.disposition == FileDisposition::TruncateExisting;
  if (node == nullptr) {
    return creates && FolderExists(FolderOf(path)) ? FileErrorKind::None : FileErrorKind::NotFound;
  }
  // Attributes are checked before sharing: writing to a file that is both read-only and held gives
  // AccessDenied, not InUse.
  if ((wanted.write && node->readOnly) || (creates && node->hidden) ||
      (truncates && !wanted.write)) {
    return FileErrorKind::AccessDenied;
  }
  return SharingAllows(*node, wanted) ? FileErrorKind::None : FileErrorKind::InUse;
}

FileHandle MemoryFileSystem::CreateTemporaryBeside(const Text& path, Text* tempPath) {
  FileCall call = CallOf(FileCallKind::CreateTemporary);
  FileHandle handle;
  lastError_ = {};
  if (failCreateTemporary_) {
    lastError_ = FileErrorOf(FileErrorKind::AccessDenied);
  } else if (path.empty() || !FolderExists(FolderOf(path))) {
    lastError_ = FileErrorOf(FileErrorKind::NotFound);
  } else {
    Text name;
    // The counter does not go back, so names are not reused after a removal: "a.txt" gives
    // "a.txt.tmp1", then "a.txt.tmp2". Names taken by a file or a folder are skipped.
    do {
      const std::string number = std::to_string(nextTemporary_++);
      name = path + u".tmp" + Text(number.begin(), number.end());
    } while (Find(name) != nullptr || FolderExists(name));
    Node& node = *files_.emplace(name, std::make_unique<Node>()).first->second;
    handle = MakeHandle(name, node,
                        {FileAccess::Write, FileShare::Read, FileDisposition::CreateAlways,
                         FileAttributes::Normal});
    // Filled in on success only, as is *tempPath; a caller's text is left untouched by a failure.
    call.path = name;
    if (tempPath != nullptr) *tempPath = name;
  }
  call.ok = handle != nullptr;
  Log(std::move(call));
  return handle;
}

bool MemoryFileSystem::ReplaceWith(const Text& from, const Text& to) {
  FileCall call = CallOf(FileCallKind::Replace, to);
  call.fromPath = from;
  const FileErrorKind refusal = ReplaceRefusal(from, to);
  lastError_ = FileErrorOf(refusal);
  call.ok = refusal == FileErrorKind::None;
  if (call.ok) {
    // The order matters: target points into the map's node for to, so its hidden flag must be read
    // before the assignment to files_[to] destroys it. Erasing from removes the entry left with an
    // empty pointer. The moved node keeps its address, and so its identity.
    Node* target = Find(to);
    std::unique_ptr<Node> moved = std::move(files_.at(from));
    files_.erase(from);
    if (target != nullptr) moved->hidden = target->hidden;
    files_[to] = std::move(moved);
  }
  const bool ok = call.ok;
  Log(std::move(call));
  return ok;
}

FileErrorKind MemoryFileSystem::ReplaceRefusal(const Text& from, const Text& to) const {
  if (failReplace_) return FileErrorKind::AccessDenied;
  const Node* source = Find(from);
  const Node* target = Find(to);
  if (source == nullptr || !FolderExists(FolderOf(to))) return FileErrorKind::NotFound;
  if (FolderExists(to)) return FileErrorKind::IsFolder;
  // Replacing a file with itself is refused here; the move in ReplaceWith relies on two different
  // paths.
  if (from == to || IsHeld(*source) || (target != nullptr && IsHeld(*target))) {
    return FileErrorKind::InUse;
  }
  if (target != nullptr && target->readOnly) return FileErrorKind::AccessDenied;
  return FileErrorKind::None;
}

bool MemoryFileSystem::FlushFolderOf(const Text& path) {
  FileCall call = CallOf(FileCallKind::FlushFolder, path);
  // Neither the file nor its folder has to exist; just an injected failure makes this false.
  call.ok = !Matches(failingFlushes_, path);
  lastError_ = FileErrorOf(call.ok ? FileErrorKind::None : FileErrorKind::InputOutput);
  const bool ok = call.ok;
  Log(std::move(call));
  return ok;
}

bool MemoryFileSystem::Remove(const Text& path) {
  FileCall call = CallOf(FileCallKind::Remove, path);
  const Node* node = Find(path);
  FileErrorKind refusal = FileErrorKind::None;
  // Only files are searched, so the path of a folder gives NotFound.
  if (node == nullptr) {
    refusal = FileErrorKind::NotFound;
  } else if (IsHeld(*node)) {
    refusal = FileErrorKind::InUse;
  } else if (node->readOnly) {
    refusal = FileErrorKind::AccessDenied;
  }
  lastError_ = FileErrorOf(refusal);
  call.ok = refusal == FileErrorKind::None;
  if (call.ok) files_.erase(path);
  const bool ok = call.ok;
  Log(std::move(call));
  return ok;
}

PathKind MemoryFileSystem::KindOf(const Text& path) {
  if (const Node* node = Find(path)) return node->device ? PathKind::Other : PathKind::RegularFile;
  return FolderExists(path) ? PathKind::Folder : PathKind::Missing;
}

std::optional<std::vector<FolderEntry>> MemoryFileSystem::ListFolder(const Text& folder) {
  Text place = folder;
  while (!place.empty() && IsSeparator(place.back())) place.pop_back();
  if (!FolderExists(place)) {
    lastError_ = FileErrorOf(FileErrorKind::NotFound);
    return std::nullopt;
  }
  std::vector<FolderEntry> entries;
  // Cuts the folder and its separator off each path: for "dir" skip is 4 and "dir/x.txt" becomes
  // "x.txt". In the current folder there is no prefix to cut.
  const size_t skip = place.empty() ? 0 : place.size() + 1;
  for (const auto& [path, node] : files_) {
    if (FolderOf(path) == place) entries.push_back({path.substr(skip), KindOf(path)});
  }
  for (const Text& path : folders_) {
    if (!path.empty() && FolderOf(path) == place) {
      entries.push_back({path.substr(skip), PathKind::Folder});
    }
  }
  return entries;
}

std::optional<FileIdentity> MemoryFileSystem::IdentityOf(const Text& path) {
  const Node* node = Find(path);
  lastError_ = node == nullptr ? FileErrorOf(FileErrorKind::NotFound) : FileError{};
  // A device gives nullopt with lastError_ cleared, which tells it apart from a missing file.
  if (node == nullptr || node->device) return std::nullopt;
  return FileIdentity{0, reinterpret_cast<uintptr_t>(node)};
}

FileError MemoryFileSystem::LastError() const { return lastError_; }

void MemoryFileSystem::AddFolder(const Text& path) {
  Text folder = path;
  while (!folder.empty() && IsSeparator(folder.back())) folder.pop_back();
  // Climbs to the top: "a/b/c" adds "a/b/c", "a/b" and "a". The empty path is not stored, since
  // FolderExists accepts it without an entry.
  while (!folder.empty()) {
    folders_.insert(folder);
    folder = FolderOf(folder);
  }
}

void MemoryFileSystem::SetFile(const Text& path, std::string_view bytes) {
  if (path.empty() || IsSeparator(path.back()) || FolderExists(path)) {
    throw std::invalid_argument("MemoryFileSystem::SetFile: not a file path");
  }
  AddFolder(FolderOf(path));
  // An existing node is reused, so its flags and open handles stay; neither sharing nor the
  // read-only flag is checked here. For a new path operator[] inserts an empty pointer, which must
  // be filled at once because the other methods dereference it.
  std::unique_ptr<Node>& node = files_[path];
  if (!node) node = std::make_unique<Node>();
  node->bytes.assign(bytes);
}

void MemoryFileSystem::SetReadOnly(const Text& path, bool readOnly) {
  Existing(path).readOnly = readOnly;
}

void MemoryFileSystem::SetHidden(const Text& path, bool hidden) { Existing(path).hidden = hidden; }

void MemoryFileSystem::SetDevice(const Text& path) { Existing(path).device = true; }

void MemoryFileSystem::HoldElsewhere(const Text& path, FileAccess access, bool othersMayRead,
                                     bool othersMayWrite) {
  // Calls add up, so several outside holders can exist together; ReleaseElsewhere drops them all.
  Existing(path).elsewhere.push_back(
      {HasRead(access), HasWrite(access), othersMayRead, othersMayWrite});
}

void MemoryFileSystem::ReleaseElsewhere(const Text& path) { Existing(path).elsewhere.clear(); }

bool MemoryFileSystem::FileExists(const Text& path) const { return Find(path) != nullptr; }

bool MemoryFileSystem::FolderExists(const Text& path) const {
  // The match is exact, so "a/" is not found where "a" is; ListFolder and AddFolder strip trailing
  // separators first.
  return path.empty() || folders_.contains(path);
}

std::optional<std::string> MemoryFileSystem::Content(const Text& path) const {
  const Node* node = Find(path);
  if (node == nullptr) return std::nullopt;
  return node->bytes;
}

bool MemoryFileSystem::IsReadOnly(const Text& path) const {
  const Node* node = Find(path);
  return node != nullptr && node->readOnly;
}

bool MemoryFileSystem::IsHidden(const Text& path) const {
  const Node* node = Find(path);
  return node != nullptr && node->hidden;
}

std::vector<Text> MemoryFileSystem::FilePaths() const {
  std::vector<Text> paths;
  for (const auto& [path, node] : files_) paths.push_back(path);
  return paths;
}

size_t MemoryFileSystem::OpenHandleCount() const { return openHandles_.size(); }

std::vector<FileCall> MemoryFileSystem::CallsOf(FileCallKind kind, const Text& path) const {
  std::vector<FileCall> found;
  for (const FileCall& call : calls_) {
    if (call.kind == kind && (path.empty() || call.path == path)) found.push_back(call);
  }
  return found;
}

void MemoryFileSystem::FailNextOpen(const Text& path) { ++failingOpens_[path]; }
void MemoryFileSystem::FailSize(const Text& path) { failingSizes_.insert(path); }
void MemoryFileSystem::FailReadsAfter(const Text& path, uint64_t offset) {
  // Each setter changes one field of the path's rule, so a failure offset, an end offset and a
  // size limit can be combined.
  readRules_[path].failAfter = offset;
}
void MemoryFileSystem::EndReadsAfter(const Text& path, uint64_t offset) {
  readRules_[path].endAfter = offset;
}
void MemoryFileSystem::LimitReadSize(const Text& path, size_t most) {
  readRules_[path].mostPerRead = most;
}
void MemoryFileSystem::FailWritesAfter(const Text& path, uint64_t bytes) {
  // A second call replaces the limit. It is applied per handle and includes what an open handle
  // wrote before this call.
  writeLimits_[path] = bytes;
}
void MemoryFileSystem::FailClose(const Text& path) { failingCloses_.insert(path); }
void MemoryFileSystem::FailFlush(const Text& path) { failingFlushes_.insert(path); }
void MemoryFileSystem::FailCreateTemporary() { failCreateTemporary_ = true; }
void MemoryFileSystem::FailReplace() { failReplace_ = true; }

void MemoryFileSystem::ClearFailures() {
  failingOpens_.clear();
  failingSizes_.clear();
  readRules_.clear();
  writeLimits_.clear();
  failingCloses_.clear();
  failingFlushes_.clear();
  failCreateTemporary_ = false;
  failReplace_ = false;
}

MemoryFileSystem::Node* MemoryFileSystem::Find(const Text& path) {
  // Uses find, not operator[], so that asking for a missing path does not add an empty entry to
  // the map.
  const auto found = files_.find(path);
  return found == files_.end() ? nullptr : found->second.get();
}

const MemoryFileSystem::Node* MemoryFileSystem::Find(const Text& path) const {
  const auto found = files_.find(path);
  return found == files_.end() ? nullptr : found->second.get();
}

MemoryFileSystem::Node& MemoryFileSystem::Existing(const Text& path) {
  Node* node = Find(path);
  if (node == nullptr) throw std::invalid_argument("MemoryFileSystem: no such file");
  return *node;
}

// CreateFileW's rule: every holder must share what the new opener wants, and the new opener
// must share what every holder already does.
bool MemoryFileSystem::SharingAllows(const Node& node, const Holder& wanted) {
  // The test runs both ways. A new reader that shares only reading is refused while a writer is
  // open, even if that writer shares everything, because the reader's own mode excludes the write
  // access already held.
  auto compatible = [&wanted](const Holder& held) {
    return !(wanted.read && !held.shareRead) && !(wanted.write && !held.shareWrite) &&
           !(held.read && !wanted.shareRead) && !(held.write && !wanted.shareWrite);
  };
  return std::all_of(node.elsewhere.begin(), node.elsewhere.end(), compatible) &&
         std::all_of(node.handles.begin(), node.handles.end(),
                     [&](const Holder* held) { return compatible(*held); });
}

bool MemoryFileSystem::IsHeld(const Node& node) {
  // Any holder counts, whatever it shares.
  return !node.elsewhere.empty() || !node.handles.empty();
}

bool MemoryFileSystem::Matches(const std::set<Text>& paths, const Text& path) const {
  return paths.contains(path) || paths.contains(kAnyFile);
}

FileHandle MemoryFileSystem::MakeHandle(const Text& path, Node& node, const FileOpenMode& mode) {
  // Checks nothing itself: Open has passed OpenRefusal by now, and a temporary file's node is new.
  // The caller owns the handle; openHandles_ keeps a plain pointer that Close removes through
  // Forget.
  auto handle = std::make_unique<MemoryFile>(this, path, &node, mode);
  openHandles_.insert(handle.get());
  return handle;
}

void MemoryFileSystem::Forget(MemoryFile* handle) { openHandles_.erase(handle); }

}  // namespace vx
