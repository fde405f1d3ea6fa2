// The classes of characters that the rules of names and numbers are made of, for any code unit
// (UTF-16 texts and UTF-8 bytes alike: a unit of a longer character is in none of them).
#pragma once

#include <string_view>

namespace vx {

// The characters of a name as the conversion derives it and the decoder reads it.
inline constexpr std::string_view kNameChars =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_";

template <class Unit>
constexpr bool IsAsciiLetter(Unit c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

template <class Unit>
constexpr bool IsAsciiDigit(Unit c) {
  return c >= '0' && c <= '9';
}

// A letter, digit or "_": one of kNameChars.
template <class Unit>
constexpr bool IsNameChar(Unit c) {
  return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_';
}

}  // namespace vx
