// Decimal numbers written in any code unit: the one writer behind the texts, the line numbers
// of the engine and the numbers the decoder compares.
#pragma once

#include <concepts>
#include <cstddef>
#include <limits>
#include <string>
#include <type_traits>

namespace vx {

// The most units WriteDecimal writes: a "-" and the 20 digits of the widest 64-bit value.
inline constexpr size_t kLongestDecimal = 21;

// Writes value's decimal digits (a "-" first when it is negative; the smallest value of a signed
// type included) at out, and returns the end of what it wrote: at most kLongestDecimal units.
template <class Unit, std::integral Integer>
constexpr Unit* WriteDecimal(Unit* out, Integer value) {
  using Magnitude = std::make_unsigned_t<Integer>;
  bool negative = false;
  if constexpr (std::is_signed_v<Integer>) negative = value < 0;
  // The magnitude in unsigned arithmetic, so that the smallest value needs no special case.
  Magnitude magnitude = static_cast<Magnitude>(value);
  if (negative) magnitude = Magnitude{0} - magnitude;
  Unit digits[std::numeric_limits<Magnitude>::digits10 + 1];
  int count = 0;
  do {
    digits[count++] = static_cast<Unit>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) *out++ = static_cast<Unit>('-');
  while (count > 0) *out++ = digits[--count];
  return out;
}

// WriteDecimal's units as a string.
template <class Unit, std::integral Integer>
std::basic_string<Unit> DecimalString(Integer value) {
  Unit buffer[kLongestDecimal];
  return std::basic_string<Unit>(buffer, WriteDecimal(buffer, value));
}

// The number of units WriteDecimal writes for value.
template <std::integral Integer>
constexpr size_t DecimalLength(Integer value) {
  char buffer[kLongestDecimal];
  return static_cast<size_t>(WriteDecimal(buffer, value) - buffer);
}

}  // namespace vx
