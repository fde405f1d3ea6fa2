// The AVX2 and AVX-512 line writers. Every function that uses vector instructions carries its
// target attribute, and only runs after CanRunKernels said yes. Per chunk of values: one byte
// shuffle puts each input byte under the units of its value's text, the digits are made in
// registers (a nibble table, a bit test, decimal digits by multiply-shift, or a 256-entry
// lookup), and the whole chunk is stored;
// the next store covers its spare units. Constants live in locals (registers): stores through
// char* may alias anything, so members would be reloaded after every store.
#include "core/line_kernels.h"

#if VX_X86_KERNELS

// GCC 12's AVX-512 intrinsics start some results from a deliberately undefined register, which
// its own uninitialised-use warnings report at every inlined use (the second warning is GCC's
// alone: clang would warn about an unknown option).
#pragma GCC diagnostic ignored "-Wuninitialized"
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "core/line_writer_parts.h"

namespace vx {
namespace {

using namespace line_writer;

#define VX_AVX2 __attribute__((target("avx2,popcnt")))
#define VX_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,popcnt")))

// ---- AVX2: chunks of one or two 32-unit halves from 16 input bytes ----

VX_AVX2 inline __m256i Load32(const uint8_t* at) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(at));
}

// The 16 input bytes at bytes, of which those at and past end are zero. Loads stay inside the
// input: near its end, the last 16 bytes are loaded and shifted down.
VX_AVX2 inline __m128i LoadInput(const uint8_t* bytes, const uint8_t* end, size_t wholeInput) {
  const auto available = static_cast<size_t>(end - bytes);
  if (available >= 16) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  if (wholeInput >= 16) {
    const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16));
    return _mm_shuffle_epi8(
        last,
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(kShiftDown.data() + 16 - available)));
  }
  alignas(16) uint8_t last[16] = {};
  std::memcpy(last, bytes, available);
  return _mm_load_si128(reinterpret_cast<const __m128i*>(last));
}

// The decimal digits of 16 bytes, as characters, in both lanes of each plane.
struct DecimalPlanes {
  __m256i hundreds, tens, ones;
};

// The digits of 16 bytes as numbers in 16-bit lanes, by multiply-shift.
struct DecimalWords {
  __m256i hundreds, tens, ones;
};

VX_AVX2 inline DecimalWords DecimalWordsOf(__m128i input) {
  const __m256i x = _mm256_cvtepu8_epi16(input);
  // x * 6554 >> 16 is x / 10 and x * 656 >> 16 is x / 100 for every byte value.
  const __m256i tenths = _mm256_mulhi_epu16(x, _mm256_set1_epi16(6554));
  const __m256i hundreds = _mm256_mulhi_epu16(x, _mm256_set1_epi16(656));
  const __m256i ten = _mm256_set1_epi16(10);
  return {hundreds, _mm256_sub_epi16(tenths, _mm256_mullo_epi16(hundreds, ten)),
          _mm256_sub_epi16(x, _mm256_mullo_epi16(tenths, ten))};
}

VX_AVX2 inline DecimalPlanes DecimalDigits(__m128i input) {
  const auto [hundreds, tens, ones] = DecimalWordsOf(input);
  const __m256i zero = _mm256_set1_epi8('0');
  // Packing works per lane: [ones 0-7, tens 0-7 | ones 8-15, tens 8-15].
  const __m256i onesTens =
      _mm256_permute4x64_epi64(_mm256_or_si256(_mm256_packus_epi16(ones, tens), zero), 0xD8);
  const __m256i both = _mm256_or_si256(_mm256_packus_epi16(hundreds, hundreds), zero);
  return {_mm256_permute4x64_epi64(both, 0x88), _mm256_permute2x128_si256(onesTens, onesTens, 0x11),
          _mm256_permute2x128_si256(onesTens, onesTens, 0x00)};
}

// The constants of one 32-unit half of a chunk.
struct Avx2Half {
  __m256i index, constant, highMask, nibbleMask, bitOf, hundreds, tens, ones;
};

VX_AVX2 inline Avx2Half HalfOf(const LineKernel& k, size_t at) {
  return {Load32(k.valueIndex.data() + at),      Load32(k.constant.data() + at),
          Load32(k.highNibbleBytes.data() + at), Load32(k.nibbleBytes.data() + at),
          Load32(k.bitOf.data() + at),           Load32(k.placeIndex[0].data() + at),
          Load32(k.placeIndex[1].data() + at),   Load32(k.placeIndex[2].data() + at)};
}

