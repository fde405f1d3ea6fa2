// Texts and the small set of text and number operations that decide what the user sees.
// None of them fails: every input has a defined result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// A sequence of UTF-16 code units, compared exactly (no case folding, no locale).
using Text = std::u16string;
using TextView = std::u16string_view;

// Reads an optionally signed integer: leading blanks and tabs, one "-" or "+", then "$" for
// hexadecimal, "%" for binary, else decimal digits, up to the first non-digit. Wraps modulo 2^64
// and returns the pattern read as signed. No digits give 0.
int64_t ParseInteger(TextView text);

// Where a number in that notation begins: its sign, its base, and the position of its first
// digit. Reading starts at position at, with no blanks skipped; the digits are not checked.
struct NumberNotation {
  bool negative = false;
  unsigned base = 10;  // 2, 10 or 16
  size_t digitsAt = 0;
};
NumberNotation ReadNumberNotation(TextView text, size_t at);

// The value of c as a digit of base (2, 10 or 16; letters in either case), or -1 when it is none.
int DigitValue(char16_t c, unsigned base);

// The low 32 bits of a parsed value read as a signed two's-complement number, as every caller
// that keeps a parsed number in 32 bits stores it ("4294967295" gives -1).
int32_t LowBits32(int64_t value);

// The text between single quotes, as a message shows a value: 'text'.
Text QuotedText(TextView text);

// Decimal digits with "-" for negative values; the smallest 64-bit value is handled.
Text DecimalText(int64_t value);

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
