#include <sys/stat.h>

#include "core/utf8.h"
#include "platform/path_kind.h"
#include "platform/posix/stream_path.h"

namespace vx {

PathKind KindOfPath(const Text& path) {
  const std::string native = Utf8FromText(path);
  // An open stream (/dev/stdout sent to a log) is written where it stands, even when it leads to
  // a regular file.
  if (StreamNameOf(native)) return PathKind::Other;
  struct stat info {};
  if (::stat(native.c_str(), &info) != 0) return PathKind::Missing;
  if (S_ISREG(info.st_mode)) return PathKind::RegularFile;
  if (S_ISDIR(info.st_mode)) return PathKind::Folder;
  return PathKind::Other;
}

}  // namespace vx
