// Vector readers of runs of values for the decoder's whole lines: each run is assumed to be
// exactly what the conversion writes and is checked as a whole, 64 bytes at a time; a run that
// differs anywhere is answered with null, and the decoder reads it again with its plain reader,
// which finds the place and words the message. Internal to the decoder's files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/line_kernels.h"
#include "core/value_reader.h"

namespace vx {

struct ValueRunKernel {
  // Reads count values at in, each followed by ","; returns the end of the last comma and puts
  // the bytes in out[0..count), or returns null when some value is not one the conversion
  // writes. The text must hold 64 bytes beyond the longest such run (count values of the
  // reader's maxLength() and their commas).
  using Reader = const uint8_t* (*)(const ValueRunKernel& kernel, const uint8_t* in, size_t count,
                                    uint8_t* out);
  Reader read = nullptr;

  // Fixed-width values: per chunk of values, the bytes that must equal pattern (literalBits),
  // and where each digit that makes up the values' bytes is gathered from. Decimal values
  // without zero fill keep the places 0 to 63 in pattern and each place's predecessor in
  // gather.
  size_t unit = 0;           // bytes of a value and its comma
  size_t perChunk = 0;       // values per 64-byte chunk
  uint64_t literalBits = 0;  // bit j: byte j of the chunk must equal pattern[j]
  uint64_t digitBits = 0;    // bit j: gathered byte j is a digit
  alignas(64) std::array<uint8_t, 64> pattern{};
  alignas(64) std::array<uint8_t, 64> gather{};
};

// The run reader of isa for the reader's values, or one with a null read when isa has none for
// them (values of one hexadecimal, binary or filled decimal digit group, and decimal values
// without zero fill; AVX-512 only).
ValueRunKernel PlanValueRunKernel(const ValueReader& reader, KernelIsa isa);

}  // namespace vx
