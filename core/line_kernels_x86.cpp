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
#include <numeric>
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
  const auto run = [&](auto writeNumber, auto advance) VX_AVX2 {
    for (size_t line = 0; line < lines; ++line) {
      if (parts.mode == LineNumberMode::NumberFirst) out = writeNumber(out);
      out = Avx2Prefix(out, parts, prefix, prefixHigh);
      const bool nearEnd = static_cast<size_t>(end - bytes) < parts.perLine + 16;
      for (uint32_t c = 0; c < chunksPerLine; ++c) {
        const __m128i input = !nearEnd ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes))
                                       : LoadInput(bytes, end, wholeInput);
        out = chunk(out, bytes, input, c);
      }
      out = EndLineWith(out, parts, writeNumber);
      advance();
    }
  };
  WithLineNumbers(*lineNumber, parts.step, lines, parts.mode != LineNumberMode::NoLineNumber, run);
  *lineNumber += static_cast<uint32_t>(lines) * parts.step;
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

// ---- AVX2, binary, filled decimal and hexadecimal: a whole line of at most 16 values as one
// pattern ----

using PatternKind = LineKernel::PatternKind;

// The constants of one 32-unit half of a line's pattern: for bits, the bytes' shuffle and the bits
// tested; for decimal places, the shuffles of the hundreds, the tens and the ones; for nibbles,
// those of the high and the low digits.
struct Avx2LineHalf {
  __m256i index, bit, second, third, constant;
};

// The digits of a block's 16 input bytes, in both lanes of each plane: the hundreds, tens and
// ones, or the digits of the high and the low nibbles (in hundreds and tens).
template <PatternKind Kind>
VX_AVX2 inline DecimalPlanes PatternPlanes(__m128i input, __m128i digits) {
  if constexpr (Kind == PatternKind::Decimal) return DecimalDigits(input);
  if constexpr (Kind == PatternKind::Nibbles) {
    const __m128i low4 = _mm_set1_epi8(0x0F);
    const __m128i high = _mm_shuffle_epi8(digits, _mm_and_si128(_mm_srli_epi16(input, 4), low4));
    const __m128i low = _mm_shuffle_epi8(digits, _mm_and_si128(input, low4));
    return {_mm256_broadcastsi128_si256(high), _mm256_broadcastsi128_si256(low),
            _mm256_setzero_si256()};
  }
  const __m256i none = _mm256_setzero_si256();
  return {none, none, none};
}

// The text of one half of a line's pattern from its block's 16 input bytes (in both lanes of
// both) or their digits.
template <PatternKind Kind>
VX_AVX2 inline __m256i PatternText(const Avx2LineHalf& h, __m256i both,
                                   const DecimalPlanes& planes) {
  if constexpr (Kind == PatternKind::Decimal) {
    const __m256i hundreds = _mm256_shuffle_epi8(planes.hundreds, h.index);
    const __m256i tens = _mm256_shuffle_epi8(planes.tens, h.second);
    const __m256i ones = _mm256_shuffle_epi8(planes.ones, h.third);
    return _mm256_or_si256(_mm256_or_si256(h.constant, hundreds), _mm256_or_si256(tens, ones));
  } else if constexpr (Kind == PatternKind::Nibbles) {
    const __m256i high = _mm256_shuffle_epi8(planes.hundreds, h.index);
    const __m256i low = _mm256_shuffle_epi8(planes.tens, h.second);
    return _mm256_or_si256(h.constant, _mm256_or_si256(high, low));
  } else {
    const __m256i v = _mm256_and_si256(_mm256_shuffle_epi8(both, h.index), h.bit);
    return _mm256_sub_epi8(h.constant, _mm256_cmpeq_epi8(v, h.bit));
  }
}

