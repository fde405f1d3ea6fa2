// Texts in the code units of an output, and the few primitives the engine writes with.
// Internal to the engine's files.
#pragma once

#include <cstdint>
#include <string>

#include "core/decimal.h"
#include "core/text.h"
#include "core/utf8.h"

namespace vx {

template <class Unit>
using Units = std::basic_string<Unit>;

// The text in Unit: UTF-16 as it is, or its UTF-8 (carried bytes as the output wants them).
template <class Unit>
Units<Unit> Encode(TextView text, CarriedBytes carried);

template <>
inline Text Encode<char16_t>(TextView text, CarriedBytes) {
  return Text(text);
}

template <>
inline std::string Encode<char>(TextView text, CarriedBytes carried) {
  return Utf8Of(text, carried);
}

// Writes the signed 32-bit number held in pattern as DecimalText does; at most 11 units.
template <class Unit>
Unit* WriteLineNumber(Unit* out, uint32_t pattern) {
  return WriteDecimal(out, static_cast<int32_t>(pattern));
}

}  // namespace vx
