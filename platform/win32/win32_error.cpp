/*
 * Sorts a Win32 error code into a FileErrorKind and builds the FileError from that. A code with a
 * kind of its own takes the fixed wording of FileErrorOf; only the rest, of kind Other, are worded
 * by the system through FormatMessageW. Nothing is kept between calls, and the code comes in as an
 * argument, so the caller has to fetch it before another Win32 call overwrites it.
 */
#include "platform/win32/win32_error.h"

#include "platform/win32/win32_text.h"

namespace vx {
namespace {

FileErrorKind KindOf(DWORD code) {
  switch (code) {
    case ERROR_SUCCESS:
      return FileErrorKind::None;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
      return FileErrorKind::NotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_CANNOT_MAKE:
      return FileErrorKind::AccessDenied;
    case ERROR_DIRECTORY:
      return FileErrorKind::IsFolder;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return FileErrorKind::NoSpace;
    case ERROR_FILE_TOO_LARGE:
      return FileErrorKind::TooLarge;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:
      return FileErrorKind::NameTooLong;
    case ERROR_WRITE_PROTECT:
      return FileErrorKind::ReadOnlyStorage;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      return FileErrorKind::InUse;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return FileErrorKind::BrokenPipe;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_IO_DEVICE:
      return FileErrorKind::InputOutput;
    default:
      return FileErrorKind::Other;
  }
}

// The system's message for code on one line, without its closing full stop; "error N" when
// there is none.
Text SystemWords(DWORD code) {
  wchar_t buffer[512];
  // No arguments are passed, so inserts such as %1 must be left as they stand. The size counts
  // characters, not bytes.
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                code, MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT), buffer,
                                sizeof buffer / sizeof buffer[0], nullptr);
  // System messages end in a full stop and a line break. A failed call gives length 0 and skips
  // the loop.
  while (length > 0 && (buffer[length - 1] == L'\r' || buffer[length - 1] == L'\n' ||
                        buffer[length - 1] == L' ' || buffer[length - 1] == L'.')) {
    --length;
  }
  if (length > 0) return TextOfWide(buffer, length);
  // The longest result, "error 4294967295", takes 16 characters and the terminator.
  wchar_t number[32];
  wsprintfW(number, L"error %lu", code);
  return TextOfWide(number);
}

}  // namespace

FileError Win32Error(DWORD code) {
  const FileErrorKind kind = KindOf(code);
  if (kind != FileErrorKind::Other) return FileErrorOf(kind);
  return {kind, SystemWords(code)};
}

}  // namespace vx
