#include <sys/stat.h>

#include "core/utf8.h"
#include "platform/path_kind.h"

namespace vx {

PathKind KindOfPath(const Text& path) {
  struct stat info {};
  if (::stat(Utf8FromText(path).c_str(), &info) != 0) return PathKind::Missing;
  if (S_ISREG(info.st_mode)) return PathKind::RegularFile;
  if (S_ISDIR(info.st_mode)) return PathKind::Folder;
  return PathKind::Other;
}

}  // namespace vx
