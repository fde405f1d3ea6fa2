#include "core/path_names.h"

namespace vx {
namespace {

// The index just after the last separator; 0 when there is none.
size_t FilePartStart(TextView path) {
  for (size_t i = path.size(); i > 0; --i) {
    if (IsPathSeparator(path[i - 1])) return i;
  }
  return 0;
}

}  // namespace

Text PathPart(TextView path) { return Text(path.substr(0, FilePartStart(path))); }

TextView FilePart(TextView path) { return path.substr(FilePartStart(path)); }

Text BaseName(TextView path) {
  const TextView file = FilePart(path);
  // Walk back from the last character down to the second; the first is never examined.
  for (size_t i = file.size(); i > 1; --i) {
    const char16_t c = file[i - 1];
    if (c == u' ') break;
    if (c == u'.') {
      if (i == file.size()) break;  // a trailing dot is not an extension
      return Text(file.substr(0, i - 1));
    }
  }
  return Text(file);
}

Text OutputFileName(TextView path) {
  Text name = BaseName(path);
  name += kIncludeExtension;
  return name;
}

}  // namespace vx
