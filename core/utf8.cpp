/*
 * Converts UTF-16 texts to and from UTF-8, UTF-16 and ISO 8859-1 bytes. UTF-8 decoding and
 * validation step through the input with DecodeAt, one sequence or ill-formed part at a time; the
 * two decoders differ in what they append for an ill-formed part. Encoding mirrors this:
 * EncodeUtf8 joins surrogate pairs and hands each unpaired one to its caller's handler. The
 * escaped pair of functions uses those handlers to carry foreign bytes through a text as low
 * surrogates and restore them.
 */
#include "core/utf8.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace vx {
namespace {

constexpr char16_t kReplacement = u'\uFFFD';

// Picks the shortest form by range: U+20AC is below 0x10000 and gives E2 82 AC. Surrogates are not
// checked for here, so EncodeUtf8 sorts them out before calling.
void AppendCodePoint(std::string& out, uint32_t codePoint) {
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
    // U+1F600 leaves the offset F600: its upper ten bits, 3D, give D83D and its lower ten, 200,
    // give DE00.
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
  // C0 and C1 are left out because two bytes opened by them could only encode values below 0x80,
  // which have a one-byte form.
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
  // A second byte below A0 would encode a value under 0x800, which fits in two bytes. F0 has its
  // lower bound of 90 for the same reason, at 0x10000. E0 and ED need their own lines before the
  // general three-byte rule, as ED lies inside its range.
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  if (lead == 0xED) return {3, 0x80, 0x9F};  // no encoded surrogates
  if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};  // nothing above U+10FFFF
  return {0, 0, 0};
}

// Where the sequence that opens at bytes[at] ends, and the code point it encodes, or nullopt
// when it is ill-formed: it then ends at the first byte that broke it, so that the ill-formed part
// is the maximal part that could have begun a well-formed sequence.
struct Decoded {
  std::optional<uint32_t> codePoint;
  size_t next;
};

Decoded DecodeAt(std::string_view bytes, size_t at) {
  const uint8_t lead = static_cast<uint8_t>(bytes[at]);
  const LeadRule rule = RuleFor(lead);
  if (rule.length == 1) return {lead, at + 1};
  if (rule.length == 0) return {std::nullopt, at + 1};
  // Keeps the payload bits of the lead byte: the mask is 1F for length 2, 0F for 3 and 07 for 4,
  // so E2 gives 2.
  uint32_t codePoint = lead & (0x7Fu >> rule.length);
  size_t next = at + 1;
  for (int i = 1; i < rule.length; ++i, ++next) {
    const uint8_t low = i == 1 ? rule.secondLow : 0x80;
    const uint8_t high = i == 1 ? rule.secondHigh : 0xBF;
    if (next >= bytes.size()) return {std::nullopt, next};
    const uint8_t byte = static_cast<uint8_t>(bytes[next]);
    // The byte that breaks the sequence is not consumed, so it is decoded afresh: E2 82 'x' gives
    // a two-byte part and then "x". In ED A0 80 the A0 is out of range, so ED is a part by itself
    // and the other two follow as stray bytes.
    if (byte < low || byte > high) return {std::nullopt, next};
    codePoint = (codePoint << 6) | (byte & 0x3Fu);
  }
  return {codePoint, next};
}

// The text of UTF-8 bytes; each ill-formed part is handed to onInvalid(out, part).
template <typename OnInvalid>
Text DecodeUtf8(std::string_view bytes, OnInvalid onInvalid) {
  Text out;
  // Enough for every handler used here: four bytes make two units, shorter sequences make one, and
  // an ill-formed part adds at most one unit per byte.
  out.reserve(bytes.size());
  for (size_t at = 0; at < bytes.size();) {
    const Decoded decoded = DecodeAt(bytes, at);
    if (decoded.codePoint) {
      AppendUtf16(out, *decoded.codePoint);
    } else {
      onInvalid(out, bytes.substr(at, decoded.next - at));
    }
    // DecodeAt returns a next of at least at + 1, even for an ill-formed part, so the loop ends.
    at = decoded.next;
  }
  return out;
}

// Appends the UTF-8 of text to out; each unpaired surrogate is handed to onUnpaired(out, unit).
// Runs of ASCII, which include texts are mostly made of, are copied without encoding.
template <typename OnUnpaired>
void EncodeUtf8(TextView text, std::string& out, OnUnpaired onUnpaired) {
  size_t at = 0;
  while (at < text.size()) {
    size_t end = at;
    while (end < text.size() && text[end] < 0x80) ++end;
    const size_t start = out.size();
    out.resize(start + (end - at));
    for (size_t i = at; i < end; ++i) out[start + (i - at)] = static_cast<char>(text[i]);
    if (end == text.size()) break;
    at = end;
    const char16_t unit = text[at];
    // Both halves are needed: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200, which is U+1F600. A
    // high surrogate without a low one after it is passed on by itself, and the unit behind it is
    // looked at anew.
    if (IsHighSurrogate(unit) && at + 1 < text.size() && IsLowSurrogate(text[at + 1])) {
      const uint32_t high = unit - 0xD800u;
      const uint32_t low = text[at + 1] - 0xDC00u;
      AppendCodePoint(out, 0x10000 + (high << 10) + low);
      at += 2;
      continue;
    }
    if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      onUnpaired(out, unit);
    } else {
      AppendCodePoint(out, unit);
    }
    ++at;
  }
}

