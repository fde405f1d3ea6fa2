#include "platform/win32/win32_file_system.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/path_names.h"
#include "platform/win32/interrupt_cleanup.h"
#include "platform/win32/win32_error.h"
#include "platform/win32/win32_text.h"

namespace vx {
namespace {

DWORD AccessOf(FileAccess access) {
  switch (access) {
    case FileAccess::Read:
      return GENERIC_READ;
    case FileAccess::Write:
      return GENERIC_WRITE;
    case FileAccess::ReadWrite:
      return GENERIC_READ | GENERIC_WRITE;
  }
  return 0;
}

DWORD ShareOf(FileShare share) {
  return share == FileShare::Read ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE;
}

DWORD DispositionOf(FileDisposition disposition) {
  switch (disposition) {
    case FileDisposition::OpenExisting:
      return OPEN_EXISTING;
    case FileDisposition::CreateAlways:
      return CREATE_ALWAYS;
    case FileDisposition::TruncateExisting:
      return TRUNCATE_EXISTING;
  }
  return OPEN_EXISTING;
}

DWORD AttributesOf(FileAttributes attributes) {
  return attributes == FileAttributes::Normal ? FILE_ATTRIBUTE_NORMAL : 0;
}

bool IsOpen(HANDLE handle) { return handle != INVALID_HANDLE_VALUE && handle != nullptr; }

// The attributes SetFileAttributesW takes.
constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                      FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED |
                                      FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_READONLY |
                                      FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY;

// The largest piece one ReadFile or WriteFile call moves.
constexpr size_t kMaxTransfer = size_t{1} << 30;

class Win32File final : public File {
 public:
  explicit Win32File(HANDLE handle) : handle_(handle) {}
  ~Win32File() override { Close(); }

  // A pipe's or a console's size says nothing about what comes through it.
  std::optional<uint64_t> Size() override {
    if (GetFileType(handle_) != FILE_TYPE_DISK) return std::nullopt;
    LARGE_INTEGER size;
    if (Failed(!GetFileSizeEx(handle_, &size))) return std::nullopt;
    return static_cast<uint64_t>(size.QuadPart);
  }

  std::optional<size_t> Read(std::span<uint8_t> buffer) override {
    DWORD count = 0;
    const auto wanted = static_cast<DWORD>(std::min(buffer.size(), kMaxTransfer));
    if (Failed(!ReadFile(handle_, buffer.data(), wanted, &count, nullptr))) return std::nullopt;
    return count;
  }

  bool Write(std::span<const uint8_t> bytes) override {
    while (!bytes.empty()) {
      DWORD written = 0;
      const auto piece = static_cast<DWORD>(std::min(bytes.size(), kMaxTransfer));
      if (!WriteFile(handle_, bytes.data(), piece, &written, nullptr)) return !Failed(true);
      if (written == 0) {
        lastError_ = FileErrorOf(FileErrorKind::NoSpace);
        return false;
      }
      bytes = bytes.subspan(written);
    }
    return true;
  }

