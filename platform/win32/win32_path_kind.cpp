#include <windows.h>

#include "platform/path_kind.h"

namespace vx {

PathKind KindOfPath(const Text& path) {
  const auto* name = reinterpret_cast<const wchar_t*>(path.c_str());
  // No access rights are asked for: the handle serves only to learn the kind. Backup semantics
  // let a folder open too.
  HANDLE handle = ::CreateFileW(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return PathKind::Missing;
  PathKind kind = PathKind::Other;
  if (::GetFileType(handle) == FILE_TYPE_DISK) {
    BY_HANDLE_FILE_INFORMATION info{};
    const bool folder = ::GetFileInformationByHandle(handle, &info) &&
                        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    kind = folder ? PathKind::Folder : PathKind::RegularFile;
  }
  ::CloseHandle(handle);
  return kind;
}

}  // namespace vx
