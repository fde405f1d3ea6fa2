// The WebAssembly SIMD (128-bit) line writers. Constants live in locals: stores through char*
// may alias anything, so members would be reloaded after every store.
//
// Hexadecimal, for values whose text is constant units around two adjacent digits (high nibble
// first): a chunk is the text of the 16 values of one 16-byte load: two swizzles of the 16-entry
// digit table give every input byte's two digits, two shuffles put them in order (the first
// eight values' and the others'), then each 16-unit store takes its digits by one swizzle whose
// indices are constants from each half it needs (the engines compile those to one byte shuffle
// each: an index of 0x80 gives 0) and ors in the values' constant units. The value's length and
// where its digits are are template parameters, so that the indices are constants.
//
// Binary: one store per value, from its byte loaded into every lane (one instruction), a mask,
// a comparison and an add; the next store covers the spare units.
//
// Filled decimal (hundreds, tens and ones after up to five zeros, with or without a separator):
// the digits of a chunk's 16 bytes by multiply-shift in 16-bit lanes, interleaved into four-unit
// lanes (the digits and the separator), stored four values at a time when they are the whole
// value, else a value at a time over the store of its fill.
#include "core/line_kernels.h"

#if VX_WASM_KERNELS

#ifndef __wasm_simd128__
#error "the WebAssembly SIMD kernels are compiled with -msimd128"
#endif
#include <wasm_simd128.h>

#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "core/line_writer_parts.h"