  bool Rewind() override {
    return !Failed(SetFilePointer(handle_, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER);
  }

  // A pipe or a console refuses to move, as the contract asks.
  bool SeekTo(uint64_t offset) override {
    if (offset > static_cast<uint64_t>(INT64_MAX) || GetFileType(handle_) != FILE_TYPE_DISK) {
      return false;
    }
    LARGE_INTEGER distance;
    distance.QuadPart = static_cast<LONGLONG>(offset);
    return !Failed(SetFilePointerEx(handle_, distance, nullptr, FILE_BEGIN) == 0);
  }

  bool TruncateHere() override { return !Failed(SetEndOfFile(handle_) == 0); }

  // A console or a pipe has no disk behind it (and a pipe's flush would wait for its reader).
  bool Flush() override {
    if (GetFileType(handle_) != FILE_TYPE_DISK) return true;
    return !Failed(FlushFileBuffers(handle_) == 0);
  }

  bool Close() override {
    if (handle_ == INVALID_HANDLE_VALUE) return true;
    const bool closed = CloseHandle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    return !Failed(!closed);
  }

  FileError LastError() const override { return lastError_; }

 private:
  bool Failed(bool failed) {
    if (failed) lastError_ = Win32Error(GetLastError());
    return failed;
  }

  HANDLE handle_;
  FileError lastError_;
};

FileHandle Wrap(HANDLE handle) {
  if (!IsOpen(handle)) return nullptr;
  return std::make_unique<Win32File>(handle);
}

// A name for a temporary file in the folder of path that differs between processes and between
// calls, of a length that does not grow with the name of path.
Text TemporaryName(const Text& path) {
  static unsigned counter = 0;
  wchar_t name[40];
  wsprintfW(name, L".vxt%lx-%x.tmp", GetCurrentProcessId(), ++counter);
  return PathPart(path) + TextOfWide(name);
}

// The access rights (DACL) of an existing file as a security descriptor that takes none from
// the folder it is made in; empty for a missing file, when they cannot be read, or when they do
// not let this process remove the file (a read-only file, say): the replacement is refused then,
// and a temporary file with those rights could not be removed.
std::vector<unsigned char> ProtectedRightsOf(const Text& path) {
  const DWORD attributes = GetFileAttributesW(WideOf(path));
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return {};
  }
  HANDLE removable =
      CreateFileW(WideOf(path), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (!IsOpen(removable)) return {};
  CloseHandle(removable);
  DWORD needed = 0;
  GetFileSecurityW(WideOf(path), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
  if (needed == 0) return {};
  std::vector<unsigned char> descriptor(needed);
  if (!GetFileSecurityW(WideOf(path), DACL_SECURITY_INFORMATION, descriptor.data(), needed,
                        &needed) ||
      !SetSecurityDescriptorControl(descriptor.data(), SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
    return {};
  }
  return descriptor;
}

// The full path of a name relative to the current directory; the name itself when it has none.
Text FullPath(const Text& path) {
  const DWORD size = GetFullPathNameW(WideOf(path), 0, nullptr, nullptr);
  if (size == 0) return path;
  Text full(size, u'\0');
  const DWORD length =
      GetFullPathNameW(WideOf(path), size, reinterpret_cast<wchar_t*>(full.data()), nullptr);
  if (length == 0 || length >= size) return path;
  full.resize(length);
  return full;
}

}  // namespace

bool Win32FileSystem::Failed(bool failed) {
  if (failed) lastError_ = Win32Error(GetLastError());
  return failed;
}

FileHandle Win32FileSystem::Open(const Text& path, const FileOpenMode& mode) {
  HANDLE handle =
      CreateFileW(WideOf(path), AccessOf(mode.access), ShareOf(mode.share), nullptr,
                  DispositionOf(mode.disposition), AttributesOf(mode.attributes), nullptr);
  if (Failed(!IsOpen(handle))) return nullptr;
  return Wrap(handle);
}

FileHandle Win32FileSystem::CreateTemporaryBeside(const Text& path, Text* tempPath) {
  constexpr unsigned kAttempts = 16;
  // The temporary file of an existing file gets its access rights from the start, none of the
  // folder's added: a protected output stays protected while its new text is written.
  std::vector<unsigned char> rights = ProtectedRightsOf(path);
  SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), rights.data(), FALSE};
  for (unsigned attempt = 0; attempt < kAttempts; ++attempt) {
    const Text name = TemporaryName(path);
    // Shared for deletion only, so that an interruption can remove it while it is open.
    HANDLE handle = CreateFileW(WideOf(name), GENERIC_WRITE, FILE_SHARE_DELETE,
                                rights.empty() ? nullptr : &security, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (IsOpen(handle)) {
      RemoveOnInterrupt(name);
      *tempPath = name;
      return Wrap(handle);
    }
    // Only a name that is taken is worth another try; anything else fails the same way again.
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  Failed(true);
  return nullptr;
}

FileHandle Win32FileSystem::CreateScratchFile() {
  wchar_t folder[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  if (Failed(GetTempPathW(MAX_PATH + 1, folder) == 0 ||
             GetTempFileNameW(folder, L"vxt", 0, name) == 0)) {
    return nullptr;
  }
  // GetTempFileNameW made the file; it is opened again to be deleted on close, shared with no
  // one.
  HANDLE handle =
      CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, TRUNCATE_EXISTING,
                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (Failed(!IsOpen(handle))) {
    DeleteFileW(name);
    return nullptr;
  }
  return Wrap(handle);
}

bool Win32FileSystem::ReplaceWith(const Text& relativeFrom, const Text& relativeTo) {
  // ReplaceFileW is given full paths: Wine's refuses names relative to the current directory.
  const Text from = FullPath(relativeFrom);
  const Text to = FullPath(relativeTo);
  const DWORD attributes = GetFileAttributesW(WideOf(to));
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // ReplaceFileW needs an existing file to replace; a new one is simply moved into place.
    if (Failed(!MoveFileExW(WideOf(from), WideOf(to), 0))) return false;
    ForgetOnInterrupt(relativeFrom);
    return true;
  }
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    lastError_ = FileErrorOf(FileErrorKind::AccessDenied);
    return false;
  }
  if (!ReplaceFileW(WideOf(to), WideOf(from), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                    nullptr)) {
    // Without a backup name, this failure has already removed to: the new content is moved into
    // its place, so that the file holds the new bytes rather than none.
    if (GetLastError() != ERROR_UNABLE_TO_MOVE_REPLACEMENT) return !Failed(true);
    if (Failed(!MoveFileExW(WideOf(from), WideOf(to), MOVEFILE_REPLACE_EXISTING))) return false;
  }
  ForgetOnInterrupt(relativeFrom);
  // ReplaceFileW keeps the attributes itself; where it does not (Wine), they are put back.
  if (GetFileAttributesW(WideOf(to)) != attributes) {
    SetFileAttributesW(WideOf(to), attributes & kSettableAttributes);
  }
  return true;
}

bool Win32FileSystem::FlushFolderOf(const Text&) { return true; }

bool Win32FileSystem::Remove(const Text& path) {
  if (Failed(DeleteFileW(WideOf(path)) == 0)) return false;
  ForgetOnInterrupt(path);
  return true;
}

std::optional<FileIdentity> Win32FileSystem::IdentityOf(const Text& path) {
  // No access rights are asked for: the handle serves only to learn the identity.
  HANDLE handle =
      CreateFileW(WideOf(path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (Failed(handle == INVALID_HANDLE_VALUE)) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool isFile = GetFileType(handle) == FILE_TYPE_DISK &&
                      GetFileInformationByHandle(handle, &info) &&
                      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  CloseHandle(handle);
  if (!isFile) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber,
                      (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

std::optional<FilePlace> Win32FileSystem::PlaceOf(const Text& path) {
  // The full path (".." and "." resolved as the system resolves them) of a file whose folder
  // exists, upper-cased since Windows compares names without regard to case.
  Text full = FullPath(path);
  const Text folderPart = PathPart(full);
  if (folderPart.empty() || folderPart.size() == full.size()) return std::nullopt;
  const DWORD folder = GetFileAttributesW(WideOf(folderPart));
  if (folder == INVALID_FILE_ATTRIBUTES || (folder & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return std::nullopt;
  }
  CharUpperBuffW(reinterpret_cast<wchar_t*>(full.data()), static_cast<DWORD>(full.size()));
  return FilePlace{std::move(full), false};
}

FileError Win32FileSystem::LastError() const { return lastError_; }

PathKind Win32FileSystem::KindOf(const Text& path) {
  // No access rights are asked for: the handle serves only to learn the kind.
  HANDLE handle =
      CreateFileW(WideOf(path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return PathKind::Missing;
  PathKind kind = PathKind::Other;
  if (GetFileType(handle) == FILE_TYPE_DISK) {
    BY_HANDLE_FILE_INFORMATION info{};
    const bool folder = GetFileInformationByHandle(handle, &info) &&
                        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    kind = folder ? PathKind::Folder : PathKind::RegularFile;
  }
  CloseHandle(handle);
  return kind;
}

std::optional<std::vector<FolderEntry>> Win32FileSystem::ListFolder(const Text& folder) {
  const bool separated = !folder.empty() && (folder.back() == u'/' || folder.back() == u'\\');
  const Text prefix = folder.empty() || separated ? folder : folder + u"\\";
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(WideOf(prefix + u"*"), &found);
  if (Failed(search == INVALID_HANDLE_VALUE)) return std::nullopt;
  std::vector<FolderEntry> entries;
  do {
    const Text name = TextOfWide(found.cFileName);
    if (name == u"." || name == u"..") continue;
    const bool link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    PathKind kind = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                        ? PathKind::Folder
                        : PathKind::RegularFile;
    if (link) kind = KindOf(prefix + name);
    entries.push_back({name, kind, link});
  } while (FindNextFileW(search, &found));
  const DWORD error = GetLastError();
  FindClose(search);
  if (error != ERROR_NO_MORE_FILES) {
    lastError_ = Win32Error(error);
    return std::nullopt;
  }
  return entries;
}

}  // namespace vx
