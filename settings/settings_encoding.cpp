/*
 * A mark decides the encoding when reading; only without one does the content decide. Either way
 * the result is UTF-8 plus the encoding for a later rewrite, which puts that encoding's mark
 * first, so a UTF-16 file stays UTF-16. Unmarked text that is not empty gains the UTF-8 mark when
 * rewritten, so the next read need not judge by content.
 */
#include "settings/settings_encoding.h"

#include "core/utf8.h"

namespace vx {
namespace {

constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

SettingsText FromUtf16(std::string_view bytes, bool bigEndian) {
  const Text text = TextFromUtf16Bytes(bytes, bigEndian);
  // Tested before Utf8FromText, which turns an unpaired surrogate into U+FFFD and so hides it.
  const bool exact = bytes.size() % 2 == 0 && !HasUnpairedSurrogate(text);
  Text readable = text;
  // Little-endian 6B 00 3D gives k, then U+FFFD for the lone 3D.
  if (bytes.size() % 2 != 0) readable.push_back(u'\uFFFD');
  return {bigEndian ? SettingsEncoding::Utf16BeWithMark : SettingsEncoding::Utf16LeWithMark,
          Utf8FromText(readable), exact};
}

}  // namespace

SettingsText DecodeSettings(std::string_view bytes) {
  if (bytes.starts_with(kUtf8ByteOrderMark)) {
    return {SettingsEncoding::Utf8WithMark, std::string(bytes.substr(kUtf8ByteOrderMark.size())),
            true};
  }
  if (bytes.starts_with(kUtf16LeMark)) return FromUtf16(bytes.substr(kUtf16LeMark.size()), false);
  if (bytes.starts_with(kUtf16BeMark)) return FromUtf16(bytes.substr(kUtf16BeMark.size()), true);
  // Without this return an empty file would get Utf8WithMark below.
  if (bytes.empty()) return {};
  // Without a mark: ISO 8859-1, unless an editor saved UTF-8 without its mark. ASCII reads the
  // same either way; anything else that is valid UTF-8 is hardly ever meant as ISO 8859-1.
  if (!IsAscii(bytes) && IsValidUtf8(bytes)) {
    return {SettingsEncoding::Utf8WithMark, std::string(bytes), true};
  }
  return {SettingsEncoding::Utf8WithMark, Utf8FromText(TextFromLatin1(bytes)), true};
}

std::string EncodeSettings(std::string_view utf8, SettingsEncoding encoding) {
  switch (encoding) {
    case SettingsEncoding::Utf8:
      return std::string(utf8);
    case SettingsEncoding::Utf8WithMark:
      return std::string(kUtf8ByteOrderMark) + std::string(utf8);
    case SettingsEncoding::Utf16LeWithMark:
      return std::string(kUtf16LeMark) + Utf16BytesFromText(TextFromUtf8(utf8), false);
    case SettingsEncoding::Utf16BeWithMark:
      return std::string(kUtf16BeMark) + Utf16BytesFromText(TextFromUtf8(utf8), true);
  }
  // Reached only by a value outside the enumerators.
  return std::string(utf8);
}

}  // namespace vx