// The text of one half of a chunk of values.
template <bool Nibbles, bool Bits, bool Decimal>
VX_AVX2 inline __m256i HalfText(const Avx2Half& h, __m256i input, const DecimalPlanes& planes,
                                __m256i digits) {
  __m256i text = h.constant;
  const __m256i v = _mm256_shuffle_epi8(input, h.index);
  if constexpr (Nibbles) {
    const __m256i low4 = _mm256_set1_epi8(0x0F);
    const __m256i lowNibble = _mm256_and_si256(v, low4);
    const __m256i highNibble = _mm256_and_si256(_mm256_srli_epi16(v, 4), low4);
    const __m256i nibble = _mm256_blendv_epi8(lowNibble, highNibble, h.highMask);
    text = _mm256_blendv_epi8(text, _mm256_shuffle_epi8(digits, nibble), h.nibbleMask);
  }
  if constexpr (Bits) {
    // The bit's one digit follows its zero digit.
    text =
        _mm256_add_epi8(text, _mm256_min_epu8(_mm256_and_si256(v, h.bitOf), _mm256_set1_epi8(1)));
  }
  if constexpr (Decimal) {
    text = _mm256_or_si256(text, _mm256_shuffle_epi8(planes.hundreds, h.hundreds));
    text = _mm256_or_si256(text, _mm256_shuffle_epi8(planes.tens, h.tens));
    text = _mm256_or_si256(text, _mm256_shuffle_epi8(planes.ones, h.ones));
  }
  return text;
}

// Stores the prefix when it fits 64 units, else copies it; returns the end of it.
[[gnu::always_inline]] VX_AVX2 inline char* Avx2Prefix(char* out, const LineParts& parts,
                                                       __m256i prefix, __m256i prefixHigh) {
  if (parts.prefixUnits > 64) {
    std::memcpy(out, parts.prefix, parts.prefixUnits);
  } else if (parts.prefixUnits != 0) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), prefix);
    if (parts.prefixUnits > 32)
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), prefixHigh);
  }
  return out + parts.prefixUnits;
}

// Chunks of Pieces 32-unit halves, each from 16 input bytes: a whole line of at most 16 values,
// or 64 units when at most 16 values fill them, else 32. The constants of the halves are
// loaded once; those that do not fit registers are reloaded from the stack.
// Writes lines of chunksPerLine chunks: chunk(out, bytes, input, c) writes chunk c from its 16
// input bytes, advances bytes and returns the end of its text.
template <class Chunk>
[[gnu::always_inline]] VX_AVX2 inline char* Avx2EachLine(const LineKernel& k,
                                                         const LineParts& parts, char* out,
                                                         const uint8_t* bytes, size_t lines,
                                                         uint32_t* lineNumber,
                                                         uint32_t chunksPerLine, Chunk chunk) {
  const __m256i prefix = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(k.prefixSlot.data()));
  const __m256i prefixHigh =
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(k.prefixSlot.data() + 32));
  const size_t wholeInput = lines * parts.perLine;
  const uint8_t* const end = bytes + wholeInput;
  uint32_t number = *lineNumber;
  for (size_t line = 0; line < lines; ++line) {
    if (parts.mode == LineNumberMode::NumberFirst) out = WriteNumber(out, number);
    out = Avx2Prefix(out, parts, prefix, prefixHigh);
    const bool nearEnd = static_cast<size_t>(end - bytes) < parts.perLine + 16;
    for (uint32_t c = 0; c < chunksPerLine; ++c) {
      const __m128i input = !nearEnd ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes))
                                     : LoadInput(bytes, end, wholeInput);
      out = chunk(out, bytes, input, c);
    }
    out = EndLine(out, parts, number);
    number += parts.step;
  }
  *lineNumber = number;
  return out;
}

// Chunks of Pieces 32-unit halves, each from 16 input bytes: a whole line of at most 16 values,
// or 64 units when at most 16 values fill them, else 32. The constants of the halves are
// loaded once; those that do not fit registers are reloaded from the stack.
template <bool Nibbles, bool Bits, bool Decimal, size_t Pieces>
VX_AVX2 char* Avx2Lines(const LineKernel& k, char* out, const uint8_t* bytes, size_t lines,
                        uint32_t* lineNumber) {
  const LineParts parts = PartsOf(k);
  Avx2Half halves[Pieces];
  for (size_t piece = 0; piece < Pieces; ++piece) halves[piece] = HalfOf(k, 32 * piece);
  const __m256i digits = _mm256_broadcastsi128_si256(
      _mm_load_si128(reinterpret_cast<const __m128i*>(k.nibbleDigits.data())));
  // A whole line is one last chunk.
  const Chunks chunks = ChunksOf(k, 32 * Pieces);
  const uint32_t chunksPerLine = chunks.full + (chunks.tailValues != 0 ? 1 : 0);
  return Avx2EachLine(k, parts, out, bytes, lines, lineNumber, chunksPerLine,
                      [=](char* at, const uint8_t*& from, __m128i input, uint32_t chunk) VX_AVX2 {
                        DecimalPlanes planes{};
                        if constexpr (Decimal) planes = DecimalDigits(input);
                        const __m256i both = _mm256_broadcastsi128_si256(input);
                        for (size_t piece = 0; piece < Pieces; ++piece) {
                          _mm256_storeu_si256(reinterpret_cast<__m256i*>(at + 32 * piece),
                                              HalfText<Nibbles, Bits, Decimal>(halves[piece], both,
                                                                               planes, digits));
                        }
                        const bool whole = chunk < chunks.full;
                        from += whole ? chunks.values : chunks.tailValues;
                        return at + (whole ? chunks.units : chunks.tailUnits);
                      });
}

