/*
 * Makes a FileError from a kind alone, using the enumerator's value as the index into a table of
 * words.
 */
#include "platform/file_error.h"

#include <array>
#include <string_view>

namespace vx {
namespace {

// The words for each kind, in the order of FileErrorKind.
constexpr std::array<std::u16string_view, 12> kReasons{
    u"",
    u"No such file or directory",
    u"Permission denied",
    u"Is a directory",
    u"No space left on device",
    u"File too large",
    u"File name too long",
    u"Read-only file system",
    u"Device or resource busy",
    u"Broken pipe",
    u"Input/output error",
    u"Unknown error",
};
// The lookup below checks no range, so a kind added before Other without a larger table must stop
// the build.
static_assert(kReasons.size() == static_cast<size_t>(FileErrorKind::Other) + 1);

}  // namespace

FileError FileErrorOf(FileErrorKind kind) {
  return {kind, Text(kReasons[static_cast<size_t>(kind)])};
}

}  // namespace vx
