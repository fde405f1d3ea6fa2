// Why a file or stream operation failed: a kind that programs act on, and the words that a user
// is told.
#pragma once

#include "core/text.h"

namespace vx {

enum class FileErrorKind {
  None,             // nothing failed
  NotFound,         // no such file, or a folder on the way is missing
  AccessDenied,     // the permissions (or a read-only attribute) refuse it
  IsFolder,         // a folder where a file was wanted
  NoSpace,          // the disk (or the quota) is full
  TooLarge,         // the file would grow beyond what the system allows it
  NameTooLong,      // the name, or the whole path, is too long
  ReadOnlyStorage,  // the file system is mounted read-only
  InUse,            // another process holds the file in a way that excludes this
  BrokenPipe,       // the reader of a pipe went away
  InputOutput,      // the device failed
  Other,            // anything else; the reason holds the system's words
};

struct FileError {
  FileErrorKind kind = FileErrorKind::None;
  // The reason as the system words it ("No such file or directory"); empty for None.
  Text reason;

  bool failed() const { return kind != FileErrorKind::None; }
  bool operator==(const FileError&) const = default;
};

// The error of kind with the words that POSIX systems give for it in English
// ("Permission denied", "No space left on device"); for Other, "Unknown error".
FileError FileErrorOf(FileErrorKind kind);

}  // namespace vx