// The writers of 1 to 8 pieces.
template <bool Nibbles, bool Bits, bool Decimal, size_t... Pieces>
LineKernel::Writer Avx2LinesOf(size_t pieces, std::index_sequence<Pieces...>) {
  constexpr std::array<LineKernel::Writer, sizeof...(Pieces)> writers = {
      &Avx2Lines<Nibbles, Bits, Decimal, Pieces + 1>...};
  return writers[pieces - 1];
}

template <bool Nibbles, bool Bits, bool Decimal>
LineKernel::Writer Avx2WithHalves(const LineKernel& k) {
  const size_t lineUnits = k.perLine * k.valueUnits;
  const bool wholeLine = k.perLine <= 16 && lineUnits <= LineKernel::kLineUnits;
  const size_t pieces = wholeLine ? (lineUnits + 31) / 32 : k.valueUnits >= 4 ? 2 : 1;
  return Avx2LinesOf<Nibbles, Bits, Decimal>(pieces, std::make_index_sequence<8>());
}

template <bool Nibbles, bool Bits>
LineKernel::Writer Avx2WithDecimal(const LineKernel& k) {
  return k.lookups > 0 ? Avx2WithHalves<Nibbles, Bits, true>(k)
                       : Avx2WithHalves<Nibbles, Bits, false>(k);
}

// ---- AVX2, binary: a whole line of at most 16 values as one pattern ----

// The constants of one 32-unit half of a line's pattern.
struct Avx2LineHalf {
  __m256i index, bit, constant;
};

// Writes lines of Pieces 32-unit halves, each line from one 16-byte load: the prefix and the line
// end are constant units of the pattern, and only a line number is written apart. Per unit, the
// byte under it is tested against its bit and a set bit adds one to its zero digit.
template <size_t Pieces, LineNumberMode Mode>
VX_AVX2 char* Avx2PatternLines(const LineKernel& k, char* out, const uint8_t* bytes, size_t lines,
                               uint32_t* lineNumber) {
  Avx2LineHalf halves[Pieces];
  for (size_t piece = 0; piece < Pieces; ++piece) {
    halves[piece] = {Load32(k.lineIndex.data() + 32 * piece), Load32(k.lineBit.data() + 32 * piece),
                     Load32(k.lineConstant.data() + 32 * piece)};
  }
  LineParts parts = PartsOf(k);
  parts.dropComma = 0;  // the pattern has dropped it
  const size_t units = k.lineUnits;
  const size_t perLine = k.perLine;
  const size_t wholeInput = lines * perLine;
  const uint8_t* const end = bytes + wholeInput;
  uint32_t number = *lineNumber;
  const auto line = [&](__m128i input) VX_AVX2 {
    if constexpr (Mode == LineNumberMode::NumberFirst) out = WriteNumber(out, number);
    const __m256i both = _mm256_broadcastsi128_si256(input);
    for (size_t piece = 0; piece < Pieces; ++piece) {
      const Avx2LineHalf& h = halves[piece];
      const __m256i v = _mm256_and_si256(_mm256_shuffle_epi8(both, h.index), h.bit);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32 * piece),
                          _mm256_sub_epi8(h.constant, _mm256_cmpeq_epi8(v, h.bit)));
    }
    out += units;
    if constexpr (Mode == LineNumberMode::NumberAfter) out = EndLine(out, parts, number);
    if constexpr (Mode != LineNumberMode::NoLineNumber) number += parts.step;
    bytes += perLine;
  };
  while (static_cast<size_t>(end - bytes) >= 16) {
    line(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
  }
  while (bytes != end) line(LoadInput(bytes, end, wholeInput));
  if constexpr (Mode == LineNumberMode::NoLineNumber)
    number += static_cast<uint32_t>(lines) * parts.step;
  *lineNumber = number;
  return out;
}

// The pattern writers of 1 to 8 pieces.
template <LineNumberMode Mode, size_t... Pieces>
LineKernel::Writer Avx2PatternLinesOf(size_t pieces, std::index_sequence<Pieces...>) {
  constexpr std::array<LineKernel::Writer, sizeof...(Pieces)> writers = {
      &Avx2PatternLines<Pieces + 1, Mode>...};
  return writers[pieces - 1];
}

