// Reading include text back into the bytes it was made from: the conversion's inverse over the
// same options, streamed, saying where a text stops matching.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "core/conversion_options.h"
#include "core/include_text.h"
#include "core/result.h"
#include "core/text.h"
#include "core/utf8.h"

namespace vx {

// The longest declaration name, in characters, that decoding reads from a text where it is not
// given; a conversion refuses longer names, so that what it writes can be read back.
constexpr size_t kLongestReadName = 4096;

// What a text was written under: the conversion options and the text around the values.
struct DecodeLayout {
  ConversionOptions options;
  // Templates with "${name}", "${size}", "${last}" and "$$" as a style holds them; a line end in
  // them matches either line end. Empty: none.
  Text header;
  Text footer;
  // The declaration's name in the templates; none: the name that the text holds there (letters,
  // digits and "_"), the same at every place.
  std::optional<Text> name;
  // The values per line for the declaration's name, where they depend on it (a line limit that
  // counts what the header leaves on the first line); empty: options.bytesPerLine. Asked once
  // the header is read, with the name given or read there (the empty text when the header holds
  // none). Nullopt: not even one value fits beside that name, which the text then stops at.
  std::function<std::optional<int32_t>(TextView name)> bytesPerLineFor;
  // How the texts give back the bytes of arguments that were not UTF-8, as the conversion wrote
  // them.
  CarriedBytes carried = CarriedBytes::Replaced;
};

// Whether the text written under the layout determines the bytes; the Failure gives the
// one-line reason why not. Within a line a comma always separates the values, a line end
// always ends a line, and the prefix and line numbers are known texts; so the bytes are
// determined exactly when every byte value has a text of its own.
Status CheckDecodable(const DecodeLayout& layout);

// Where and how a text stops matching its layout.
struct DecodeMismatch {
  uint64_t line = 0;    // from 1
  uint64_t column = 0;  // from 1, in characters
  Text expected;
  Text found;
  // "LINE:COLUMN: expected EXPECTED, found FOUND".
  Text Message() const;
};

struct DecodeResult {
  enum class Outcome { Decoded, Mismatch, OutputFailed };
  Outcome outcome = Outcome::Decoded;
  uint64_t bytes = 0;       // bytes handed to the consumer
  DecodeMismatch mismatch;  // with Mismatch
};

// Takes the next chunk of decoded bytes; false when it could not be written.
using ByteConsumer = std::function<bool(std::span<const uint8_t>)>;

// Reads the UTF-8 include text from text and hands its bytes to out in chunks, in constant
// memory. Accepted beyond what the conversion writes: a byte order mark at the start, LF or
// CR LF at every line end, hexadecimal digits in either case, and a last line with or without
// its line end. Stops at the first place that does not match (Mismatch; bytes handed out before
// are not taken back) or at the first chunk out refuses (OutputFailed). The layout must be
// decodable (CheckDecodable); a bytesPerLine below 1 behaves as 1.
DecodeResult DecodeIncludeText(ByteSource& text, const DecodeLayout& layout,
                               const ByteConsumer& out);

// Reads the text as DecodeIncludeText does, but only to tell whether it decodes: the result is
// the one DecodeIncludeText would give (bytes: how many it would hand out), but where the text
// may be checked faster without making the bytes, they are not made.
DecodeResult CheckIncludeText(ByteSource& text, const DecodeLayout& layout);

}  // namespace vx
