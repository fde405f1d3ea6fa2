/*
 * Puts together the lines for standard error; FailureLine escapes the name it is given, while
 * ConsoleMessage escapes nothing, so its callers pass names through ShownName first.
 */
#include "cli/vxt_messages.h"

#include "cli/vxt_arguments.h"

namespace vx {

Text InputName(const Text& input) {
  return input == kStandardStream ? Text(u"standard input") : input;
}

Text ShownName(TextView name) { return WithControlsEscaped(name); }

Text FailureLine(TextView what, TextView name, const FileError& error) {
  Text line(u"vxt: ");
  line.append(what);
  line.append(u": ");
  line.append(ShownName(name));
  if (!error.reason.empty()) {
    line.append(u": ");
    line.append(error.reason);
  }
  return line;
}

Text ConsoleMessage(const Text& message) {
  Text line(u"vxt: ");
  for (size_t i = 0; i < message.size(); ++i) {
    // Only the pair becomes a blank: a lone CR or LF is copied unchanged.
    if (message[i] == u'\r' && i + 1 < message.size() && message[i + 1] == u'\n') {
      line.push_back(u' ');
      ++i;
    } else {
      line.push_back(message[i]);
    }
  }
  return line;
}

}  // namespace vx