LineKernel::Writer Avx2PatternWriter(const LineKernel& k) {
  const size_t pieces = (k.lineUnits + 31) / 32;
  constexpr auto each = std::make_index_sequence<8>();
  switch (k.lineNumbers) {
    case LineNumberMode::NumberFirst:
      return Avx2PatternLinesOf<LineNumberMode::NumberFirst>(pieces, each);
    case LineNumberMode::NumberAfter:
      return Avx2PatternLinesOf<LineNumberMode::NumberAfter>(pieces, each);
    default:
      return Avx2PatternLinesOf<LineNumberMode::NoLineNumber>(pieces, each);
  }
}

// ---- AVX2, decimal without zero fill: groups of four values compacted by a shuffle table ----

// Per group of four values, indexed by which of them are 10 or more (bits 0-3) and 100 or more
// (bits 4-7): the shuffle that keeps their written digits and commas out of four-unit lanes
// (hundreds, tens, ones, comma).
struct CompactTable {
  alignas(16) std::array<std::array<uint8_t, 16>, 256> shuffle{};
};

constexpr CompactTable kCompact = [] {
  CompactTable table;
  for (size_t index = 0; index < 256; ++index) {
    size_t at = 0;
    for (size_t value = 0; value < 4; ++value) {
      const bool tens = (index >> value) & 1;
      const bool hundreds = (index >> (value + 4)) & 1;
      for (size_t unit = 0; unit < 4; ++unit) {
        const bool kept = unit >= 2 || (unit == 1 && tens) || (unit == 0 && hundreds);
        if (kept) table.shuffle[index][at++] = static_cast<uint8_t>(4 * value + unit);
      }
    }
    for (; at < 16; ++at) table.shuffle[index][at] = 0x80;
  }
  return table;
}();

VX_AVX2 inline __m128i CompactShuffle(uint32_t index) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(kCompact.shuffle[index].data()));
}

VX_AVX2 inline void Store16(char* out, __m128i text) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), text);
}

// Writes the first count (1 to 4) values of the group in lane, whose table index is index.
VX_AVX2 inline char* CompactGroup(char* out, __m128i lane, uint32_t index, uint32_t count) {
  Store16(out, _mm_shuffle_epi8(lane, CompactShuffle(index)));
  // Each value takes a digit and a comma, and one unit more from 10 and from 100 on.
  const uint32_t first = (1u << count) - 1;
  return out + 2 * count + static_cast<uint32_t>(_mm_popcnt_u32(index & (first | first << 4)));
}

// The shuffles of two groups, one per lane.
VX_AVX2 inline __m256i CompactShuffles(uint32_t low, uint32_t high) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(CompactShuffle(low)), CompactShuffle(high),
                                 1);
}

// The units of the groups before group (0 to 3) of a block of 16 values.
VX_AVX2 inline uint32_t UnitsBefore(uint32_t reach, uint32_t group) {
  return 8 * group + static_cast<uint32_t>(_mm_popcnt_u32(reach & ((1u << (8 * group)) - 1)));
}

// Writes 16 values whose groups 0 and 2 are in the lanes of even, 1 and 3 in those of odd; byte g
// of reach is the table index of group g. The stores' places come from the counts of the bits
// below them, so no store waits for the one before it.
VX_AVX2 inline char* CompactBlock(char* out, __m256i even, __m256i odd, uint32_t reach) {
  const __m256i evenText =
      _mm256_shuffle_epi8(even, CompactShuffles(reach & 0xFF, (reach >> 16) & 0xFF));
  const __m256i oddText =
      _mm256_shuffle_epi8(odd, CompactShuffles((reach >> 8) & 0xFF, reach >> 24));
  // In this order: each store's spare units are covered by the next.
  Store16(out, _mm256_castsi256_si128(evenText));
  Store16(out + UnitsBefore(reach, 1), _mm256_castsi256_si128(oddText));
  Store16(out + UnitsBefore(reach, 2), _mm256_extracti128_si256(evenText, 1));
  Store16(out + UnitsBefore(reach, 3), _mm256_extracti128_si256(oddText, 1));
  return out + 32 + _mm_popcnt_u32(reach);
}

