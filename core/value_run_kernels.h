// Vector readers of runs of values for the decoder's whole lines: each run is assumed to be
// exactly what the conversion writes and is checked as a whole, 64 bytes at a time; a run that
// differs anywhere is answered with null, and the decoder reads it again with its plain reader,
// which finds the place and words the message. Internal to the decoder's files.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/line_kernels.h"
#include "core/value_reader.h"

namespace vx {

// The digits of up to 2 * kMostWindows windows of 16 bytes gathered into one register by a
// shuffle of each window pair, OR-ed together: each lane holds as many values as the packing
// takes (hexadecimal 8, decimal 4, binary 2), so that they are checked and packed at once.
struct DigitGroup {
  static constexpr size_t kMostWindows = 4;
  alignas(32) std::array<std::array<uint8_t, 32>, kMostWindows> shuffle{};  // 0x80: none
  alignas(32) std::array<uint8_t, 32> wanted{};   // 0xFF: the gathered byte is a digit
  alignas(32) std::array<uint8_t, 32> inRange{};  // decimal: 0xFF in the 32-bit lanes of values
  std::array<std::array<uint16_t, 2>, kMostWindows> from{};  // each window pair's starts
  std::array<uint16_t, 2> to{};  // where each lane's first value goes in the output
};

struct ValueRunKernel {
  // Reads count values at in, each followed by its separator; returns the end of the last and puts
  // the bytes in out[0..count), or returns null when some value is not one the conversion
  // writes. The text must hold 64 bytes beyond the longest such run (count values of the
  // reader's maxLength() and their commas), and out 8 bytes beyond count.
  using Reader = const uint8_t* (*)(const ValueRunKernel& kernel, const uint8_t* in, size_t count,
                                    uint8_t* out);
  Reader read = nullptr;
  // As read, but the last value goes without its comma: decimal values without zero fill end
  // at a line end (CR or LF), whose place is returned; fixed-width values end where the comma
  // would be, which is returned. Null where the kernel has none.
  Reader readToLineEnd = nullptr;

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
  // AVX2: a chunk is the values of one window pair within 32 bytes (perChunk of them); a last
  // chunk of take values is compared under literalOf[take] and gathered by groupOf[take], whose
  // lanes hold as many values as a window.
  static constexpr size_t kMostPerChunk = 10;
  std::array<uint32_t, kMostPerChunk + 1> literalOf{};
  alignas(32) std::array<uint8_t, 32> literalMask{};  // literalOf[perChunk], a byte a bit
  std::array<DigitGroup, kMostPerChunk + 1> groupOf{};
};

// Whole lines of fixed-width values without line numbers, read many at a time: each line (up to
// 256 bytes) is compared with the one line that the options write, and its digits are gathered
// with one permute per half of its values, each half from a window of 128 bytes.
struct LineRunKernel {
  // Reads up to lines lines at in, each exactly as the options write it (lineBytes long, its line
  // end included); returns how many from the first matched, their bytes in out (perLine each).
  // The text must hold kReach bytes from the start of each line read, and out 8 bytes beyond
  // the lines' bytes.
  using Reader = size_t (*)(const LineRunKernel& kernel, const uint8_t* in, size_t lines,
                            uint8_t* out);
  static constexpr size_t kLongestLine = 256;
  static constexpr size_t kReach = kLongestLine + 128;  // the second half's window may start late
  Reader read = nullptr;
  // As read, but each line after its line number (as WriteLineNumber writes it, from number on
  // by step; numbers below 10^8), while a line starts at or before last: lines vary in length,
  // so the end of the last line matched goes to *end. The text must hold kNumberedReach bytes
  // from each line start up to last. Null where the kernel has none.
  using NumberedReader = size_t (*)(const LineRunKernel& kernel, const uint8_t* in,
                                    const uint8_t* last, size_t lines, uint8_t* out,
                                    uint32_t number, uint32_t step, const uint8_t** end);
  static constexpr size_t kNumberedReach = kReach + 8;
  NumberedReader readNumbered = nullptr;
  // As read and readNumbered, but without making the bytes (out is left as it was); null where
  // the kernel has none.
  Reader check = nullptr;
  NumberedReader checkNumbered = nullptr;
  size_t lineBytes = 0;
  size_t perLine = 0;
  size_t chunks = 0;  // 64-byte pieces of the line
  alignas(64) std::array<uint8_t, kLongestLine> pattern{};
  std::array<uint64_t, 4> literalBits{};  // per piece
  size_t perHalf = 0;                     // values of the first half; the second has the rest
  std::array<size_t, 2> windowAt{};       // where each half's window starts in the line
  std::array<uint64_t, 2> digitBits{};    // the gathered bytes that are digits, per half
  alignas(64) std::array<std::array<uint8_t, 64>, 2> gather{};  // from the half's window
  // AVX2: the bytes that must equal pattern, as a mask of 32-byte pieces, and the line's digits
  // by groups of windows, from the line's start; every group has windows window pairs.
  alignas(32) std::array<uint8_t, kLongestLine> literalMask{};
  alignas(32) std::array<uint8_t, kLongestLine> digitMask{};  // the line's other bytes
  static constexpr size_t kMostGroups = 8;
  size_t groups = 0;
  size_t windows = 0;
  std::array<DigitGroup, kMostGroups> groupOf{};
  // AVX2, binary values: where each value's digits start in the line, four at a time (the last
  // repeated up to a multiple of four).
  std::array<uint16_t, 64> binaryAt{};
};

// Whole lines of decimal values without zero fill and without line numbers, read many at a
// time: each line is the prefix, perLine values separated by commas (a comma after the last in
// array mode) and the line end that the options write, its values read 16 at a time from one
// 64-byte load each, their places found from the separators.
struct DecimalLineKernel {
  // Reads up to lines lines at in, each exactly as the options write it, while a line starts
  // at or before last; returns how many from the first matched, their bytes in out (perLine
  // each), and puts the end of the last one (past its line end) in *end. The text must hold
  // reach bytes from every line start up to last, and out 8 bytes beyond the lines' bytes.
  using Reader = size_t (*)(const DecimalLineKernel& kernel, const uint8_t* in, const uint8_t* last,
                            size_t lines, uint8_t* out, const uint8_t** end);
  static constexpr size_t kMostHead = 64;
  Reader read = nullptr;
  // As read, but without making the bytes (out is left as it was); null where the kernel has
  // none.
  Reader check = nullptr;
  size_t perLine = 0;
  size_t headBytes = 0;
  size_t reach = 0;        // the longest line that the options write, and a load beyond it
  bool arrayMode = false;  // a comma after the last value
  bool crLf = false;       // the line end is CR LF, else LF
  alignas(64) std::array<uint8_t, kMostHead> head{};
};

// The reader of isa for lines of decimal values without zero fill of the reader, as
// PlanLineRunKernel takes them; null read when none applies (AVX-512 has one for every such
// line, AVX2 for a prefix of at most 32 bytes and, with a comma at the lines' end, up to 16
// values a line).
DecimalLineKernel PlanDecimalLineKernel(const ValueReader& reader, std::string_view head,
                                        uint64_t perLine, bool arrayMode, std::string_view lineEnd,
                                        KernelIsa isa);

// Line numbers for the numbered line readers: below kMostNumbered, as packed decimal digits
// (the last in the low four bits), which one addition a line steps on.
inline constexpr uint64_t kMostNumbered = 100000000;

// How many of lines lines numbered from number on by step have numbers below kMostNumbered.
inline size_t NumberedLinesTaken(size_t lines, uint32_t number, uint32_t step) {
  if (number >= kMostNumbered || step >= kMostNumbered) return 0;
  if (step == 0 || lines == 0) return lines;
  return std::min<size_t>(lines, (kMostNumbered - 1 - number) / step + 1);
}

inline uint64_t PackedDecimal(uint32_t number) {
  uint64_t packed = 0;
  for (int shift = 0; number != 0; shift += 4, number /= 10) {
    packed |= uint64_t{number % 10} << shift;
  }
  return packed;
}

// The sum of two numbers of packed decimal digits whose sum is below 10^8: each digit biased by
// 6, so that a digit's carry is a binary one, and the bias taken back from the digits that did
// not carry.
inline uint64_t AddPackedDecimal(uint64_t a, uint64_t b) {
  const uint64_t biased = a + 0x66666666;
  const uint64_t sum = biased + b;
  const uint64_t carries = ~(sum ^ biased ^ b) & 0x111111110;
  return sum - ((carries >> 2) | (carries >> 3));
}

// The number's digits of packed (as PackedDecimal makes them) as its text, the first digit in the
// lowest byte, and their count (one for 0).
inline uint64_t PackedDecimalText(uint64_t packed, size_t* digits) {
  *digits = std::max<size_t>(1, (static_cast<size_t>(std::bit_width(packed)) + 3) / 4);
  // Digit i to byte i.
  uint64_t x = packed & 0xFFFFFFFF;
  x = (x | x << 16) & 0x0000FFFF0000FFFFULL;
  x = (x | x << 8) & 0x00FF00FF00FF00FFULL;
  x = (x | x << 4) & 0x0F0F0F0F0F0F0F0FULL;
  return __builtin_bswap64(x | 0x3030303030303030ULL) >> (64 - 8 * *digits);
}

// The numbers of lines read at once, from a number on by a step, as packed decimal digits.
struct PackedLineNumber {
  uint64_t packed = 0;
  uint64_t step = 0;

