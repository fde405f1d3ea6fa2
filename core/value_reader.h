// Reading one value of the include text back into its byte: the shape that every value has under
// the conversion options (literal pieces and digit groups), looked up in tables.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/conversion_options.h"
#include "core/text.h"
#include "core/utf8.h"

namespace vx {

// One part of a value as written, in UTF-8.
struct ValuePiece {
  enum class Kind {
    Literal,     // the bytes of `literal`, the same in every value
    Zeros,       // `count` zero digits (a wide decimal fill)
    Hex2,        // two hexadecimal digits, either case
    Binary8,     // eight binary digits
    Decimal3,    // three decimal digits, "000" to "255"
    DecimalAny,  // one to three decimal digits without leading zeros, "0" to "255"
  };
  Kind kind = Kind::Literal;
  std::string literal;
  uint64_t count = 0;
};

// The shape of the values under one set of options.
class ValueReader {
 public:
  // carried: how the options' texts give back bytes of arguments that were not UTF-8.
  explicit ValueReader(const ConversionOptions& options,
                       CarriedBytes carried = CarriedBytes::Replaced);

  // Why two bytes are written as the same text under the options (so that the text cannot tell
  // them apart), or the empty text when every byte has a value of its own.
  const Text& ambiguity() const { return ambiguity_; }

  const std::vector<ValuePiece>& pieces() const { return pieces_; }

  // The value's length in bytes when every value is equally long; 0 for DecimalAny values.
  uint64_t fixedLength() const { return fixedLength_; }

  // The most bytes a value can take.
  uint64_t maxLength() const { return fixedLength_ == 0 ? 3 : fixedLength_; }

  // Reads the value at data, which holds size bytes: at least maxLength() + 1 of them, or all
  // that is left of the text. Returns the byte and sets *length to the value's length, or
  // returns -1 when no value stands there.
  int Read(const uint8_t* data, size_t size, size_t* length) const;

  // The byte that a digit group stands for, or -1 when its digits are not digits of the group
  // (data holds GroupLength(kind) bytes).
  static int ReadGroup(ValuePiece::Kind kind, const uint8_t* data);
  static size_t GroupLength(ValuePiece::Kind kind);

  // What a value looks like, for messages: "a value '0x00' to '0xFF'".
  Text Description() const { return description_; }

  // The fast path's view of a value of at most 15 bytes with one digit group: the value followed
  // by its separator as a 16-byte pattern, where mask is 0xFF at every byte that must equal
  // pattern.
  struct Compact {
    bool usable = false;
    uint64_t patternLow = 0, patternHigh = 0, maskLow = 0, maskHigh = 0;
    ValuePiece::Kind group = ValuePiece::Kind::Hex2;
    size_t groupAt = 0;
    size_t unit = 0;            // bytes of the value and its separator
    size_t separatorBytes = 1;  // 1 for the ",", 0 where the values have no separator
  };
  const Compact& compact() const { return compact_; }

 private:
  void PlanCompact();

  std::vector<ValuePiece> pieces_;
  uint64_t fixedLength_ = 0;
  Text ambiguity_;
  Text description_;
  Compact compact_;
};

// Digit tables: the digit's value, or kNotDigit.
inline constexpr uint8_t kNotDigit = 0xFF;

constexpr std::array<uint8_t, 256> MakeDigitTable(bool hex) {
  std::array<uint8_t, 256> table{};
  for (auto& entry : table) entry = kNotDigit;
  for (int c = '0'; c <= '9'; ++c) table[c] = static_cast<uint8_t>(c - '0');
  if (hex) {
    for (int c = 'A'; c <= 'F'; ++c) table[c] = static_cast<uint8_t>(c - 'A' + 10);
    for (int c = 'a'; c <= 'f'; ++c) table[c] = static_cast<uint8_t>(c - 'a' + 10);
  }
  return table;
}

inline constexpr std::array<uint8_t, 256> kHexDigits = MakeDigitTable(true);
inline constexpr std::array<uint8_t, 256> kDecimalDigits = MakeDigitTable(false);

}  // namespace vx