VX_AVX2 char* Avx2UnfilledLines(const LineKernel& k, char* out, const uint8_t* bytes, size_t lines,
                                uint32_t* lineNumber) {
  const LineParts parts = PartsOf(k);
  const __m256i zeros = _mm256_set1_epi16(0x3030);
  const __m256i zeroComma = _mm256_set1_epi16(0x2C30);
  // Each group of four values twice, against 10 and then 100, so that one byte of the mask is
  // the group's table index.
  const __m256i spreadIndex =
      _mm256_setr_epi8(0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 6, 7, 4, 5, 6, 7, 8, 9, 10, 11, 8, 9, 10, 11,
                       12, 13, 14, 15, 12, 13, 14, 15);
  const __m256i tenHundred = _mm256_set1_epi64x(0x646464640A0A0A0A);
  const uint32_t blocks = (parts.perLine + 15) / 16;  // of 16 values
  const uint32_t lastValues = parts.perLine - 16 * (blocks - 1);
  return Avx2EachLine(
      k, parts, out, bytes, lines, lineNumber, blocks,
      [=](char* at, const uint8_t*& from, __m128i input, uint32_t block) VX_AVX2 {
        const auto [hundreds, tens, ones] = DecimalWordsOf(input);
        const __m256i hundredsTens =
            _mm256_or_si256(_mm256_or_si256(hundreds, _mm256_slli_epi16(tens, 8)), zeros);
        const __m256i onesComma = _mm256_or_si256(ones, zeroComma);
        // Lanes of values 0-3 | 8-11 and 4-7 | 12-15.
        const __m256i low = _mm256_unpacklo_epi16(hundredsTens, onesComma);
        const __m256i high = _mm256_unpackhi_epi16(hundredsTens, onesComma);
        const __m256i spread = _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(input), spreadIndex);
        const auto reach = static_cast<uint32_t>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_max_epu8(spread, tenHundred), spread)));
        const uint32_t values = block + 1 < blocks ? 16 : lastValues;
        from += values;
        if (values == 16) return CompactBlock(at, low, high, reach);
        const __m128i lanes[4] = {_mm256_castsi256_si128(low), _mm256_castsi256_si128(high),
                                  _mm256_extracti128_si256(low, 1),
                                  _mm256_extracti128_si256(high, 1)};
        for (uint32_t group = 0; 4 * group < values; ++group) {
          at = CompactGroup(at, lanes[group], (reach >> (8 * group)) & 0xFF,
                            std::min(values - 4 * group, 4u));
        }
        return at;
      });
}

// ---- AVX-512: 64-unit chunks from 64 input bytes ----

// Stores the prefix when it fits 64 units, else copies it; returns the end of it.
[[gnu::always_inline]] VX_AVX512 inline char* Avx512Prefix(char* out, const LineParts& parts,
                                                           __m512i prefix) {
  if (parts.prefixFitsSlot) {
    _mm512_storeu_si512(out, prefix);
  } else {
    std::memcpy(out, parts.prefix, parts.prefixUnits);
  }
  return out + parts.prefixUnits;
}

// Writes lines of chunksPerLine chunks: chunk(out, bytes, nearEnd, end, c) writes chunk c,
// advances bytes and returns the end of its text; nearEnd tells that loads of readAhead bytes
// from the line on may pass the input's end.
template <class Chunk>
[[gnu::always_inline]] VX_AVX512 inline char* Avx512EachLine(
    const LineKernel& k, const LineParts& parts, char* out, const uint8_t* bytes, size_t lines,
    uint32_t* lineNumber, uint32_t chunksPerLine, size_t readAhead, Chunk chunk) {
  const __m512i prefix = _mm512_load_si512(k.prefixSlot.data());
  const uint8_t* const end = bytes + lines * parts.perLine;
  uint32_t number = *lineNumber;
  for (size_t line = 0; line < lines; ++line) {
    if (parts.mode == LineNumberMode::NumberFirst) out = WriteNumber(out, number);
    out = Avx512Prefix(out, parts, prefix);
    const bool nearEnd = static_cast<size_t>(end - bytes) < parts.perLine + readAhead;
    for (uint32_t c = 0; c < chunksPerLine; ++c) out = chunk(out, bytes, nearEnd, end, c);
    out = EndLine(out, parts, number);
    number += parts.step;
  }
  *lineNumber = number;
  return out;
}

