// The program's UTF-16 texts at the Win32 edge, where they are wchar_t strings of the same units.
#pragma once

#include <windows.h>

#include <cstddef>

#include "core/text.h"

namespace vx {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Win32 texts are UTF-16");

// The text as a NUL-terminated wide string; valid as long as text is unchanged.
inline const wchar_t* WideOf(const Text& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

// The first length units of a wide string.
inline Text TextOfWide(const wchar_t* units, size_t length) {
  return Text(reinterpret_cast<const char16_t*>(units), length);
}

// A whole NUL-terminated wide string; the empty text for null.
inline Text TextOfWide(const wchar_t* units) {
  return units == nullptr ? Text() : TextOfWide(units, wcslen(units));
}

}  // namespace vx