namespace vx {
namespace {

using namespace line_writer;

// The per-line and per-chunk steps are inlined into each writer whole: a line's values written
// by a call measured a fifth slower.
#define VX_INLINE __attribute__((always_inline))

constexpr size_t kVectorUnits = 16;
// A chunk: the values of one 16-byte load.
constexpr size_t kChunkValues = 16;
// The value lengths (comma included) that have a writer.
constexpr size_t kFewestValueUnits = 2;
constexpr size_t kMostValueUnits = 6;
// Filled decimal: the most units of zero fill before the three digits.
constexpr size_t kMostDecimalFill = 5;
// Hexadecimal lines of fewer values are left to the slot path.
constexpr uint32_t kFewestHexValues = 8;
// Binary: eight digits, a separator and a prefix of up to seven units.
constexpr size_t kFewestBinaryUnits = 8;
constexpr size_t kMostBinaryUnits = 16;

// The place in the chunk's 32 digits (each value's high digit, then its low one) of the digit at
// lane l of store q of a chunk of values of Units units whose digits start at First, or -1 for
// the other units.
template <size_t Units, size_t First>
constexpr int DigitAt(size_t q, size_t l) {
  const size_t unit = q * kVectorUnits + l;
  const size_t p = unit % Units;
  if (p != First && p != First + 1) return -1;
  return static_cast<int>(2 * (unit / Units) + (p - First));
}

// The swizzle index into digits from..from + 15 of lane l of store q: 0x80 (a zero) for a lane
// whose digit is elsewhere or that holds none.
template <size_t Units, size_t First>
constexpr int8_t DigitIndex(size_t q, size_t l, int from) {
  const int at = DigitAt<Units, First>(q, l);
  return at >= from && at < from + 16 ? static_cast<int8_t>(at - from) : static_cast<int8_t>(-128);
}

// Whether store q takes some of its digits from digits from..from + 15.
template <size_t Units, size_t First>
constexpr bool TakesFrom(size_t q, int from) {
  for (size_t l = 0; l < kVectorUnits; ++l) {
    if (DigitIndex<Units, First>(q, l, from) >= 0) return true;
  }
  return false;
}

// The units of store Q of a chunk, from the chunk's digits (the first eight values' in first,
// the others' in second) and the constant units of that store: one swizzle with constant
// indices from each half of the digits that the store takes some from.
template <size_t Units, size_t First, size_t Q, size_t... L>
inline v128_t ChunkText(v128_t first, v128_t second, v128_t constant,
                        std::index_sequence<L...> /*lanes*/) {
  v128_t text = constant;
  if constexpr (TakesFrom<Units, First>(Q, 0)) {
    text = wasm_v128_or(
        text, wasm_i8x16_swizzle(first, wasm_i8x16_const(DigitIndex<Units, First>(Q, L, 0)...)));
  }
  if constexpr (TakesFrom<Units, First>(Q, 16)) {
    text = wasm_v128_or(
        text, wasm_i8x16_swizzle(second, wasm_i8x16_const(DigitIndex<Units, First>(Q, L, 16)...)));
  }
  return text;
}

// Writes the first stores of a chunk's Units stores (all of them for a whole chunk).
template <size_t Units, size_t First, size_t... Q>
inline void StoreChunk(char* out, size_t stores, v128_t first, v128_t second,
                       const v128_t* constant, std::index_sequence<Q...> /*stores*/) {
  // Each store is written when it is among the first ones; the folds unroll the stores.
  ((Q < stores ? wasm_v128_store(out + Q * kVectorUnits,
                                 ChunkText<Units, First, Q>(first, second, constant[Q],
                                                            std::make_index_sequence<16>()))
               : void()),
   ...);
}

// The 16 bytes from bytes on, or the ones before end shifted down to the start, or zeros, so
// that loads stay inside the input that ends at end and starts wholeInput bytes before it.
inline v128_t LoadNearEnd(const uint8_t* bytes, const uint8_t* end, size_t wholeInput) {
  const auto available = static_cast<size_t>(end - bytes);
  if (available >= kVectorUnits) return wasm_v128_load(bytes);
  if (wholeInput >= kVectorUnits) {
    return wasm_i8x16_swizzle(wasm_v128_load(end - kVectorUnits),
                              wasm_v128_load(kShiftDown.data() + kVectorUnits - available));
  }
  alignas(16) std::array<uint8_t, kVectorUnits> last{};
  std::memcpy(last.data(), bytes, available);
  return wasm_v128_load(last.data());
}

// Writes lines of the kernel's values: values(out, bytes, nearEnd) writes a line's values from
// bytes on and returns the end of their text; nearEnd tells that a load of 16 bytes from some
// value of the line on may pass the input's end. ShortPrefix: the prefix has 1 to 16 units,
// stored by one store without a loop (the values cover the spare units).
template <bool ShortPrefix, class Values>
inline VX_INLINE char* Simd128EachLineOf(const LineKernel& k, char* out, const uint8_t* bytes,
                                         size_t lines, uint32_t* lineNumber, Values values) {
  const LineParts parts = PartsOf(k);
  const size_t prefixStores = (parts.prefixUnits + kVectorUnits - 1) / kVectorUnits;
  const uint8_t* const end = bytes + lines * parts.perLine;
  uint32_t number = *lineNumber;
  for (size_t line = 0; line < lines; ++line) {
    if (parts.mode == LineNumberMode::NumberFirst) out = WriteNumber(out, number);
    if (ShortPrefix) {
      wasm_v128_store(out, wasm_v128_load(k.prefixSlot.data()));
    } else if (parts.prefixFitsSlot) {
      for (size_t q = 0; q < prefixStores; ++q) {
        wasm_v128_store(out + q * kVectorUnits,
                        wasm_v128_load(k.prefixSlot.data() + q * kVectorUnits));
      }
    } else {
      std::memcpy(out, parts.prefix, parts.prefixUnits);
    }
    out += parts.prefixUnits;
    const bool nearEnd = static_cast<size_t>(end - bytes) < parts.perLine + kVectorUnits;
    out = values(out, bytes, nearEnd);
    bytes += parts.perLine;
    out = EndLine(out, parts, number);
    number += parts.step;
  }
  *lineNumber = number;
  return out;
}

template <class Values>
inline char* Simd128EachLine(const LineKernel& k, char* out, const uint8_t* bytes, size_t lines,
                             uint32_t* lineNumber, Values values) {
  const bool shortPrefix = k.prefix.size() - 1 < kVectorUnits;
  return shortPrefix ? Simd128EachLineOf<true>(k, out, bytes, lines, lineNumber, values)
                     : Simd128EachLineOf<false>(k, out, bytes, lines, lineNumber, values);
}

// Writes lines of values of Units units, 16 values (one 16-byte load) per chunk:
// chunk(out, input, whole) writes the chunk's values: all 16 when whole, else those of the line's
// last chunk.
template <size_t Units, class Chunk>
inline VX_INLINE char* Simd128ChunkLines(const LineKernel& k, char* out, const uint8_t* bytes,
                                         size_t lines, uint32_t* lineNumber, Chunk chunk) {
  const uint32_t fullChunks = k.perLine / kChunkValues;
  const uint32_t tailValues = k.perLine % kChunkValues;
  const size_t tailUnits = tailValues * Units;
  const uint32_t chunks = fullChunks + (tailValues != 0 ? 1 : 0);
  const size_t wholeInput = lines * k.perLine;
  const uint8_t* const end = bytes + wholeInput;
  return Simd128EachLine(
      k, out, bytes, lines, lineNumber, [&](char* at, const uint8_t* from, bool nearEnd) VX_INLINE {
        for (uint32_t c = 0; c < chunks; ++c) {
          const bool whole = c < fullChunks;
          const v128_t input = nearEnd ? LoadNearEnd(from, end, wholeInput) : wasm_v128_load(from);
          chunk(at, input, whole);
          at += whole ? kChunkValues * Units : tailUnits;
          from += kChunkValues;
        }
        return at;
      });
}

// The units of a chunk's Units stores from the kernel's table, one vector per store.
template <size_t Units>
std::array<v128_t, Units> StoresOf(const std::array<uint8_t, LineKernel::kLineUnits>& table) {
  std::array<v128_t, Units> stores{};
  for (size_t q = 0; q < Units; ++q) stores[q] = wasm_v128_load(table.data() + q * kVectorUnits);
  return stores;
}

template <size_t Units, size_t First>
char* Simd128HexLines(const LineKernel& k, char* out, const uint8_t* bytes, size_t lines,
                      uint32_t* lineNumber) {
  // The constant units of a chunk's stores (the values' constant units repeated).
  const std::array<v128_t, Units> constant = StoresOf<Units>(k.constant);
  const v128_t digits = wasm_v128_load(k.nibbleDigits.data());
  const v128_t low4 = wasm_i8x16_splat(0x0F);
  const size_t tailStores = ((k.perLine % kChunkValues) * Units + kVectorUnits - 1) / kVectorUnits;
  return Simd128ChunkLines<Units>(
      k, out, bytes, lines, lineNumber, [&](char* at, v128_t input, bool whole) VX_INLINE {
        const v128_t high = wasm_i8x16_swizzle(digits, wasm_u8x16_shr(input, 4));
        const v128_t low = wasm_i8x16_swizzle(digits, wasm_v128_and(input, low4));
        // The values' digits in order, high digit first: the first eight values', the others'.
        const v128_t first =
            wasm_i8x16_shuffle(high, low, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
        const v128_t second = wasm_i8x16_shuffle(high, low, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28,
                                                 13, 29, 14, 30, 15, 31);
        StoreChunk<Units, First>(at, whole ? Units : tailStores, first, second, constant.data(),
                                 std::make_index_sequence<Units>());
      });
}

// The binary text of the byte at from, in the first units of a vector: the byte loaded into
// every lane, the bit of each digit's unit kept, and the units made by adding the comparison
// with zero (-1 or 0) to the one digit, or to the constant unit plus one where there is no bit.
inline v128_t BinaryText(const uint8_t* from, v128_t bitOf, v128_t oneAbove, v128_t zero) {
  return wasm_i8x16_add(oneAbove,
                        wasm_i8x16_eq(wasm_v128_and(wasm_v128_load8_splat(from), bitOf), zero));
}

constexpr uint32_t kBinaryGroup = 8;

// Binary digits, a value per store of Units units (the next store covers the spare units),
// kBinaryGroup values at a time.
template <size_t Units>
char* Simd128BinaryLines(const LineKernel& k, char* out, const uint8_t* bytes, size_t lines,
                         uint32_t* lineNumber) {
  const v128_t bitOf = wasm_v128_load(k.bitOf.data());
  const v128_t oneAbove = wasm_i8x16_add(wasm_v128_load(k.constant.data()), wasm_i8x16_splat(1));
  const v128_t zero = wasm_i8x16_splat(0);
  const uint32_t perLine = k.perLine;
  const uint32_t grouped = perLine - perLine % kBinaryGroup;
  return Simd128EachLine(k, out, bytes, lines, lineNumber,
                         [&](char* at, const uint8_t* from, bool /*nearEnd*/) VX_INLINE {
                           uint32_t i = 0;
                           for (; i < grouped; i += kBinaryGroup) {
                             for (uint32_t j = 0; j < kBinaryGroup; ++j) {
                               wasm_v128_store(at + j * Units,
                                               BinaryText(from + i + j, bitOf, oneAbove, zero));
                             }
                             at += kBinaryGroup * Units;
                           }
                           for (; i < perLine; ++i) {
                             wasm_v128_store(at, BinaryText(from + i, bitOf, oneAbove, zero));
                             at += Units;
                           }
                           return at;
                         });
}

// The binary writers of every value length, indexed by units - kFewestBinaryUnits.
template <size_t... Units>
constexpr auto BinaryWriterTable(std::index_sequence<Units...> /*lengths*/) {
  return std::array<LineKernel::Writer, sizeof...(Units)>{
      &Simd128BinaryLines<Units + kFewestBinaryUnits>...};
}

constexpr auto kBinaryWriters =
    BinaryWriterTable(std::make_index_sequence<kMostBinaryUnits - kFewestBinaryUnits + 1>());

// The lanes of the decimal digits of 16 bytes as characters, four values per vector (hundreds,
// tens, ones and after's high byte), by multiply-shift in 16-bit lanes.
inline std::array<v128_t, 4> DecimalLanes(v128_t input, v128_t after) {
  std::array<v128_t, 4> lanes{};
  const v128_t halves[2] = {wasm_u16x8_extend_low_u8x16(input),
                            wasm_u16x8_extend_high_u8x16(input)};
  const v128_t zeros = wasm_i16x8_splat(0x3030);
  for (size_t half = 0; half < 2; ++half) {
    const v128_t x = halves[half];
    // x * 205 >> 11 is x / 10 and x * 41 >> 12 is x / 100 for every byte value, and the
    // products fit 16 bits.
    const v128_t tenths = wasm_u16x8_shr(wasm_i16x8_mul(x, wasm_i16x8_splat(205)), 11);
    const v128_t hundreds = wasm_u16x8_shr(wasm_i16x8_mul(x, wasm_i16x8_splat(41)), 12);
    const v128_t ten = wasm_i16x8_splat(10);
    const v128_t tens = wasm_i16x8_sub(tenths, wasm_i16x8_mul(hundreds, ten));
    const v128_t ones = wasm_i16x8_sub(x, wasm_i16x8_mul(tenths, ten));
    const v128_t hundredsTens =
        wasm_v128_or(wasm_v128_or(hundreds, wasm_i16x8_shl(tens, 8)), zeros);
    const v128_t onesAfter = wasm_v128_or(ones, after);
    lanes[2 * half] = wasm_i16x8_shuffle(hundredsTens, onesAfter, 0, 8, 1, 9, 2, 10, 3, 11);
    lanes[2 * half + 1] = wasm_i16x8_shuffle(hundredsTens, onesAfter, 4, 12, 5, 13, 6, 14, 7, 15);
  }
  return lanes;
}

// Stores the lanes of a chunk's first values (all of them for a whole chunk), one value of Units
// units per lane, its digits First units in, after the value's constant units when First is not
// 0. Each store's spare units are covered by the next.
template <size_t Units, size_t First, size_t... V>
inline void StoreDecimalLanes(char* out, uint32_t values, const std::array<v128_t, 4>& lanes,
                              v128_t constant, std::index_sequence<V...> /*values*/) {
  ((V < values ? ((First != 0 ? wasm_v128_store(out + V * Units, constant) : void()),
                  wasm_v128_store32_lane(out + V * Units + First, lanes[V / 4], V % 4))
               : void()),
   ...);
}

// Filled decimal digits, 16 values (one 16-byte load) per chunk: the hundreds, tens and ones
// after First units of zero fill, and Separator units after them. Without fill and with a
// separator, four values' lanes are one store; else each value's lane is one, after the store
// of the fill when it has one.
template <size_t First, size_t Separator>
char* Simd128DecimalLines(const LineKernel& k, char* out, const uint8_t* bytes, size_t lines,
                          uint32_t* lineNumber) {
  constexpr size_t kUnits = First + 3 + Separator;
  // The zero digit of the ones and the separator above it.
  const v128_t after = wasm_i16x8_splat(static_cast<int16_t>('0' | k.constant[First + 3] << 8));
  const v128_t constant = wasm_v128_load(k.constant.data());
  const uint32_t tailValues = k.perLine % kChunkValues;
  return Simd128ChunkLines<kUnits>(
      k, out, bytes, lines, lineNumber, [&](char* at, v128_t input, bool whole) VX_INLINE {
        const std::array<v128_t, 4> lanes = DecimalLanes(input, after);
        if constexpr (kUnits == 4 && First == 0) {
          const uint32_t groups = whole ? 4 : (tailValues + 3) / 4;
          for (uint32_t g = 0; g < 4; ++g) {
            if (g < groups) wasm_v128_store(at + g * kVectorUnits, lanes[g]);
          }
        } else {
          StoreDecimalLanes<kUnits, First>(at, whole ? kChunkValues : tailValues, lanes, constant,
                                           std::make_index_sequence<kChunkValues>());
        }
      });
}

// The filled decimal writers of every fill, with and without a separator, indexed
// [fill][separator].
template <size_t... First>
constexpr auto DecimalWriterTable(std::index_sequence<First...> /*fills*/) {
  return std::array<std::array<LineKernel::Writer, 2>, sizeof...(First)>{
      {{&Simd128DecimalLines<First, 0>, &Simd128DecimalLines<First, 1>}...}};
}

constexpr auto kDecimalWriters =
    DecimalWriterTable(std::make_index_sequence<kMostDecimalFill + 1>());

// The writer of filled decimal values, or null unless each is its hundreds, tens and ones after
// at most kMostDecimalFill units of fill, with or without a separator.
LineKernel::Writer DecimalWriter(const LineKernel& k) {
  const size_t units = k.valueUnits;
  if (!k.decimalPlaces || k.lookups != 3) return nullptr;
  size_t first = 0;
  while (first < units && k.placeIndex[0][first] != 0) ++first;
  if (first > kMostDecimalFill || first + 3 > units || first + 4 < units) return nullptr;
  for (size_t place = 0; place < 3; ++place) {
    for (size_t j = 0; j < units; ++j) {
      if ((k.placeIndex[place][j] == 0) != (j == first + place)) return nullptr;
    }
  }
  return kDecimalWriters[first][units - first - 3];
}

// The writers of every value length and first digit, indexed [units][first].
template <size_t Units, size_t... First>
constexpr std::array<LineKernel::Writer, kMostValueUnits> WritersOf(
    std::index_sequence<First...> /*firsts*/) {
  std::array<LineKernel::Writer, kMostValueUnits> writers{};
  ((writers[First] = &Simd128HexLines<Units, First>), ...);
  return writers;
}

template <size_t... Units>
constexpr auto WriterTable(std::index_sequence<Units...> /*lengths*/) {
  std::array<std::array<LineKernel::Writer, kMostValueUnits>, kMostValueUnits + 1> table{};
  ((table[Units] = WritersOf<Units>(std::make_index_sequence<Units - 1>())), ...);
  return table;
}

constexpr auto kWriters = WriterTable(std::index_sequence<2, 3, 4, 5, 6>());

}  // namespace

LineKernel::Writer Simd128Writer(const LineKernel& k) {
  // Other shapes stay on the slot path: other decimal digits (cut to one or two, or after more
  // fill) would take 16 swizzles per table or more stores per value, and other hexadecimal
  // digits or longer values swizzles whose indices are not constants, which
  // the engines compile to more than one instruction (measured slower than the slot path).
  // Decimal digits without zero fill, compacted four values at a time by a swizzle from a table
  // of the values that reach 10 and 100, measured 0.9 of the slot path's speed (its copies of
  // whole slots take fewer instructions per value).
  // Binary digits made a chunk's stores at a time took more work than the slot path's copies;
  // a value per store is faster from four values per line on.
  // Hexadecimal lines of fewer than 8 values are written as fast by the slot path, which has
  // no digits to make first (decimal and binary lines are faster from 4 values on, the fewest
  // that any kernel takes).
  const size_t units = k.valueUnits;
  // Binary digits: the one digit follows the zero digit.
  if (!k.unfilledDecimal && k.lookups == 0 && k.nibbleBits == 0 && k.bitBits != 0) {
    const bool fits =
        k.bitOne == k.bitZero + 1 && units >= kFewestBinaryUnits && units <= kMostBinaryUnits;
    return fits ? kBinaryWriters[units - kFewestBinaryUnits] : nullptr;
  }
  if (!k.unfilledDecimal && k.nibbleBits == 0 && k.bitBits == 0 && k.lookups > 0) {
    return DecimalWriter(k);
  }
  if (k.unfilledDecimal || k.lookups > 0 || k.bitBits != 0 || units < kFewestValueUnits ||
      units > kMostValueUnits || k.perLine < kFewestHexValues) {
    return nullptr;
  }
  const uint64_t valueMask = LowBits(units);
  const uint64_t high = k.highNibbleBits & valueMask;
  if (high == 0) return nullptr;
  const auto first = static_cast<size_t>(std::countr_zero(high));
  if (high != uint64_t{1} << first || (k.nibbleBits & valueMask) != uint64_t{3} << first) {
    return nullptr;
  }
  return kWriters[units][first];
}

}  // namespace vx

#endif