  static PackedLineNumber From(uint32_t number, uint32_t step) {
    return {PackedDecimal(number), PackedDecimal(step)};
  }
  // The bits of the bytes of the number's text that differ from the 8 bytes at in, and in
  // *digits the text's length.
  uint64_t Differs(const uint8_t* in, size_t* digits) const {
    const uint64_t text = PackedDecimalText(packed, digits);
    uint64_t word;
    std::memcpy(&word, in, 8);
    return (word ^ text) & LowBits(8 * *digits);
  }
  void Next() { packed = AddPackedDecimal(packed, step); }
};

// The line reader of isa for lines of perLine values of the reader after head, ended by lineEnd
// (CR LF or LF), with a comma after the last value when arrayMode; null read when none applies.
LineRunKernel PlanLineRunKernel(const ValueReader& reader, std::string_view head, uint64_t perLine,
                                bool arrayMode, std::string_view lineEnd, KernelIsa isa);

// The run reader of isa for the reader's values, or one with a null read when isa has none for
// them (values of one hexadecimal, binary or filled decimal digit group, and decimal values
// without zero fill; bare hexadecimal pairs without a separator also with AVX2 and
// WebAssembly SIMD).
ValueRunKernel PlanValueRunKernel(const ValueReader& reader, KernelIsa isa);

#if VX_X86_KERNELS
// The AVX2 readers of the values of group, from value_run_kernels_avx2.cpp.
ValueRunKernel::Reader Avx2RunReader(ValuePiece::Kind group, bool toLineEnd);
// The AVX2 line readers for groups of windows window pairs (as read and readNumbered say), or
// null.
LineRunKernel::Reader Avx2LineReader(ValuePiece::Kind group, size_t windows);
LineRunKernel::NumberedReader Avx2NumberedLineReader(ValuePiece::Kind group, size_t windows);
// The AVX2 checking line readers of hexadecimal and binary values (as check and checkNumbered
// say), or null.
LineRunKernel::Reader Avx2LineChecker(ValuePiece::Kind group);
LineRunKernel::NumberedReader Avx2NumberedLineChecker(ValuePiece::Kind group);
// Decimal values without zero fill, to the line end when toLineEnd (as readToLineEnd says).
ValueRunKernel::Reader Avx2DecimalRunReader(bool toLineEnd);
// Whole lines of perLine decimal values without zero fill with a prefix of at most 32 bytes (as
// DecimalLineKernel's read says, or its check without store), with a comma at their end
// (arrayMode) up to 16 values a line; null for more.
DecimalLineKernel::Reader Avx2DecimalLineReader(size_t perLine, bool arrayMode, bool store);
#endif

#if VX_WASM_KERNELS
// The reader of bare hexadecimal pairs (no separator) with WebAssembly SIMD, as Reader says.
const uint8_t* ReadBareHexPairsSimd128(const ValueRunKernel& kernel, const uint8_t* in,
                                       size_t count, uint8_t* out);
#endif

}  // namespace vx
