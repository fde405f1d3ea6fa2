// How the bytes of a settings file become its text and back: UTF-8 after the UTF-8 mark, UTF-16
// little- or big-endian after its mark, and, without a mark, UTF-8 when the bytes are valid UTF-8
// holding characters beyond ASCII, otherwise ISO 8859-1.
#pragma once

#include <string>
#include <string_view>

namespace vx {

// How a settings file is written back.
enum class SettingsEncoding {
  Utf8,             // no mark: only a file of zero bytes, whose text is ASCII
  Utf8WithMark,     // EF BB BF: every other file that was read as UTF-8 or ISO 8859-1
  Utf16LeWithMark,  // FF FE
  Utf16BeWithMark,  // FE FF
};

// The text of a settings file as read.
struct SettingsText {
  SettingsEncoding encoding = SettingsEncoding::Utf8;
  // The text after any mark, as UTF-8. After the UTF-8 mark the bytes are taken as they are,
  // valid UTF-8 or not, so that lines a rewrite does not touch come back unchanged.
  std::string utf8;
  // False when the bytes are not all text in their encoding (UTF-16 with an odd last byte or an
  // unpaired surrogate): those places read as U+FFFD, and a rewrite would lose what they held.
  bool exact = true;
};

// The text of a whole settings file. A file of zero bytes gives Utf8 and no text.
SettingsText DecodeSettings(std::string_view bytes);

// The bytes of a file in encoding that holds utf8: the mark first, where the encoding has one.
std::string EncodeSettings(std::string_view utf8, SettingsEncoding encoding);

}  // namespace vx
