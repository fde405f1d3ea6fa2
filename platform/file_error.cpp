#include "platform/file_error.h"

namespace vx {

FileError FileErrorOf(FileErrorKind kind) {
  switch (kind) {
    case FileErrorKind::None:
      return {};
    case FileErrorKind::NotFound:
      return {kind, u"No such file or directory"};
    case FileErrorKind::AccessDenied:
      return {kind, u"Permission denied"};
    case FileErrorKind::IsFolder:
      return {kind, u"Is a directory"};
    case FileErrorKind::NoSpace:
      return {kind, u"No space left on device"};
    case FileErrorKind::TooLarge:
      return {kind, u"File too large"};
    case FileErrorKind::NameTooLong:
      return {kind, u"File name too long"};
    case FileErrorKind::ReadOnlyStorage:
      return {kind, u"Read-only file system"};
    case FileErrorKind::InUse:
      return {kind, u"Device or resource busy"};
    case FileErrorKind::BrokenPipe:
      return {kind, u"Broken pipe"};
    case FileErrorKind::InputOutput:
      return {kind, u"Input/output error"};
    case FileErrorKind::Other:
      break;
  }
  return {FileErrorKind::Other, u"Unknown error"};
}

}  // namespace vx