// Writes blocks of lines (one line when they are numbered) of Pieces 32-unit halves, each block
// from one 16-byte load: the prefix and the line end are constant units of the pattern, and only
// a line number is written apart. Per unit of bits, the byte under it is tested against its bit
// and a set bit adds one to its zero digit; other digits are shuffled from the block's digits.
template <PatternKind Kind, size_t Pieces, LineNumberMode Mode>
VX_AVX2 char* Avx2PatternLines(const LineKernel& k, char* out, const uint8_t* bytes, size_t lines,
                               uint32_t* lineNumber) {
  Avx2LineHalf halves[Pieces];
  for (size_t piece = 0; piece < Pieces; ++piece) {
    const size_t at = 32 * piece;
    const bool places = Kind != PatternKind::Bits;
    halves[piece] = {Load32((places ? k.linePlaces[0] : k.lineIndex).data() + at),
                     Load32(k.lineBit.data() + at), Load32(k.linePlaces[1].data() + at),
                     Load32(k.linePlaces[2].data() + at), Load32(k.lineConstant.data() + at)};
  }
  const __m128i digits = _mm_load_si128(reinterpret_cast<const __m128i*>(k.nibbleDigits.data()));
  LineParts parts = PartsOf(k);
  parts.dropComma = 0;  // the pattern has dropped it
  const size_t blockLines = k.patternLines;
  const size_t blockInput = blockLines * k.perLine;
  const size_t blockUnits = blockLines * k.lineUnits;
  const size_t wholeInput = lines * k.perLine;
  const uint8_t* const end = bytes + wholeInput;
  const size_t blocks = lines / blockLines;
  // The blocks whose 16 bytes lie inside the input, which are loaded as they stand.
  const size_t loadable = wholeInput >= 16 ? (wholeInput - 16) / blockInput + 1 : 0;
  const uint8_t* const loadableEnd = bytes + std::min(blocks, loadable) * blockInput;
  const uint8_t* const blocksEnd = bytes + blocks * blockInput;
  // Stores the halves of the block's text that hold its first units (all of them when whole).
  const auto text = [&](__m128i input, size_t units, bool whole) VX_AVX2 {
    const __m256i both = _mm256_broadcastsi128_si256(input);
    const DecimalPlanes planes = PatternPlanes<Kind>(input, digits);
    for (size_t piece = 0; piece < Pieces && (whole || 32 * piece < units); ++piece) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32 * piece),
                          PatternText<Kind>(halves[piece], both, planes));
    }
    out += units;
  };
  // writeNumber(at) writes the line's number at and returns its end; advance() steps it on.
  const auto run = [&](auto writeNumber, auto advance) VX_AVX2 {
    const auto block = [&](__m128i input) VX_AVX2 {
      if constexpr (Mode == LineNumberMode::NumberFirst) out = writeNumber(out);
      text(input, blockUnits, true);
      if constexpr (Mode == LineNumberMode::NumberAfter) out = EndLineWith(out, parts, writeNumber);
      advance();
      bytes += blockInput;
    };
    while (bytes != loadableEnd) block(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
    while (bytes != blocksEnd) block(LoadInput(bytes, end, wholeInput));
  };
  if constexpr (Mode == LineNumberMode::NoLineNumber) {
    run([](char* at) { return at; }, [] {});
    // The lines of a last, shorter block.
    if (bytes != end) {
      text(LoadInput(bytes, end, wholeInput), (lines % blockLines) * k.lineUnits, false);
    }
  } else {
    WithLineNumbers(*lineNumber, parts.step, lines, true, run);
  }
  *lineNumber += static_cast<uint32_t>(lines) * parts.step;
  return out;
}

// The pattern writers of 1 to 8 pieces.
template <PatternKind Kind, LineNumberMode Mode, size_t... Pieces>
LineKernel::Writer Avx2PatternLinesOf(size_t pieces, std::index_sequence<Pieces...>) {
  constexpr std::array<LineKernel::Writer, sizeof...(Pieces)> writers = {
      &Avx2PatternLines<Kind, Pieces + 1, Mode>...};
  return writers[pieces - 1];
}

template <PatternKind Kind>
LineKernel::Writer Avx2PatternWriterOf(const LineKernel& k) {
  const size_t pieces = (k.patternLines * k.lineUnits + 31) / 32;
  constexpr auto each = std::make_index_sequence<8>();
  switch (k.lineNumbers) {
    case LineNumberMode::NumberFirst:
      return Avx2PatternLinesOf<Kind, LineNumberMode::NumberFirst>(pieces, each);
    case LineNumberMode::NumberAfter:
      return Avx2PatternLinesOf<Kind, LineNumberMode::NumberAfter>(pieces, each);
    default:
      return Avx2PatternLinesOf<Kind, LineNumberMode::NoLineNumber>(pieces, each);
  }
}

LineKernel::Writer Avx2PatternWriter(const LineKernel& k) {
  switch (k.patternKind) {
    case PatternKind::Decimal:
      return Avx2PatternWriterOf<PatternKind::Decimal>(k);
    case PatternKind::Nibbles:
      return Avx2PatternWriterOf<PatternKind::Nibbles>(k);
    case PatternKind::Bits:
      break;
  }
  return Avx2PatternWriterOf<PatternKind::Bits>(k);
}

// ---- AVX2, decimal without zero fill: groups of four values compacted by a shuffle table ----

// Per group of four values, indexed by which of their hundreds (bit 2v for value v) and tens
// (bit 2v + 1) are written: the shuffle that keeps their written digits and commas out of
// four-unit lanes (hundreds, tens, ones, comma).
struct CompactTable {
  alignas(16) std::array<std::array<uint8_t, 16>, 256> shuffle{};
};

constexpr CompactTable kCompact = [] {
  CompactTable table;
  for (size_t index = 0; index < 256; ++index) {
    size_t at = 0;
    for (size_t value = 0; value < 4; ++value) {
      const bool hundreds = (index >> (2 * value)) & 1;
      const bool tens = (index >> (2 * value + 1)) & 1;
      for (size_t unit = 0; unit < 4; ++unit) {
        const bool kept = unit >= 2 || (unit == 1 && tens) || (unit == 0 && hundreds);
        if (kept) table.shuffle[index][at++] = static_cast<uint8_t>(4 * value + unit);
      }
    }
    for (; at < 16; ++at) table.shuffle[index][at] = 0x80;
  }
  return table;
}();

