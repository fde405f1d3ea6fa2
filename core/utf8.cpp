#include "core/utf8.h"

#include <cstdint>

namespace vx {
namespace {

constexpr char16_t kReplacement = u'\uFFFD';

void AppendUtf8(std::string& out, uint32_t codePoint) {
  if (codePoint < 0x80) {
    out.push_back(static_cast<char>(codePoint));
  } else if (codePoint < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else if (codePoint < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  }
}

void AppendUtf16(Text& out, uint32_t codePoint) {
  if (codePoint < 0x10000) {
    out.push_back(static_cast<char16_t>(codePoint));
  } else {
    const uint32_t offset = codePoint - 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 | (offset >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 | (offset & 0x3FF)));
  }
}

// The well-formed range of the second byte of a sequence opened by lead, and the sequence's
// length; length 0 for a byte that cannot open a sequence.
struct LeadRule {
  int length;
  uint8_t secondLow;
  uint8_t secondHigh;
};

LeadRule RuleFor(uint8_t lead) {
  if (lead < 0x80) return {1, 0, 0};
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  if (lead == 0xED) return {3, 0x80, 0x9F};  // no encoded surrogates
  if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};  // nothing above U+10FFFF
  return {0, 0, 0};
}

}  // namespace

std::string Utf8FromText(TextView text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size(); ++at) {
    const char16_t unit = text[at];
    if (IsHighSurrogate(unit) && at + 1 < text.size() && IsLowSurrogate(text[at + 1])) {
      const uint32_t high = unit - 0xD800u;
      const uint32_t low = text[at + 1] - 0xDC00u;
      AppendUtf8(out, 0x10000 + (high << 10) + low);
      ++at;
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

// An ill-formed sequence is replaced by one U+FFFD for each maximal part that could have begun a
// well-formed sequence; decoding resumes at the first byte that broke it.
Text TextFromUtf8(std::string_view bytes) {
  Text out;
  out.reserve(bytes.size());
  size_t at = 0;
  while (at < bytes.size()) {
    const uint8_t lead = static_cast<uint8_t>(bytes[at]);
    const LeadRule rule = RuleFor(lead);
    if (rule.length == 1) {
      out.push_back(lead);
      ++at;
      continue;
    }
    if (rule.length == 0) {
      out.push_back(kReplacement);
      ++at;
      continue;
    }
    uint32_t codePoint = lead & (0x7Fu >> rule.length);
    size_t next = at + 1;
    bool complete = true;
    for (int i = 1; i < rule.length; ++i, ++next) {
      const uint8_t low = i == 1 ? rule.secondLow : 0x80;
      const uint8_t high = i == 1 ? rule.secondHigh : 0xBF;
      if (next >= bytes.size()) {
        complete = false;
        break;
      }
      const uint8_t byte = static_cast<uint8_t>(bytes[next]);
      if (byte < low || byte > high) {
        complete = false;
        break;
      }
      codePoint = (codePoint << 6) | (byte & 0x3Fu);
    }
    if (complete) {
      AppendUtf16(out, codePoint);
    } else {
      out.push_back(kReplacement);
    }
    at = next;
  }
  return out;
}

Text TextFromLatin1(std::string_view bytes) {
  Text out;
  out.reserve(bytes.size());
  for (const char byte : bytes) out.push_back(static_cast<uint8_t>(byte));
  return out;
}

}  // namespace vx
