#include "core/text.h"

#include <algorithm>

namespace vx {
namespace {

// The digits of pattern in base 2 or 16, most significant first, without leading zeros.
Text PowerOfTwoDigits(uint64_t pattern, unsigned bitsPerDigit) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  const uint64_t mask = (uint64_t{1} << bitsPerDigit) - 1;
  char16_t buffer[64];
  char16_t* end = buffer + 64;
  char16_t* begin = end;
  do {
    *--begin = kDigits[pattern & mask];
    pattern >>= bitsPerDigit;
  } while (pattern != 0);
  return Text(begin, end);
}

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
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  out.push_back(u'\\');
  if (const char16_t letter = ShortEscape(c)) {
    out.push_back(letter);
    return;
  }
  // Two hexadecimal digits for the ASCII range, four beyond it.
  const int digits = c < 0x80 ? 2 : 4;
  out.push_back(digits == 2 ? u'x' : u'u');
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
    out.push_back(kDigits[(c >> shift) & 0xF]);
  }
}

}  // namespace

Text WithControlsEscaped(TextView text) {
  Text shown;
  shown.reserve(text.size());
  for (const char16_t c : text) {
    if (IsControl(c)) {
      AppendEscape(c, shown);
    } else {
      shown.push_back(c);
    }
  }
  return shown;
}

Text QuotedText(TextView text) {
  // Appended piece by piece: "literal" + Text trips a false -Wrestrict warning of GCC 12.
  Text quoted(u"'");
  quoted.append(text);
  quoted.push_back(u'\'');
  return quoted;
}

Text BinaryText(int64_t value) { return PowerOfTwoDigits(static_cast<uint64_t>(value), 1); }

Text HexText(int64_t value) { return PowerOfTwoDigits(static_cast<uint64_t>(value), 4); }

Text FillLeftOrCut(TextView text, int32_t width, TextView fill) {
  const size_t n = width > 0 ? static_cast<size_t>(width) : 0;
  const size_t k = std::min(text.size(), n);
  const char16_t fillUnit = fill.empty() ? u'0' : fill.front();
  Text result(n - k, fillUnit);
  result.append(text.substr(0, k));
  return result;
}

int32_t CountOf(TextView text, TextView separator) {
  if (text.empty() || separator.empty()) return 0;
  // Counted in unsigned arithmetic; a text never holds 2^31 occurrences in practice, and the
  // count is defined (wrapping) even if it did.
  uint32_t count = 0;
  for (size_t at = text.find(separator); at != TextView::npos;
       at = text.find(separator, at + separator.size())) {
    ++count;
  }
  return static_cast<int32_t>(count);
}

Text FieldOf(TextView text, int32_t index, TextView separator) {
  if (index < 1) return Text();
  if (separator.empty()) return index == 1 ? Text(text) : Text();
  size_t itemStart = 0;
  for (int32_t item = 1; item < index; ++item) {
    const size_t at = text.find(separator, itemStart);
    if (at == TextView::npos) return Text();
    itemStart = at + separator.size();
  }
  const size_t itemEnd = text.find(separator, itemStart);
  return Text(
      text.substr(itemStart, itemEnd == TextView::npos ? TextView::npos : itemEnd - itemStart));
}

std::vector<TextView> SplitFields(TextView text, TextView separator) {
  std::vector<TextView> fields;
  if (separator.empty()) return {text};
  size_t itemStart = 0;
  for (size_t at = text.find(separator); at != TextView::npos;
       at = text.find(separator, itemStart)) {
    fields.push_back(text.substr(itemStart, at - itemStart));
    itemStart = at + separator.size();
  }
  fields.push_back(text.substr(itemStart));
  return fields;
}

Text ReplaceAll(TextView text, TextView needle, TextView replacement) {
  if (needle.empty()) return Text(text);
  Text result;
  result.reserve(text.size());
  size_t from = 0;
  for (size_t at = text.find(needle); at != TextView::npos; at = text.find(needle, from)) {
    result.append(text.substr(from, at - from));
    result.append(replacement);
    from = at + needle.size();
  }
  result.append(text.substr(from));
  return result;
}

}  // namespace vx