// The constants of the unfilled decimal writer, kept in registers across lines.
struct UnfilledConstants {
  __m256i tenth, hundredth, ten, tenHigh, lowUnits, zeros, zeroComma, firstGroups, lastGroups,
      reach;
};

VX_AVX2 inline UnfilledConstants MakeUnfilledConstants() {
  // Each value of a group twice, against 100 and then 10, at units 4 to 11 of a lane.
  constexpr char o = -128;  // a zero unit
  UnfilledConstants c{
      _mm256_set1_epi16(6554), _mm256_set1_epi16(656), _mm256_set1_epi16(10),
      _mm256_set1_epi16(2560), _mm256_set1_epi16(0x00FF), _mm256_set1_epi16(0x3030),
      _mm256_set1_epi16(0x2C30),
      _mm256_setr_epi8(o, o, o, o, 0, 0, 1, 1, 2, 2, 3, 3, o, o, o, o, o, o, o, o, 4, 4, 5, 5, 6, 6,
                       7, 7, o, o, o, o),
      _mm256_setr_epi8(o, o, o, o, 8, 8, 9, 9, 10, 10, 11, 11, o, o, o, o, o, o, o, o, 12, 12, 13,
                       13, 14, 14, 15, 15, o, o, o, o),
      // Added with saturation, 28 reaches the sign bit from 100 on and 118 from 10 on.
      _mm256_set1_epi16(0x761C)};
  // Multiplications by constants would be turned into longer runs of shifts and adds.
  __asm__("" : "+x"(c.tenth), "+x"(c.hundredth), "+x"(c.ten), "+x"(c.tenHigh));
  return c;
}

// The texts of 16 values in four-unit lanes (hundreds, tens, ones, comma), values 0-3 | 8-11 in
// low and 4-7 | 12-15 in high, and per group of four values (4g to 4g + 3) the byte offset of
// its entry in kCompact: groups 0 and 1 in the low and high half of first, 2 and 3 of last.
struct UnfilledBlock {
  __m256i low, high;
  uint64_t first, last;
};

VX_AVX2 inline UnfilledBlock UnfilledBlockOf(const uint8_t* bytes, const UnfilledConstants& c) {
  const __m128i input = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m256i x = _mm256_cvtepu8_epi16(input);
  // x * 656 >> 16 is x / 100. The low halves of x * 656 and x * 6554 are the fractions of
  // x / 100 and x / 10 in 16 bits, and the high half of ten times a fraction is its next digit
  // (of 2560 times it, the digit's high unit, below which the hundreds go).
  const __m256i hundreds = _mm256_mulhi_epu16(x, c.hundredth);
  const __m256i tensHigh = _mm256_mulhi_epu16(_mm256_mullo_epi16(x, c.hundredth), c.tenHigh);
  const __m256i ones = _mm256_mulhi_epu16(_mm256_mullo_epi16(x, c.tenth), c.ten);
  const __m256i digits =
      _mm256_or_si256(_mm256_blendv_epi8(tensHigh, hundreds, c.lowUnits), c.zeros);
  const __m256i onesComma = _mm256_or_si256(ones, c.zeroComma);
  // The mask bits of a lane's units 4 to 11 are bits 4 to 11 of its 16: a table index times 16.
  const __m256i both = _mm256_broadcastsi128_si256(input);
  const auto mask = [&](__m256i groups) VX_AVX2 {
    return static_cast<uint32_t>(
        _mm256_movemask_epi8(_mm256_adds_epu8(_mm256_shuffle_epi8(both, groups), c.reach)));
  };
  return {_mm256_unpacklo_epi16(digits, onesComma), _mm256_unpackhi_epi16(digits, onesComma),
          mask(c.firstGroups), mask(c.lastGroups)};
}

VX_AVX2 inline __m128i CompactShuffle(uint64_t offset) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(kCompact.shuffle.data()->data() + offset));
}

VX_AVX2 inline void Store16(char* out, __m128i text) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), text);
}

// The table offsets of the groups of block.
VX_AVX2 inline std::array<uint64_t, 4> OffsetsOf(const UnfilledBlock& block) {
  return {block.first & 0xFFFF, block.first >> 16, block.last & 0xFFFF, block.last >> 16};
}

