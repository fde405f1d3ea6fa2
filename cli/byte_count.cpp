#include "cli/byte_count.h"

namespace vx {
namespace {

int DigitOf(char16_t c, unsigned base) {
  int value = -1;
  if (c >= u'0' && c <= u'9') value = c - u'0';
  if (c >= u'a' && c <= u'f') value = c - u'a' + 10;
  if (c >= u'A' && c <= u'F') value = c - u'A' + 10;
  return value >= 0 && static_cast<unsigned>(value) < base ? value : -1;
}

// The base a prefix at the start of text gives, and the prefix's length.
unsigned BaseOf(TextView text, size_t* prefixLength) {
  *prefixLength = 1;
  if (text.starts_with(u"$")) return 16;
  if (text.starts_with(u"%")) return 2;
  *prefixLength = 2;
  if (text.starts_with(u"0x") || text.starts_with(u"0X")) return 16;
  if (text.starts_with(u"0b") || text.starts_with(u"0B")) return 2;
  *prefixLength = 0;
  return 10;
}

}  // namespace

std::optional<int64_t> ParseByteCount(TextView text) {
  bool negative = false;
  if (!text.empty() && (text.front() == u'-' || text.front() == u'+')) {
    negative = text.front() == u'-';
    text.remove_prefix(1);
  }
  uint64_t unit = 1;
  if (!text.empty() && (text.back() == u'K' || text.back() == u'k')) unit = uint64_t{1} << 10;
  if (!text.empty() && (text.back() == u'M' || text.back() == u'm')) unit = uint64_t{1} << 20;
  if (unit != 1) text.remove_suffix(1);
  size_t prefixLength = 0;
  const unsigned base = BaseOf(text, &prefixLength);
  text.remove_prefix(prefixLength);
  if (text.empty()) return std::nullopt;
  // The largest magnitude that fits: 2^63 for a negative value, one less otherwise.
  const uint64_t limit = (uint64_t{1} << 63) - (negative ? 0 : 1);
  uint64_t magnitude = 0;
  for (char16_t c : text) {
    const int digit = DigitOf(c, base);
    if (digit < 0) return std::nullopt;
    if (magnitude > (limit - static_cast<uint64_t>(digit)) / base) return std::nullopt;
    magnitude = magnitude * base + static_cast<uint64_t>(digit);
  }
  if (magnitude > limit / unit) return std::nullopt;
  magnitude *= unit;
  // Negate in unsigned arithmetic, then read the pattern as signed.
  return static_cast<int64_t>(negative ? 0 - magnitude : magnitude);
}

TextView ByteCountForms() { return u"4096, 0x8010, $8010, 0b1010, 64K or 2M"; }

}  // namespace vx