// The UTF-8 of text, as EncodeUtf8 appends it.
template <typename OnUnpaired>
std::string EncodedUtf8(TextView text, OnUnpaired onUnpaired) {
  std::string out;
  out.reserve(text.size());
  EncodeUtf8(text, out, onUnpaired);
  return out;
}

void AppendReplacement(std::string& out, char16_t) { AppendCodePoint(out, kReplacement); }

// U+DC80..U+DCFF: a byte 80..FF that was not part of well-formed UTF-8.
constexpr char16_t kFirstCarriedByte = 0xDC80;
constexpr char16_t kLastCarriedByte = 0xDCFF;

bool CarriesByte(char16_t unit) { return unit >= kFirstCarriedByte && unit <= kLastCarriedByte; }

}  // namespace

std::string Utf8FromText(TextView text) { return EncodedUtf8(text, AppendReplacement); }

void AppendUtf8(TextView text, std::string& out) { EncodeUtf8(text, out, AppendReplacement); }

Text TextFromUtf8(std::string_view bytes) {
  return DecodeUtf8(bytes, [](Text& out, std::string_view) { out.push_back(kReplacement); });
}

bool IsAscii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(),
                     [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
}

bool IsValidUtf8(std::string_view bytes) {
  for (size_t at = 0; at < bytes.size();) {
    const Decoded decoded = DecodeAt(bytes, at);
    if (!decoded.codePoint) return false;
    at = decoded.next;
  }
  return true;
}

Text TextFromUtf8Escaped(std::string_view bytes) {
  return DecodeUtf8(bytes, [](Text& out, std::string_view part) {
    // Bytes of an ill-formed part are 80 or above, because an ASCII byte forms a sequence by
    // itself and ends a broken one before it. The result thus stays within U+DC80..U+DCFF: E9
    // becomes U+DCE9.
    for (const char byte : part)
      out.push_back(static_cast<char16_t>(0xDC00 | static_cast<uint8_t>(byte)));
  });
}

// Carried bytes cannot be mistaken for characters of a decoded text: DecodeAt rejects encoded
// surrogates, and a high surrogate it yields is followed by its own low half.
std::string Utf8FromTextEscaped(TextView text) {
  return EncodedUtf8(text, [](std::string& out, char16_t unit) {
    if (CarriesByte(unit)) {
      out.push_back(static_cast<char>(unit & 0xFF));
    } else {
      AppendCodePoint(out, kReplacement);
    }
  });
}

std::string Utf8Of(TextView text, CarriedBytes carried) {
  return carried == CarriedBytes::Restored ? Utf8FromTextEscaped(text) : Utf8FromText(text);
}

Text WithEscapesShown(TextView text) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  Text out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size(); ++at) {
    const char16_t unit = text[at];
    // The low half of a real pair can look like a carried byte: U+10080 is D800 DC80 and must be
    // kept whole.
    const bool paired = at > 0 && IsHighSurrogate(text[at - 1]);
    if (CarriesByte(unit) && !paired) {
      out += u"\\x";
      out.push_back(kDigits[(unit >> 4) & 0xF]);
      out.push_back(kDigits[unit & 0xF]);
    } else {
      out.push_back(unit);
    }
  }
  return out;
}

bool HasUnpairedSurrogate(TextView text) {
  bool unpaired = false;
  // Runs the encoder for its pairing rule alone; the encoded bytes are thrown away.
  EncodedUtf8(text, [&unpaired](std::string&, char16_t) { unpaired = true; });
  return unpaired;
}

Text TextFromUtf16Bytes(std::string_view bytes, bool bigEndian) {
  Text out;
  out.reserve(bytes.size() / 2);
  // Testing at + 1 drops an odd last byte: three bytes give one unit.
  for (size_t at = 0; at + 1 < bytes.size(); at += 2) {
    const auto first = static_cast<uint8_t>(bytes[at]);
    const auto second = static_cast<uint8_t>(bytes[at + 1]);
    out.push_back(static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first));
  }
  return out;
}

std::string Utf16BytesFromText(TextView text, bool bigEndian) {
  std::string out;
  out.reserve(text.size() * 2);
  for (const char16_t unit : text) {
    const auto high = static_cast<char>(unit >> 8);
    const auto low = static_cast<char>(unit & 0xFF);
    out.push_back(bigEndian ? high : low);
    out.push_back(bigEndian ? low : high);
  }
  return out;
}

Text TextFromLatin1(std::string_view bytes) {
  Text out;
  out.reserve(bytes.size());
  // The step through uint8_t prevents sign extension: where char is signed, E9 would otherwise
  // widen to FFE9.
  for (const char byte : bytes) out.push_back(static_cast<uint8_t>(byte));
  return out;
}

}  // namespace vx