// Writes the 16 values of block. The stores' places come from the counts of the bits below
// them, so no store waits for the one before it.
VX_AVX2 inline char* CompactBlock(char* out, const UnfilledBlock& block) {
  const auto [first, second, third, fourth] = OffsetsOf(block);
  const __m256i evenText = _mm256_shuffle_epi8(
      block.low, _mm256_inserti128_si256(_mm256_castsi128_si256(CompactShuffle(first)),
                                         CompactShuffle(third), 1));
  const __m256i oddText = _mm256_shuffle_epi8(
      block.high, _mm256_inserti128_si256(_mm256_castsi128_si256(CompactShuffle(second)),
                                          CompactShuffle(fourth), 1));
  // Each group takes 8 units, and one more per bit of its index. In this order: each store's
  // spare units are covered by the next.
  const size_t twoGroups = _mm_popcnt_u64(block.first);
  const size_t threeGroups = twoGroups + _mm_popcnt_u64(third);
  Store16(out, _mm256_castsi256_si128(evenText));
  Store16(out + 8 + _mm_popcnt_u64(first), _mm256_castsi256_si128(oddText));
  Store16(out + 16 + twoGroups, _mm256_extracti128_si256(evenText, 1));
  Store16(out + 24 + threeGroups, _mm256_extracti128_si256(oddText, 1));
  return out + 32 + twoGroups + _mm_popcnt_u64(block.last);
}

// Writes the first values (1 to 15) of block, a group of four at a time.
VX_AVX2 inline char* CompactTail(char* out, const UnfilledBlock& block, uint32_t values) {
  const __m128i lanes[4] = {_mm256_castsi256_si128(block.low), _mm256_castsi256_si128(block.high),
                            _mm256_extracti128_si256(block.low, 1),
                            _mm256_extracti128_si256(block.high, 1)};
  const std::array<uint64_t, 4> offsets = OffsetsOf(block);
  for (uint32_t group = 0; 4 * group < values; ++group) {
    Store16(out, _mm_shuffle_epi8(lanes[group], CompactShuffle(offsets[group])));
    // The first count values' bits.
    const uint32_t count = std::min(values - 4 * group, 4u);
    const uint64_t firstBits = ((uint64_t{1} << (2 * count)) - 1) << 4;
    out += 2 * count + _mm_popcnt_u64(offsets[group] & firstBits);
  }
  return out;
}

// Writes the first groups (1 to 3) of block.
VX_AVX2 inline char* CompactGroups(char* out, const UnfilledBlock& block, uint32_t groups) {
  const std::array<uint64_t, 4> offsets = OffsetsOf(block);
  const auto group = [&](__m128i lane, uint64_t offset) VX_AVX2 {
    Store16(out, _mm_shuffle_epi8(lane, CompactShuffle(offset)));
    out += 8 + _mm_popcnt_u64(offset);
  };
  group(_mm256_castsi256_si128(block.low), offsets[0]);
  if (groups >= 2) group(_mm256_castsi256_si128(block.high), offsets[1]);
  if (groups == 3) group(_mm256_extracti128_si256(block.low, 1), offsets[2]);
  return out;
}

// The loaders of unfilled decimal blocks: the address of 16 bytes that hold the input bytes at
// from. In place where 16 bytes from there are inside the input, else through a copy.
struct InPlace {
  VX_AVX2 const uint8_t* operator()(const uint8_t* from) const { return from; }
};

struct Copied {
  const uint8_t* end;
  size_t wholeInput;
  uint8_t* copy;  // 16 bytes, aligned
  VX_AVX2 const uint8_t* operator()(const uint8_t* from) const {
    _mm_store_si128(reinterpret_cast<__m128i*>(copy), LoadInput(from, end, wholeInput));
    return copy;
  }
};

// How many of lines lines of perLine input bytes can read reads bytes from their start in
// place.
inline size_t LinesInPlace(size_t lines, size_t perLine, size_t reads) {
  const size_t wholeInput = lines * perLine;
  return wholeInput < reads ? 0 : std::min(lines, (wholeInput - reads) / perLine + 1);
}

// How a line's values fall into blocks of 16: exactly one block; whole blocks; blocks and a
// last, shorter block; blocks, the whole groups of four of a last block and at most one value
// alone; at least one block and one to three values alone.
enum class LineBlocks { One, Whole, ShortBlock, Groups, FewValues };

inline LineBlocks LineBlocksOf(uint32_t perLine) {
  const uint32_t rest = perLine % 16;
  if (rest == 0) return perLine == 16 ? LineBlocks::One : LineBlocks::Whole;
  if (rest <= 3 && perLine > 16) return LineBlocks::FewValues;
  return rest % 4 <= 1 ? LineBlocks::Groups : LineBlocks::ShortBlock;
}

// Per byte value, its text and comma (the units past them zero) and their length.
struct DecimalText {
  std::array<char, 4> text;
  uint32_t units;
};

constexpr std::array<DecimalText, 256> kDecimalTexts = [] {
  std::array<DecimalText, 256> texts{};
  for (int value = 0; value < 256; ++value) {
    DecimalText& t = texts[value];
    if (value >= 100) t.text[t.units++] = static_cast<char>('0' + value / 100);
    if (value >= 10) t.text[t.units++] = static_cast<char>('0' + value / 10 % 10);
    t.text[t.units++] = static_cast<char>('0' + value % 10);
    t.text[t.units++] = ',';
  }
  return texts;
}();

