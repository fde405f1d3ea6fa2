#include "cli/vxt_messages.h"

namespace vx {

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