template <bool Nibbles, bool Bits, int Lookups>
VX_AVX512 char* Avx512Lines(const LineKernel& k, char* out, const uint8_t* bytes, size_t lines,
                            uint32_t* lineNumber) {
  const LineParts parts = PartsOf(k);
  const __mmask64 highMask = k.highNibbleBits;
  const __mmask64 nibbleMask = k.nibbleBits;
  const __mmask64 bitMask = k.bitBits;
  __mmask64 lookupMask[LineKernel::kMaxLookups];
  __m512i table[LineKernel::kMaxLookups][4];
  for (int t = 0; t < Lookups; ++t) {
    lookupMask[t] = k.lookupBits[t];
    for (int q = 0; q < 4; ++q) table[t][q] = _mm512_loadu_si512(k.lookup[t].data() + 64 * q);
  }
  const __m512i index = _mm512_load_si512(k.valueIndex.data());
  const __m512i constant = _mm512_load_si512(k.constant.data());
  const __m512i bitOf = _mm512_load_si512(k.bitOf.data());
  const __m512i digits = _mm512_broadcast_i32x4(
      _mm_load_si128(reinterpret_cast<const __m128i*>(k.nibbleDigits.data())));
  const __m512i one = _mm512_set1_epi8(k.bitOne);
  const __m512i low4 = _mm512_set1_epi8(0x0F);
  const Chunks chunks = ChunksOf(k, 64);
  const uint32_t chunksPerLine = chunks.full + (chunks.tailValues != 0 ? 1 : 0);
  return Avx512EachLine(
      k, parts, out, bytes, lines, lineNumber, chunksPerLine, 64,
      [=](char* at, const uint8_t*& from, bool nearEnd, const uint8_t* end, uint32_t chunk)
          VX_AVX512 {
            const __m512i input =
                !nearEnd ? _mm512_loadu_si512(from)
                         : _mm512_maskz_loadu_epi8(LowBits(static_cast<size_t>(end - from)), from);
            const __m512i v = _mm512_permutexvar_epi8(index, input);
            __m512i text = constant;
            if constexpr (Nibbles) {
              const __m512i lowNibble = _mm512_and_si512(v, low4);
              const __m512i highNibble = _mm512_and_si512(_mm512_srli_epi16(v, 4), low4);
              const __m512i nibble = _mm512_mask_blend_epi8(highMask, lowNibble, highNibble);
              text = _mm512_mask_mov_epi8(text, nibbleMask, _mm512_shuffle_epi8(digits, nibble));
            }
            if constexpr (Bits) {
              text = _mm512_mask_mov_epi8(text, _mm512_mask_test_epi8_mask(bitMask, v, bitOf), one);
            }
            if constexpr (Lookups > 0) {
              const __mmask64 upper = _mm512_movepi8_mask(v);
              for (int t = 0; t < Lookups; ++t) {
                const __m512i below = _mm512_permutex2var_epi8(table[t][0], v, table[t][1]);
                const __m512i above = _mm512_permutex2var_epi8(table[t][2], v, table[t][3]);
                text = _mm512_mask_mov_epi8(text, lookupMask[t],
                                            _mm512_mask_blend_epi8(upper, below, above));
              }
            }
            const bool whole = chunk < chunks.full;
            _mm512_storeu_si512(at, text);
            from += whole ? chunks.values : chunks.tailValues;
            return at + (whole ? chunks.units : chunks.tailUnits);
          });
}

// Decimal without zero fill, 16 values a chunk in four-unit lanes (hundreds, tens, ones,
// comma): the digits by multiply-shift, the unwritten leading zeros dropped by one compress.
VX_AVX512 char* Avx512UnfilledLines(const LineKernel& k, char* out, const uint8_t* bytes,
                                    size_t lines, uint32_t* lineNumber) {
  const LineParts parts = PartsOf(k);
  const __m512i index = _mm512_load_si512(k.valueIndex.data());
  const __m512i tenthMagic = _mm512_set1_epi16(6554);  // x * 6554 >> 16 is x / 10
  const __m512i hundredthMagic = _mm512_set1_epi16(656);
  const __m512i ten = _mm512_set1_epi16(10);
  const __m512i zeros = _mm512_set1_epi32(0x2C303030);
  // The hundreds are written from 100 and the tens from 10 on.
  const __m512i keepFrom = _mm512_set1_epi32(0x00000A64);
  const Chunks chunks = ChunksOf(k, 64);
  const uint32_t chunksPerLine = chunks.full + (chunks.tailValues != 0 ? 1 : 0);
  return Avx512EachLine(
      k, parts, out, bytes, lines, lineNumber, chunksPerLine, 16,
      [=](char* at, const uint8_t*& from, bool nearEnd, const uint8_t* end,
          uint32_t chunk) VX_AVX512 {
        const __m512i input =
            !nearEnd
                ? _mm512_castsi128_si512(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from)))
                : _mm512_maskz_loadu_epi8(LowBits(static_cast<size_t>(end - from)), from);
        const __m512i spread = _mm512_permutexvar_epi8(index, input);
        const bool whole = chunk < chunks.full;
        const __mmask64 keep =
            _mm512_cmpge_epu8_mask(spread, keepFrom) & (whole ? ~uint64_t{0} : chunks.tailMask);
        const __m512i x = _mm512_srli_epi32(spread, 24);
        const __m512i tenths = _mm512_mulhi_epu16(x, tenthMagic);
        const __m512i hundreds = _mm512_mulhi_epu16(x, hundredthMagic);
        const __m512i ones = _mm512_sub_epi16(x, _mm512_mullo_epi16(tenths, ten));
        const __m512i tens = _mm512_sub_epi16(tenths, _mm512_mullo_epi16(hundreds, ten));
        // hundreds | tens << 8 | ones << 16, then the zero digits and the comma.
        const __m512i digits = _mm512_ternarylogic_epi32(hundreds, _mm512_slli_epi32(tens, 8),
                                                         _mm512_slli_epi32(ones, 16), 0xFE);
        const __m512i text = _mm512_or_si512(digits, zeros);
        _mm512_storeu_si512(at, _mm512_maskz_compress_epi8(keep, text));
        from += whole ? chunks.values : chunks.tailValues;
        return at + _mm_popcnt_u64(keep);
      });
}

// ---- AVX-512: blocks of whole lines laid out as one template ----

using BlockKind = LineKernel::BlockKind;