// Writes the value of byte with a four-unit store that the next one covers.
inline char* ValueAlone(char* out, uint8_t byte) {
  const DecimalText& t = kDecimalTexts[byte];
  std::memcpy(out, t.text.data(), 4);
  return out + t.units;
}

// Writes lines of unfilled decimal values, with line(at, from, load) writing one line's values
// and its end and advancing from to the next line.
template <LineBlocks Blocks, class Line>
[[gnu::always_inline]] VX_AVX2 inline char* Avx2UnfilledEachLine(const LineKernel& k, char* out,
                                                                 const uint8_t* bytes, size_t lines,
                                                                 Line line) {
  const size_t perLine = k.perLine;
  const size_t wholeInput = lines * perLine;
  const uint8_t* const end = bytes + wholeInput;
  const bool lastBlock = Blocks == LineBlocks::ShortBlock || Blocks == LineBlocks::Groups;
  const size_t reads = (perLine & ~size_t{15}) + (lastBlock ? 16 : 0);
  size_t inPlace = LinesInPlace(lines, perLine, reads);
  lines -= inPlace;
  for (; inPlace != 0; --inPlace) out = line(out, bytes, InPlace{});
  alignas(16) uint8_t copy[16];
  for (; lines != 0; --lines) out = line(out, bytes, Copied{end, wholeInput, copy});
  return out;
}

// Writes one line's values from bytes at out and advances bytes past them; returns the end of
// their text.
template <LineBlocks Blocks, class Load>
[[gnu::always_inline]] VX_AVX2 inline char* UnfilledValues(char* out, const uint8_t*& bytes,
                                                           size_t blockBytes, uint32_t restValues,
                                                           const UnfilledConstants& c, Load load) {
  const uint8_t* const blocksEnd = bytes + blockBytes;
  if constexpr (Blocks == LineBlocks::One) {
    out = CompactBlock(out, UnfilledBlockOf(load(bytes), c));
    bytes += 16;
  } else if constexpr (Blocks == LineBlocks::ShortBlock) {
    for (; bytes != blocksEnd; bytes += 16)
      out = CompactBlock(out, UnfilledBlockOf(load(bytes), c));
    out = CompactTail(out, UnfilledBlockOf(load(bytes), c), restValues);
    bytes += restValues;
  } else if constexpr (Blocks == LineBlocks::Groups) {
    for (; bytes != blocksEnd; bytes += 16)
      out = CompactBlock(out, UnfilledBlockOf(load(bytes), c));
    out = CompactGroups(out, UnfilledBlockOf(load(bytes), c), restValues / 4);
    bytes += restValues;
    // A last value alone costs less than a group of one.
    if (restValues % 4 != 0) out = ValueAlone(out, bytes[-1]);
  } else {
    do {
      out = CompactBlock(out, UnfilledBlockOf(load(bytes), c));
      bytes += 16;
    } while (bytes != blocksEnd);
    if constexpr (Blocks == LineBlocks::FewValues) {
      out = ValueAlone(out, bytes[0]);
      if (restValues >= 2) out = ValueAlone(out, bytes[1]);
      if (restValues == 3) out = ValueAlone(out, bytes[2]);
      bytes += restValues;
    }
  }
  return out;
}

// The ends of lines without line numbers whose line end and prefix fit 32 units: each line's
// end and the next line's prefix are one store of join, dropComma units back, after which the
// next line's values start advance units on.
struct PlainLineEnds {
  __m256i join;
  size_t dropComma;
  size_t advance;
  size_t prefixUnits;
};

VX_AVX2 inline PlainLineEnds PlainLineEndsOf(const LineKernel& k) {
  const size_t prefixUnits = k.prefix.size();
  const size_t dropComma = k.dropComma ? 1 : 0;
  alignas(32) char joined[32] = {};
  std::memcpy(joined, k.lineEnd.data(), k.lineEndUnits);
  std::memcpy(joined + k.lineEndUnits, k.prefix.data(), prefixUnits);
  return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(joined)), dropComma,
          k.lineEndUnits - dropComma + prefixUnits, prefixUnits};
}

// Writes the first line's prefix; returns where its values start.
VX_AVX2 inline char* FirstPrefix(const LineKernel& k, char* out) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(k.prefixSlot.data())));
  return out + k.prefix.size();
}

// Lines without line numbers whose line end and prefix fit 32 units.
template <LineBlocks Blocks>
VX_AVX2 char* Avx2PlainUnfilledLines(const LineKernel& k, char* out, const uint8_t* bytes,
                                     size_t lines, uint32_t* lineNumber) {
  const UnfilledConstants c = MakeUnfilledConstants();
  const size_t blockBytes = k.perLine & ~uint32_t{15};
  const uint32_t restValues = k.perLine % 16;
  const PlainLineEnds ends = PlainLineEndsOf(k);
  *lineNumber += k.lineStep * static_cast<uint32_t>(lines);
  out = Avx2UnfilledEachLine<Blocks>(
      k, FirstPrefix(k, out), bytes, lines, [=](char* at, const uint8_t*& from, auto load) VX_AVX2 {
        at = UnfilledValues<Blocks>(at, from, blockBytes, restValues, c, load);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at - ends.dropComma), ends.join);
        return at + ends.advance;
      });
  // The last line's end is followed by a prefix of no line.
  return out - ends.prefixUnits;
}

