// The parts of a kernel's line writer that do not depend on its instruction set: the fixed parts
// of a line copied to locals, the line numbers, the line's end and how a line's values fall into
// chunks. Internal to the line kernels' files.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/line_kernels.h"

namespace vx::line_writer {

// The per-line parts every writer shares, copied to locals by each writer: stores through char*
// may alias anything, so members would be reloaded after every store.
struct LineParts {
  uint32_t perLine;
  size_t dropComma;
  LineNumberMode mode;
  uint32_t step;
  const char* prefix;
  size_t prefixUnits;
  bool prefixFitsSlot;
  char end0;
  char end1;
  size_t endUnits;
};

inline LineParts PartsOf(const LineKernel& k) {
  return {k.perLine,        k.dropComma ? size_t{1} : size_t{0},
          k.lineNumbers,    k.lineStep,
          k.prefix.data(),  k.prefix.size(),
          k.prefixFitsSlot, k.lineEnd[0],
          k.lineEnd[1],     k.lineEndUnits};
}

// The digits of 0 to 99, two by two.
inline constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int n = 0; n < 100; ++n) {
    pairs[2 * n] = static_cast<char>('0' + n / 10);
    pairs[2 * n + 1] = static_cast<char>('0' + n % 10);
  }
  return pairs;
}();

inline constexpr std::array<uint32_t, 10> kPowersOf10 = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

// Writes the signed number held in pattern as WriteLineNumber does, two digits at a time from the
// last one back (reversing digits through a stack buffer stalls on the narrow stores).
inline char* WriteNumber(char* out, uint32_t pattern) {
  const bool negative = (pattern >> 31) != 0;
  uint32_t magnitude = negative ? 0u - pattern : pattern;
  if (negative) *out++ = '-';
  // bit_width * 1233 / 4096 is log10 rounded down, or one more.
  const auto estimate = static_cast<size_t>((std::bit_width(magnitude | 1u) * 1233) >> 12);
  const size_t digits = estimate + 1 - ((magnitude | 1u) < kPowersOf10[estimate] ? 1 : 0);
  char* const end = out + digits;
  char* at = end;
  while (magnitude >= 100) {
    at -= 2;
    std::memcpy(at, &kDigitPairs[2 * (magnitude % 100)], 2);
    magnitude /= 100;
  }
  if (magnitude >= 10) {
    std::memcpy(at - 2, &kDigitPairs[2 * magnitude], 2);
  } else {
    at[-1] = static_cast<char>('0' + magnitude);
  }
  return end;
}

// The numbers of lines that count up by a step of 1 to 100 without reaching the signed
// overflow: each number is written as the digits of its hundreds, kept as text and rewritten
// only when they change, and the pair of its last two digits.
class CountingNumber {
 public:
  static constexpr uint32_t kMostStep = 100;

  // Whether the count numbers from first on, step apart, all stay in 0 to INT32_MAX (bit
  // patterns of the signed numbers) and step is one CountingNumber takes.
  static bool Covers(uint32_t first, uint32_t step, size_t count) {
    constexpr uint64_t kMost = uint64_t{1} << 31;
    return step >= 1 && step <= kMostStep && first < kMost &&
           first + uint64_t{step} * count <= kMost - 1 + step;
  }

  explicit CountingNumber(uint32_t first) : hundreds_(first / 100), rest_(first % 100) {
    WriteHundreds();
  }

  // Writes the number as WriteNumber does; may write up to 10 units past its end (units that
  // later writes cover).
  char* Write(char* out) const {
    if (hundreds_ != 0) {
      std::memcpy(out, hundredsText_.data(), 8);
      out += hundredsUnits_;
    } else if (rest_ < 10) {
      *out = static_cast<char>('0' + rest_);
      return out + 1;
    }
    std::memcpy(out, &kDigitPairs[2 * rest_], 2);
    return out + 2;
  }

  void Advance(uint32_t step) {
    rest_ += step;
    if (rest_ < 100) return;
    rest_ -= 100;
    ++hundreds_;
    WriteHundreds();
  }

 private:
  void WriteHundreds() {
    if (hundreds_ != 0) {
      hundredsUnits_ =
          static_cast<size_t>(WriteNumber(hundredsText_.data(), hundreds_) - hundredsText_.data());
    }
  }

  // Below 2^31 / 100: at most 8 digits.
  std::array<char, 16> hundredsText_{};
  size_t hundredsUnits_ = 0;
  uint32_t hundreds_;
  uint32_t rest_;
};

// Ends a line after its values: the last value's comma dropped where it has none, the number
// after the line (writeNumber(at) writes it at and returns its end) and the line end.
template <class WriteNumberAt>
inline char* EndLineWith(char* out, const LineParts& parts, WriteNumberAt writeNumber) {
  out -= parts.dropComma;
  if (parts.mode == LineNumberMode::NumberAfter) {
    *out++ = ';';
    out = writeNumber(out);
  }
  out[0] = parts.end0;
  out[1] = parts.end1;
  return out + parts.endUnits;
}

inline char* EndLine(char* out, const LineParts& parts, uint32_t number) {
  return EndLineWith(out, parts, [number](char* at) { return WriteNumber(at, number); });
}

// Calls run(writeNumber, advance) to write lines numbered from first on, step apart:
// writeNumber(at) writes the line's number at and returns its end, advance() steps it on. Lines
// that count up by a small step keep the text of their numbers (CountingNumber).
template <class Run>
[[gnu::always_inline]] inline void WithLineNumbers(uint32_t first, uint32_t step, size_t lines,
                                                   bool numbered, Run run) {
  if (numbered && CountingNumber::Covers(first, step, lines)) {
    CountingNumber counting(first);
    run([&](char* at) { return counting.Write(at); }, [&] { counting.Advance(step); });
  } else {
    uint32_t number = first;
    run([&](char* at) { return WriteNumber(at, number); }, [&] { number += step; });
  }
}

// Shuffle indices that move the last bytes of a 16-byte load to its start.
inline constexpr std::array<uint8_t, 32> kShiftDown = {
    0,    1,    2,    3,    4,    5,    6,    7,    8,    9,    10,   11,   12,   13,   14,   15,
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};

// A line's values as whole chunks and a last, shorter one (possibly of no values).
struct Chunks {
  uint32_t full;
  uint32_t values;  // per whole chunk
  size_t units;
  uint32_t tailValues;
  size_t tailUnits;
  uint64_t tailMask;  // unfilled decimal: the units of the last chunk's values
};

// The chunks of a line of the kernel's values, as many values per chunk as fit in chunkUnits.
inline Chunks ChunksOf(const LineKernel& k, size_t chunkUnits) {
  const auto values = static_cast<uint32_t>(chunkUnits / k.valueUnits);
  const uint32_t tail = k.perLine % values;
  return {k.perLine / values,       values, values * k.valueUnits, tail, tail * k.valueUnits,
          LowBits(tail * size_t{4})};
}

}  // namespace vx::line_writer