// The block's input: 64 bytes (HexPool, Bits) or 32 (DecimalPool) from bytes, of which those at
// and past end are zero.
template <BlockKind Kind>
[[gnu::always_inline]] VX_AVX512 inline __m512i BlockInput(const uint8_t* bytes,
                                                           const uint8_t* end) {
  constexpr size_t kLoad = Kind == BlockKind::DecimalPool ? 32 : 64;
  const auto available = static_cast<size_t>(end - bytes);
  if (available >= kLoad) {
    if constexpr (kLoad == 32) {
      return _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes)));
    } else {
      return _mm512_loadu_si512(bytes);
    }
  }
  return _mm512_maskz_loadu_epi8(LowBits(available), bytes);
}

// The pool of a block's units: the digits of its input beside the constants in pool.
struct Pool {
  __m512i low, high;
};

template <BlockKind Kind>
[[gnu::always_inline]] VX_AVX512 inline Pool PoolOf(__m512i input, __mmask64 inputMask,
                                                    __m512i digits, __m512i poolLow,
                                                    __m512i poolHigh) {
  if constexpr (Kind == BlockKind::HexPool) {
    // vpermb reads the low six bits of each index: the digits repeat every 16 entries.
    return {_mm512_mask_permutexvar_epi8(poolLow, inputMask, input, digits),
            _mm512_mask_permutexvar_epi8(poolHigh, inputMask, _mm512_srli_epi16(input, 4), digits)};
  } else {
    const __m512i x = _mm512_cvtepu8_epi16(_mm512_castsi512_si256(input));
    // x * 6554 >> 16 is x / 10 and x * 656 >> 16 is x / 100 for every byte value.
    const __m512i tenths = _mm512_mulhi_epu16(x, _mm512_set1_epi16(6554));
    const __m512i hundreds = _mm512_mulhi_epu16(x, _mm512_set1_epi16(656));
    const __m512i ten = _mm512_set1_epi16(10);
    const __m512i tens = _mm512_sub_epi16(tenths, _mm512_mullo_epi16(hundreds, ten));
    const __m512i ones = _mm512_sub_epi16(x, _mm512_mullo_epi16(tenths, ten));
    // Per 16-unit lane: hundreds and tens of its eight bytes; ones and eight constants.
    return {_mm512_or_si512(_mm512_packus_epi16(hundreds, tens), _mm512_set1_epi8('0')),
            _mm512_add_epi8(_mm512_packus_epi16(ones, _mm512_setzero_si512()), poolHigh)};
  }
}

// Writes one block of Pieces stores from its input, of which the first units are kept: all of
// them, or fewer in the last block.
template <BlockKind Kind, size_t Pieces>
struct Avx512Block {
  __m512i index[Pieces];
  __m512i constant[Pieces];
  __m512i bitOf[Pieces];
  __m512i digits, poolLow, poolHigh, one;

  VX_AVX512 explicit Avx512Block(const LineKernel& k) {
    for (size_t p = 0; p < Pieces; ++p) {
      index[p] = _mm512_load_si512(k.blockIndex.data() + 64 * p);
      constant[p] = _mm512_load_si512(k.blockConstant.data() + 64 * p);
      bitOf[p] = _mm512_load_si512(k.blockBitOf.data() + 64 * p);
    }
    digits = _mm512_broadcast_i32x4(
        _mm_load_si128(reinterpret_cast<const __m128i*>(k.nibbleDigits.data())));
    poolLow = _mm512_load_si512(k.blockPool.data());
    poolHigh = _mm512_load_si512(k.blockPool.data() + 64);
    one = _mm512_set1_epi8(k.bitOne);
  }

  // Stores the pieces that hold any of the first units; all of them when units is the block's.
  [[gnu::always_inline]] VX_AVX512 inline void Write(char* out, __m512i input, __mmask64 inputMask,
                                                     size_t units) const {
    if constexpr (Kind == BlockKind::Bits) {
      for (size_t p = 0; p < Pieces && 64 * p < units; ++p) {
        const __m512i v = _mm512_permutexvar_epi8(index[p], input);
        const __mmask64 set = _mm512_test_epi8_mask(v, bitOf[p]);
        _mm512_storeu_si512(out + 64 * p, _mm512_mask_mov_epi8(constant[p], set, one));
      }
    } else {
      const Pool pool = PoolOf<Kind>(input, inputMask, digits, poolLow, poolHigh);
      for (size_t p = 0; p < Pieces && 64 * p < units; ++p) {
        _mm512_storeu_si512(out + 64 * p, _mm512_permutex2var_epi8(pool.low, index[p], pool.high));
      }
    }
  }
};

