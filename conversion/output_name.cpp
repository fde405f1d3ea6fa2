#include "conversion/output_name.h"

namespace vx {
namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// The index just after the last separator; 0 when there is none.
size_t FilePartStart(TextView path) {
  for (size_t i = path.size(); i > 0; --i) {
    if (IsSeparator(path[i - 1])) return i;
  }
  return 0;
}

}  // namespace

Text PathPart(TextView path) { return Text(path.substr(0, FilePartStart(path))); }

Text BaseName(TextView path) {
  const TextView file = path.substr(FilePartStart(path));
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

Text OutputFileName(TextView path) { return BaseName(path) + kOutputExtension; }

Text OutputPath(TextView path, Environment& environment) {
  Text folder = PathPart(path);
  if (folder.empty()) folder = environment.CurrentFolder();
  return folder + OutputFileName(path);
}

}  // namespace vx
