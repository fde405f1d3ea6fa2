#include "app/vxt/vxt_messages.h"

namespace vx {
namespace {

constexpr char16_t kHexDigits[] = u"0123456789ABCDEF";

bool IsControl(char16_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

// The letter of C's short escape for c ("n" for a line feed), or 0 when it has none. The
// characters that have one, \a to \r, are 7 to 13.
char16_t ShortEscape(char16_t c) {
  constexpr char16_t kLetters[] = u"abtnvfr";
  return c >= 7 && c <= 13 ? kLetters[c - 7] : 0;
}

void AppendEscape(char16_t c, Text& out) {
  out.push_back(u'\\');
  if (const char16_t letter = ShortEscape(c)) {
    out.push_back(letter);
    return;
  }
  // Two hexadecimal digits for the ASCII range, four beyond it.
  const int digits = c < 0x80 ? 2 : 4;
  out.push_back(digits == 2 ? u'x' : u'u');
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
    out.push_back(kHexDigits[(c >> shift) & 0xF]);
}

}  // namespace

Text ShownName(TextView name) {
  Text shown;
  shown.reserve(name.size());
  for (const char16_t c : name) {
    if (IsControl(c)) {
      AppendEscape(c, shown);
    } else {
      shown.push_back(c);
    }
  }
  return shown;
}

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
