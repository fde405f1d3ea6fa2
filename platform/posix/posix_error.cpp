/*
 * Sorts errno values into kinds and pairs a non-zero one with the system's message; a number
 * without a case becomes Other but keeps its own words.
 */
#include "platform/posix/posix_error.h"

#include <cerrno>
#include <cstring>

#include "core/utf8.h"

namespace vx {
namespace {

FileErrorKind KindOf(int number) {
  switch (number) {
    case 0:
      return FileErrorKind::None;
    case ENOENT:
    // A path such as a.txt/b, where a.txt is a regular file, fails with ENOTDIR: nothing can exist
    // there.
    case ENOTDIR:
      return FileErrorKind::NotFound;
    case EACCES:
    case EPERM:
      return FileErrorKind::AccessDenied;
    case EISDIR:
      return FileErrorKind::IsFolder;
    case ENOSPC:
    case EDQUOT:
      return FileErrorKind::NoSpace;
    case EFBIG:
      return FileErrorKind::TooLarge;
    case ENAMETOOLONG:
      return FileErrorKind::NameTooLong;
    case EROFS:
      return FileErrorKind::ReadOnlyStorage;
    case EBUSY:
    case ETXTBSY:
      return FileErrorKind::InUse;
    case EPIPE:
      return FileErrorKind::BrokenPipe;
    case EIO:
      return FileErrorKind::InputOutput;
    default:
      return FileErrorKind::Other;
  }
}

}  // namespace

FileError PosixError(int number) {
  const FileErrorKind kind = KindOf(number);
  // Returning here keeps strerror's text for 0 out of a result that means no error.
  if (kind == FileErrorKind::None) return {};
  return {kind, TextFromUtf8(std::strerror(number))};
}

}  // namespace vx
