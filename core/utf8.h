// Conversion between the program's UTF-16 texts and UTF-8, UTF-16 or ISO 8859-1 bytes, at file
// and console edges.
#pragma once

#include <string>
#include <string_view>

#include "core/text.h"

namespace vx {

// The halves of a surrogate pair: a high surrogate comes first.
constexpr bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The byte order mark of UTF-8 (U+FEFF).
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// UTF-8 of the text. An unpaired surrogate becomes U+FFFD (EF BF BD), as Windows' converter does.
std::string Utf8FromText(TextView text);
// Appends Utf8FromText(text) to out.
void AppendUtf8(TextView text, std::string& out);

// The text of UTF-8 bytes. Each invalid or truncated sequence becomes one U+FFFD; NUL bytes are
// kept as U+0000.
Text TextFromUtf8(std::string_view bytes);

// True when every byte is below 0x80.
bool IsAscii(std::string_view bytes);

// True when every byte belongs to a well-formed UTF-8 sequence (NUL included).
bool IsValidUtf8(std::string_view bytes);

// The text of ISO 8859-1 bytes: every byte is the character with the same number.
Text TextFromLatin1(std::string_view bytes);

// Bytes that should be UTF-8 but need not be (POSIX file names and arguments), as a text that
// gives them back exactly: well-formed sequences become their characters, and each byte of an
// ill-formed part becomes the unpaired low surrogate U+DC00 + the byte (U+DC80..U+DCFF).
Text TextFromUtf8Escaped(std::string_view bytes);

// The inverse of TextFromUtf8Escaped: UTF-8 of the text, an unpaired U+DC80..U+DCFF giving back
// the byte it carries; any other unpaired surrogate becomes U+FFFD.
std::string Utf8FromTextEscaped(TextView text);

// What UTF-8 an unpaired U+DC80..U+DCFF becomes: U+FFFD (Utf8FromText), or the byte it carries
// (Utf8FromTextEscaped), for texts that came from bytes.
enum class CarriedBytes { Replaced, Restored };
std::string Utf8Of(TextView text, CarriedBytes carried);

// The text with each byte carried by TextFromUtf8Escaped shown as "\x" and two uppercase hex
// digits, for messages.
Text WithEscapesShown(TextView text);

// True when the text holds a surrogate that is not part of a pair.
bool HasUnpairedSurrogate(TextView text);

// The text of UTF-16 bytes, little-endian or big-endian, without a byte order mark; a last odd
// byte is left out.
Text TextFromUtf16Bytes(std::string_view bytes, bool bigEndian);

// The UTF-16 bytes of the text, little-endian or big-endian, without a byte order mark.
std::string Utf16BytesFromText(TextView text, bool bigEndian);

}  // namespace vx
