// Texts and the small set of text and number operations that decide what the user sees.
// None of them fails: every input has a defined result.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/decimal.h"

namespace vx {

// A sequence of UTF-16 code units, compared exactly (no case folding, no locale).
using Text = std::u16string;
using TextView = std::u16string_view;

// The number readers are constexpr so that option defaults can be read from the controls'
// initial texts at compile time, exactly as a run reads the controls.

// Where a number in ParseInteger's notation begins: its sign, its base, and the position of its
// first digit. Reading starts at position at, with no blanks skipped; the digits are not checked.
struct NumberNotation {
  bool negative = false;
  unsigned base = 10;  // 2, 10 or 16
  size_t digitsAt = 0;
};
constexpr NumberNotation ReadNumberNotation(TextView text, size_t at) {
  NumberNotation notation;
  if (at < text.size() && (text[at] == u'-' || text[at] == u'+')) {
    notation.negative = text[at] == u'-';
    ++at;
  }
  if (at < text.size() && text[at] == u'$') {
    notation.base = 16;
    ++at;
  } else if (at < text.size() && text[at] == u'%') {
    notation.base = 2;
    ++at;
  }
  notation.digitsAt = at;
  return notation;
}

// The value of c as a digit of base (2, 10 or 16; letters in either case), or -1 when it is none.
constexpr int DigitValue(char16_t c, unsigned base) {
  int digit = -1;
  if (c >= u'0' && c <= u'9') {
    digit = c - u'0';
  } else if (c >= u'A' && c <= u'F') {
    digit = c - u'A' + 10;
  } else if (c >= u'a' && c <= u'f') {
    digit = c - u'a' + 10;
  }
  return digit >= 0 && static_cast<unsigned>(digit) < base ? digit : -1;
}

// Reads an optionally signed integer: leading blanks and tabs, one "-" or "+", then "$" for
// hexadecimal, "%" for binary, else decimal digits, up to the first non-digit. Wraps modulo 2^64
// and returns the pattern read as signed. No digits give 0.
// Hand-written: std::from_chars neither wraps nor reads "$" and "%", and is not constexpr here.
constexpr int64_t ParseInteger(TextView text) {
  size_t at = 0;
  while (at < text.size() && (text[at] == u' ' || text[at] == u'\t')) ++at;
  const NumberNotation notation = ReadNumberNotation(text, at);
  uint64_t value = 0;
  for (at = notation.digitsAt; at < text.size(); ++at) {
    const int digit = DigitValue(text[at], notation.base);
    if (digit < 0) break;
    value = value * notation.base + static_cast<uint64_t>(digit);
  }
  if (notation.negative) value = uint64_t{0} - value;
  return static_cast<int64_t>(value);
}

// The low 32 bits of a parsed value read as a signed two's-complement number, as every caller
// that keeps a parsed number in 32 bits stores it ("4294967295" gives -1).
constexpr int32_t LowBits32(int64_t value) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

// The text between single quotes, as a message shows a value: 'text'.
Text QuotedText(TextView text);

// The text as a message shows it: control characters (U+0000 to U+001F, U+007F to U+009F, and
// the line and paragraph separators U+2028, U+2029) become C escapes ("\n", "\t", "\x1B",
// "\u0085"), so that a message always stays one line and sends nothing to a terminal.
// Everything else is left as it is.
Text WithControlsEscaped(TextView text);

// Decimal digits with "-" for negative values, of any integer type (its smallest value included).
template <std::integral Integer>
Text DecimalText(Integer value) {
  return DecimalString<char16_t>(value);
}

// Binary digits without leading zeros ("0" for 0); negative values give their 64-bit pattern.
Text BinaryText(int64_t value);

// Uppercase hexadecimal digits without leading zeros ("0" for 0); negative values give their
// 64-bit pattern.
Text HexText(int64_t value);

// Exactly max(width, 0) code units: the text cut on the right, or filled on the left with the
// first unit of fill. An empty fill fills with "0".
Text FillLeftOrCut(TextView text, int32_t width, TextView fill);

// The number of non-overlapping occurrences of separator, found left to right; 0 for an empty
// text or separator.
int32_t CountOf(TextView text, TextView separator);

// The index-th item (from 1) of the list cut at separator; the empty text for an index below 1 or
// past the last item. An empty separator gives the whole text as item 1.
Text FieldOf(TextView text, int32_t index, TextView separator);

// Every item of the list cut at separator, in one pass: CountOf + 1 views into text, item i being
// FieldOf(text, i + 1, separator). An empty text or separator gives the whole text as one item.
std::vector<TextView> SplitFields(TextView text, TextView separator);

// Every non-overlapping occurrence of needle replaced, left to right; an empty needle changes
// nothing.
Text ReplaceAll(TextView text, TextView needle, TextView replacement);

}  // namespace vx