template <BlockKind Kind, size_t Pieces>
VX_AVX512 char* Avx512BlockLines(const LineKernel& k, char* out, const uint8_t* bytes, size_t lines,
                                 uint32_t* lineNumber) {
  const LineParts parts = PartsOf(k);
  const Avx512Block<Kind, Pieces> block(k);
  const uint8_t* const end = bytes + lines * parts.perLine;
  const uint32_t perBlock = k.blockLines;
  const uint32_t blockInput = k.blockInput;
  const size_t blockUnits = k.blockUnits;
  const __mmask64 inputMask = LowBits(blockInput);
  if (parts.mode == LineNumberMode::NoLineNumber) {
    const size_t whole = lines / perBlock;
    for (size_t b = 0; b < whole; ++b) {
      block.Write(out, BlockInput<Kind>(bytes, end), inputMask, blockUnits);
      bytes += blockInput;
      out += blockUnits;
    }
    const size_t rest = lines - whole * perBlock;
    if (rest != 0) {
      const size_t units = rest * k.blockLineUnits;
      block.Write(out, BlockInput<Kind>(bytes, end), inputMask, units);
      out += units;
    }
    return out;
  }
  // Numbered lines, one a block.
  uint32_t number = *lineNumber;
  for (size_t line = 0; line < lines; ++line) {
    if (parts.mode == LineNumberMode::NumberFirst) out = WriteNumber(out, number);
    block.Write(out, BlockInput<Kind>(bytes, end), inputMask, blockUnits);
    bytes += blockInput;
    out += blockUnits;
    if (parts.mode == LineNumberMode::NumberAfter) {
      *out++ = ';';
      out = WriteNumber(out, number);
      out[0] = parts.end0;
      out[1] = parts.end1;
      out += parts.endUnits;
    }
    number += parts.step;
  }
  *lineNumber = number;
  return out;
}

template <BlockKind Kind, size_t... Pieces>
LineKernel::Writer Avx512BlocksOf(size_t pieces, std::index_sequence<Pieces...>) {
  constexpr std::array<LineKernel::Writer, sizeof...(Pieces)> writers = {
      &Avx512BlockLines<Kind, Pieces + 1>...};
  return writers[pieces - 1];
}

LineKernel::Writer Avx512BlockWriter(const LineKernel& k) {
  constexpr size_t kMostPieces = LineKernel::kBlockUnits / 64;
  const auto pieces = std::make_index_sequence<kMostPieces>();
  switch (k.blockKind) {
    case BlockKind::HexPool:
      return Avx512BlocksOf<BlockKind::HexPool>(k.blockPieces, pieces);
    case BlockKind::DecimalPool:
      return Avx512BlocksOf<BlockKind::DecimalPool>(k.blockPieces, pieces);
    case BlockKind::Bits:
      return Avx512BlocksOf<BlockKind::Bits>(k.blockPieces, pieces);
    case BlockKind::None:
      break;
  }
  return nullptr;
}

template <bool Nibbles, bool Bits>
LineKernel::Writer Avx512WithLookups(size_t lookups) {
  switch (lookups) {
    case 0:
      return &Avx512Lines<Nibbles, Bits, 0>;
    case 1:
      return &Avx512Lines<Nibbles, Bits, 1>;
    case 2:
      return &Avx512Lines<Nibbles, Bits, 2>;
    default:
      return &Avx512Lines<Nibbles, Bits, 3>;
  }
}

}  // namespace

LineKernel::Writer Avx2Writer(const LineKernel& k) {
  // Below a block of 16 values per line, the unfilled digits cost more than the slot path's
  // copies.
  if (k.unfilledDecimal) return k.perLine >= 16 ? &Avx2UnfilledLines : nullptr;
  // Fewer than two values per chunk: the slot path's copies are as fast.
  if ((k.lookups > 0 && !k.decimalPlaces) || k.valueUnits > 16 ||
      (k.bitBits != 0 && k.bitOne != k.bitZero + 1))
    return nullptr;
  if (k.lineUnits != 0) return Avx2PatternWriter(k);
  const bool nibbles = k.nibbleBits != 0;
  const bool bits = k.bitBits != 0;
  if (nibbles) return bits ? Avx2WithDecimal<true, true>(k) : Avx2WithDecimal<true, false>(k);
  return bits ? Avx2WithDecimal<false, true>(k) : Avx2WithDecimal<false, false>(k);
}

LineKernel::Writer Avx512Writer(const LineKernel& k) {
  // Lines of fewer than 8 unfilled values are written faster by the slot path.
  if (k.unfilledDecimal) return k.perLine >= 8 ? &Avx512UnfilledLines : nullptr;
  if (k.blockKind != BlockKind::None) return Avx512BlockWriter(k);
  const bool nibbles = k.nibbleBits != 0;
  const bool bits = k.bitBits != 0;
  if (nibbles)
    return bits ? Avx512WithLookups<true, true>(k.lookups)
                : Avx512WithLookups<true, false>(k.lookups);
  return bits ? Avx512WithLookups<false, true>(k.lookups)
              : Avx512WithLookups<false, false>(k.lookups);
}

}  // namespace vx

#endif
