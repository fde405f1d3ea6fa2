// Byte positions and counts as a command line gives them: --offset and --length.
#pragma once

#include <cstdint>
#include <optional>

#include "core/text.h"

namespace vx {

// Reads a whole text as a signed 64-bit count of bytes: an optional "+" or "-", then decimal
// digits, "0x", "0X" or "$" and hexadecimal digits, or "0b", "0B" or "%" and binary digits, then
// optionally "K" or "k" (times 1024) or "M" or "m" (times 1024 * 1024). Nullopt when the text
// is anything else or the value lies outside the signed 64-bit range.
std::optional<int64_t> ParseByteCount(TextView text);

// The forms ParseByteCount reads, for an error message: "4096, 0x8010, $8010, 0b1010, 64K or 2M".
TextView ByteCountForms();

}  // namespace vx