// Writes the groups of the block of 16 values at bytes, the first of them group first of a
// round of lines of Groups groups, each line's end after its last group.
template <uint32_t Groups, uint32_t First>
[[gnu::always_inline]] VX_AVX2 inline char* GroupsOfBlock(char* out, const uint8_t* bytes,
                                                          const UnfilledConstants& c,
                                                          const PlainLineEnds& ends) {
  const UnfilledBlock block = UnfilledBlockOf(bytes, c);
  const std::array<uint64_t, 4> offsets = OffsetsOf(block);
  const __m256i evenText = _mm256_shuffle_epi8(
      block.low, _mm256_inserti128_si256(_mm256_castsi128_si256(CompactShuffle(offsets[0])),
                                         CompactShuffle(offsets[2]), 1));
  const __m256i oddText = _mm256_shuffle_epi8(
      block.high, _mm256_inserti128_si256(_mm256_castsi128_si256(CompactShuffle(offsets[1])),
                                          CompactShuffle(offsets[3]), 1));
  const __m128i texts[4] = {_mm256_castsi256_si128(evenText), _mm256_castsi256_si128(oddText),
                            _mm256_extracti128_si256(evenText, 1),
                            _mm256_extracti128_si256(oddText, 1)};
  [&]<uint32_t... Group>(std::integer_sequence<uint32_t, Group...>) VX_AVX2 {
    ((Store16(out, texts[Group]), out += 8 + _mm_popcnt_u64(offsets[Group]),
      (First + Group + 1) % Groups == 0
          ? (_mm256_storeu_si256(reinterpret_cast<__m256i*>(out - ends.dropComma), ends.join),
             out += ends.advance)
          : out),
     ...);
  }
  (std::make_integer_sequence<uint32_t, 4>());
  return out;
}

// Lines of Groups groups of four values (not of whole blocks of 16) without line numbers whose
// line end and prefix fit 32 units: rounds of lines that fill whole blocks, their values in
// blocks of 16 that run on across the lines. The lines after the last round are written one at
// a time.
template <uint32_t Groups>
VX_AVX2 char* Avx2GroupedUnfilledLines(const LineKernel& k, char* out, const uint8_t* bytes,
                                       size_t lines, uint32_t* lineNumber) {
  constexpr uint32_t kRoundGroups = std::lcm(Groups, 4u);
  constexpr uint32_t kRoundLines = kRoundGroups / Groups;
  const UnfilledConstants c = MakeUnfilledConstants();
  const PlainLineEnds ends = PlainLineEndsOf(k);
  const size_t rounds = lines / kRoundLines;
  out = FirstPrefix(k, out);
  for (size_t round = 0; round < rounds; ++round, bytes += 4 * kRoundGroups) {
    [&]<uint32_t... Block>(std::integer_sequence<uint32_t, Block...>) VX_AVX2 {
      ((out = GroupsOfBlock<Groups, 4 * Block>(out, bytes + 16 * Block, c, ends)), ...);
    }
    (std::make_integer_sequence<uint32_t, kRoundGroups / 4>());
  }
  const size_t rounded = rounds * kRoundLines;
  *lineNumber += k.lineStep * static_cast<uint32_t>(rounded);
  return Avx2PlainUnfilledLines<LineBlocks::Groups>(k, out - ends.prefixUnits, bytes,
                                                    lines - rounded, lineNumber);
}

// Lines with line numbers or a long prefix.
template <LineBlocks Blocks>
VX_AVX2 char* Avx2NumberedUnfilledLines(const LineKernel& k, char* out, const uint8_t* bytes,
                                        size_t lines, uint32_t* lineNumber) {
  const LineParts parts = PartsOf(k);
  const UnfilledConstants c = MakeUnfilledConstants();
  const __m256i prefix = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(k.prefixSlot.data()));
  const __m256i prefixHigh =
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(k.prefixSlot.data() + 32));
  const size_t blockBytes = k.perLine & ~uint32_t{15};
  const uint32_t restValues = k.perLine % 16;
  WithLineNumbers(*lineNumber, parts.step, lines, parts.mode != LineNumberMode::NoLineNumber,
                  [&](auto writeNumber, auto advance) VX_AVX2 {
                    out = Avx2UnfilledEachLine<Blocks>(
                        k, out, bytes, lines,
                        [&](char* at, const uint8_t*& from, auto load) VX_AVX2 {
                          if (parts.mode == LineNumberMode::NumberFirst) at = writeNumber(at);
                          at = Avx2Prefix(at, parts, prefix, prefixHigh);
                          at = UnfilledValues<Blocks>(at, from, blockBytes, restValues, c, load);
                          at = EndLineWith(at, parts, writeNumber);
                          advance();
                          return at;
                        });
                  });
  *lineNumber += parts.step * static_cast<uint32_t>(lines);
  return out;
}

