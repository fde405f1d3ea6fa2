// Conversion between the program's UTF-16 texts and UTF-8 or ISO 8859-1 bytes, at file and
// console edges.
#pragma once

#include <string>
#include <string_view>

#include "core/text.h"

namespace vx {

// The halves of a surrogate pair: a high surrogate comes first.
constexpr bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// UTF-8 of the text. An unpaired surrogate becomes U+FFFD (EF BF BD), as Windows' converter does.
std::string Utf8FromText(TextView text);

// The text of UTF-8 bytes. Each invalid or truncated sequence becomes one U+FFFD; NUL bytes are
// kept as U+0000.
Text TextFromUtf8(std::string_view bytes);

// The text of ISO 8859-1 bytes: every byte is the character with the same number.
Text TextFromLatin1(std::string_view bytes);

}  // namespace vx