VX_AVX2 char* Avx2UnfilledLines(const LineKernel& k, char* out, const uint8_t* bytes, size_t lines,
                                uint32_t* lineNumber) {
  const bool plain =
      k.lineNumbers == LineNumberMode::NoLineNumber && k.prefix.size() + k.lineEndUnits <= 32;
  // Per count of groups of four a line (1 to 7), the writer of rounds of such lines that fill
  // whole blocks; null for whole blocks.
  static constexpr std::array<LineKernel::Writer, 11> kGrouped = {
      &Avx2GroupedUnfilledLines<1>, &Avx2GroupedUnfilledLines<2>,
      &Avx2GroupedUnfilledLines<3>, nullptr,
      &Avx2GroupedUnfilledLines<5>, &Avx2GroupedUnfilledLines<6>,
      &Avx2GroupedUnfilledLines<7>, nullptr,
      &Avx2GroupedUnfilledLines<9>, &Avx2GroupedUnfilledLines<10>,
      &Avx2GroupedUnfilledLines<11>};
  const uint32_t groups = k.perLine / 4;
  if (plain && k.perLine % 4 == 0 && groups <= kGrouped.size() && kGrouped[groups - 1] != nullptr)
    return kGrouped[groups - 1](k, out, bytes, lines, lineNumber);
  switch (LineBlocksOf(k.perLine)) {
    case LineBlocks::One:
      return plain ? Avx2PlainUnfilledLines<LineBlocks::One>(k, out, bytes, lines, lineNumber)
                   : Avx2NumberedUnfilledLines<LineBlocks::Whole>(k, out, bytes, lines, lineNumber);
    case LineBlocks::Whole:
      return plain ? Avx2PlainUnfilledLines<LineBlocks::Whole>(k, out, bytes, lines, lineNumber)
                   : Avx2NumberedUnfilledLines<LineBlocks::Whole>(k, out, bytes, lines, lineNumber);
    case LineBlocks::FewValues:
      return plain ? Avx2PlainUnfilledLines<LineBlocks::FewValues>(k, out, bytes, lines, lineNumber)
                   : Avx2NumberedUnfilledLines<LineBlocks::FewValues>(k, out, bytes, lines,
                                                                      lineNumber);
    case LineBlocks::Groups:
      return plain
                 ? Avx2PlainUnfilledLines<LineBlocks::Groups>(k, out, bytes, lines, lineNumber)
                 : Avx2NumberedUnfilledLines<LineBlocks::Groups>(k, out, bytes, lines, lineNumber);
    case LineBlocks::ShortBlock:
      break;
  }
  return plain
             ? Avx2PlainUnfilledLines<LineBlocks::ShortBlock>(k, out, bytes, lines, lineNumber)
             : Avx2NumberedUnfilledLines<LineBlocks::ShortBlock>(k, out, bytes, lines, lineNumber);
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

// Decimal without zero fill, 16 values in four-unit lanes (hundreds, tens, ones, comma): the
// digits by multiply-shift, the unwritten leading zeros dropped by one compress.
struct Avx512Unfilled {
  __m512i index, tenthMagic, hundredthMagic, ten, zeros, keepFrom;

  VX_AVX512 explicit Avx512Unfilled(const LineKernel& k)
      : index(_mm512_load_si512(k.valueIndex.data())),
        tenthMagic(_mm512_set1_epi16(6554)),  // x * 6554 >> 16 is x / 10
        hundredthMagic(_mm512_set1_epi16(656)),
        ten(_mm512_set1_epi16(10)),
        zeros(_mm512_set1_epi32(0x2C303030)),
        // The hundreds are written from 100 and the tens from 10 on.
        keepFrom(_mm512_set1_epi32(0x00000A64)) {}

  // Writes the 16 values of input, of whose units those in lanes are kept; returns the end.
  [[gnu::always_inline]] VX_AVX512 inline char* Write(char* out, __m512i input,
                                                      __mmask64 lanes) const {
    const __m512i spread = _mm512_permutexvar_epi8(index, input);
    const __mmask64 keep = _mm512_mask_cmpge_epu8_mask(lanes, spread, keepFrom);
    const __m512i x = _mm512_srli_epi32(spread, 24);
    const __m512i tenths = _mm512_mulhi_epu16(x, tenthMagic);
    const __m512i hundreds = _mm512_mulhi_epu16(x, hundredthMagic);
    const __m512i ones = _mm512_sub_epi16(x, _mm512_mullo_epi16(tenths, ten));
    const __m512i tens = _mm512_sub_epi16(tenths, _mm512_mullo_epi16(hundreds, ten));
    // hundreds | tens << 8 | ones << 16, then the zero digits and the comma.
    const __m512i digits = _mm512_ternarylogic_epi32(hundreds, _mm512_slli_epi32(tens, 8),
                                                     _mm512_slli_epi32(ones, 16), 0xFE);
    _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(keep, _mm512_or_si512(digits, zeros)));
    return out + _mm_popcnt_u64(keep);
  }
};

// Lines of more than 16 values, 16 a chunk.
VX_AVX512 char* Avx512UnfilledLines(const LineKernel& k, char* out, const uint8_t* bytes,
                                    size_t lines, uint32_t* lineNumber) {
  const LineParts parts = PartsOf(k);
  const Avx512Unfilled unfilled(k);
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
        const bool whole = chunk < chunks.full;
        from += whole ? chunks.values : chunks.tailValues;
        return unfilled.Write(at, input, whole ? ~uint64_t{0} : chunks.tailMask);
      });
}

// Lines of 8 to 16 values: each line one chunk, written straight through with every constant in
// a register.
VX_AVX512 char* Avx512UnfilledShortLines(const LineKernel& k, char* out, const uint8_t* bytes,
                                         size_t lines, uint32_t* lineNumber) {
  const LineParts parts = PartsOf(k);
  const __m512i prefix = _mm512_load_si512(k.prefixSlot.data());
  const Avx512Unfilled unfilled(k);
  const __mmask64 lineMask = LowBits(parts.perLine * size_t{4});
  const size_t input = lines * parts.perLine;
  const uint8_t* const end = bytes + input;
  // The lines whose 16-byte load stays inside the input.
  const size_t loadable = input >= 16 ? (input - 16) / parts.perLine + 1 : 0;
  uint32_t number = *lineNumber;
  for (size_t line = 0; line < lines; ++line) {
    if (parts.mode == LineNumberMode::NumberFirst) out = WriteNumber(out, number);
    out = Avx512Prefix(out, parts, prefix);
    const __m512i values =
        line < loadable
            ? _mm512_castsi128_si512(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)))
            : _mm512_maskz_loadu_epi8(LowBits(static_cast<size_t>(end - bytes)), bytes);
    bytes += parts.perLine;
    out = unfilled.Write(out, values, lineMask);
    out = EndLine(out, parts, number);
    number += parts.step;
  }
  *lineNumber = number;
  return out;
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

  // Stores the pieces that hold any of the first units: all of them when Whole.
  template <bool Whole>
  [[gnu::always_inline]] VX_AVX512 inline void Write(char* out, __m512i input, __mmask64 inputMask,
                                                     size_t units) const {
    if constexpr (Kind == BlockKind::Bits) {
      for (size_t p = 0; p < Pieces && (Whole || 64 * p < units); ++p) {
        const __m512i v = _mm512_permutexvar_epi8(index[p], input);
        const __mmask64 set = _mm512_test_epi8_mask(v, bitOf[p]);
        _mm512_storeu_si512(out + 64 * p, _mm512_mask_mov_epi8(constant[p], set, one));
      }
    } else {
      const Pool pool = PoolOf<Kind>(input, inputMask, digits, poolLow, poolHigh);
      for (size_t p = 0; p < Pieces && (Whole || 64 * p < units); ++p) {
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
      block.template Write<true>(out, BlockInput<Kind>(bytes, end), inputMask, blockUnits);
      bytes += blockInput;
      out += blockUnits;
    }
    const size_t rest = lines - whole * perBlock;
    if (rest != 0) {
      const size_t units = rest * k.blockLineUnits;
      block.template Write<false>(out, BlockInput<Kind>(bytes, end), inputMask, units);
      out += units;
    }
    return out;
  }
  // Numbered lines, one a block.
  const auto numbered = [&](auto writeNumber, auto advance) VX_AVX512 {
    for (size_t line = 0; line < lines; ++line) {
      if (parts.mode == LineNumberMode::NumberFirst) out = writeNumber(out);
      block.template Write<true>(out, BlockInput<Kind>(bytes, end), inputMask, blockUnits);
      bytes += blockInput;
      out += blockUnits;
      if (parts.mode == LineNumberMode::NumberAfter) {
        *out++ = ';';
        out = writeNumber(out);
        out[0] = parts.end0;
        out[1] = parts.end1;
        out += parts.endUnits;
      }
      advance();
    }
  };
  WithLineNumbers(*lineNumber, parts.step, lines, true, numbered);
  *lineNumber += static_cast<uint32_t>(lines) * parts.step;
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
  // Unfilled decimal is faster than the slot path from the planning's fewest values a line on.
  if (k.unfilledDecimal) return &Avx2UnfilledLines;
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
  if (k.unfilledDecimal) {
    if (k.perLine < 8) return nullptr;
    return k.perLine <= 16 ? &Avx512UnfilledShortLines : &Avx512UnfilledLines;
  }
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
