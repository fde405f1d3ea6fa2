// The AVX2 run and line readers: each compares 32 bytes at a time with the text the options
// write and gathers the digits of two 16-byte windows with one shuffle (value_run_kernels.h).
#include "core/value_run_kernels.h"

#if VX_X86_KERNELS
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace vx {
namespace {

using Kind = ValuePiece::Kind;

#define VX_AVX2 __attribute__((target("avx2")))

// The bytes of a with every wanted byte in [0, most], as bits.
VX_AVX2 inline uint32_t AtMost(__m256i a, uint8_t most) {
  const __m256i within =
      _mm256_cmpeq_epi8(_mm256_min_epu8(a, _mm256_set1_epi8(static_cast<char>(most))), a);
  return static_cast<uint32_t>(_mm256_movemask_epi8(within));
}

// The bytes of the pair's values from the digits that its shuffle gathered, stored at out; true
// when every wanted byte is a digit of the group and every value is in range.
template <Kind Group>
VX_AVX2 bool PackDigits(__m256i chars, const WindowPair& pair, uint8_t* out) {
  const __m256i digits = _mm256_sub_epi8(chars, _mm256_set1_epi8('0'));
  if constexpr (Group == Kind::Hex2) {
    const __m256i letters =
        _mm256_sub_epi8(_mm256_or_si256(chars, _mm256_set1_epi8(0x20)), _mm256_set1_epi8('a'));
    const __m256i decimal = _mm256_cmpeq_epi8(_mm256_min_epu8(digits, _mm256_set1_epi8(9)), digits);
    const uint32_t ok = static_cast<uint32_t>(_mm256_movemask_epi8(decimal)) | AtMost(letters, 5);
    const __m256i nibbles =
        _mm256_blendv_epi8(_mm256_add_epi8(letters, _mm256_set1_epi8(10)), digits, decimal);
    const __m256i pairs = _mm256_maddubs_epi16(nibbles, _mm256_set1_epi16(0x0110));
    const __m256i bytes = _mm256_packus_epi16(pairs, pairs);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + pair.to[0]), _mm256_castsi256_si128(bytes));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + pair.to[1]),
                     _mm256_extracti128_si256(bytes, 1));
    return (pair.wanted & ~ok) == 0;
  } else if constexpr (Group == Kind::Binary8) {
    const __m256i bits01 = _mm256_and_si256(chars, _mm256_set1_epi8(static_cast<char>(0xFE)));
    const auto ok = static_cast<uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(bits01, _mm256_set1_epi8('0'))));
    // Each gathered byte's lowest bit to its top, the lowest bit of the value first.
    const auto bits = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_slli_epi64(chars, 7)));
    // A window holds up to two values (without separators), a byte each.
    const auto first = static_cast<uint16_t>(bits);
    const auto second = static_cast<uint16_t>(bits >> 16);
    std::memcpy(out + pair.to[0], &first, 2);
    std::memcpy(out + pair.to[1], &second, 2);
    return (pair.wanted & ~ok) == 0;
  } else {
    const uint32_t ok = AtMost(digits, 9);
    const __m256i tens = _mm256_maddubs_epi16(digits, _mm256_set1_epi32(0x00010A64));
    const __m256i values = _mm256_madd_epi16(tens, _mm256_set1_epi16(1));
    const auto big = static_cast<uint32_t>(_mm256_movemask_ps(
        _mm256_castsi256_ps(_mm256_cmpgt_epi32(values, _mm256_set1_epi32(255)))));
    const __m256i words = _mm256_packus_epi32(values, values);
    const __m256i bytes = _mm256_packus_epi16(words, words);
    const auto low = static_cast<uint32_t>(_mm256_cvtsi256_si32(bytes));
    const auto high = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_extracti128_si256(bytes, 1)));
    std::memcpy(out + pair.to[0], &low, 4);
    std::memcpy(out + pair.to[1], &high, 4);
    return ((pair.wanted & ~ok) | (big & pair.inRange)) == 0;
  }
}

// The two windows of pair at in, shuffled into the packing's layout.
VX_AVX2 inline __m256i Gathered(const WindowPair& pair, const uint8_t* in) {
  const __m256i windows = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(in + pair.from[1]),
                                              reinterpret_cast<const __m128i*>(in + pair.from[0]));
  return _mm256_shuffle_epi8(
      windows, _mm256_load_si256(reinterpret_cast<const __m256i*>(pair.shuffle.data())));
}

// The bits of the 32 bytes at in that differ from pattern.
VX_AVX2 inline uint32_t Differs(const uint8_t* in, const uint8_t* pattern) {
  const __m256i same =
      _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in)),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pattern)));
  return ~static_cast<uint32_t>(_mm256_movemask_epi8(same));
}

// With ToLineEnd, the last value goes without its comma, and the place after it is returned.
template <Kind Group, bool ToLineEnd>
VX_AVX2 const uint8_t* ReadRun(const ValueRunKernel& k, const uint8_t* in, size_t count,
                               uint8_t* out) {
  const size_t unit = k.unit;
  const size_t perChunk = k.perChunk;
  const uint32_t literal = k.literalOf[perChunk];
  const WindowPair& whole = k.pairOf[perChunk];
  uint32_t bad = 0;
  bool ok = true;
  size_t done = 0;
  for (; done + perChunk + (ToLineEnd ? 1 : 0) <= count; done += perChunk) {
    bad |= Differs(in, k.pattern.data()) & literal;
    ok &= PackDigits<Group>(Gathered(whole, in), whole, out);
    in += perChunk * unit;
    out += perChunk;
  }
  if (done < count) {
    const size_t take = count - done;
    uint32_t literal = k.literalOf[take];
    if constexpr (ToLineEnd) literal &= ~(uint32_t{1} << (take * unit - 1));
    bad |= Differs(in, k.pattern.data()) & literal;
    ok &= PackDigits<Group>(Gathered(k.pairOf[take], in), k.pairOf[take], out);
    in += take * unit;
  }
  if constexpr (ToLineEnd) --in;  // after the last value, where its comma would be
  return bad == 0 && ok ? in : nullptr;
}

template <Kind Group>
VX_AVX2 size_t ReadLines(const LineRunKernel& k, const uint8_t* in, size_t lines, uint8_t* out) {
  const size_t lineBytes = k.lineBytes;
  const size_t perLine = k.perLine;
  const size_t pieces = (lineBytes + 31) / 32;
  const size_t pairs = k.pairs;
  for (size_t line = 0; line < lines; ++line) {
    uint32_t differs = 0;
    for (size_t c = 0; c < pieces; ++c) {
      const auto literal = static_cast<uint32_t>(k.literalBits[c / 2] >> (32 * (c % 2)));
      differs |= Differs(in + 32 * c, k.pattern.data() + 32 * c) & literal;
    }
    if (differs != 0) return line;
    bool ok = true;
    for (size_t p = 0; p < pairs; ++p) {
      ok &= PackDigits<Group>(Gathered(k.pairOf[p], in), k.pairOf[p], out);
    }
    if (!ok) return line;
    in += lineBytes;
    out += perLine;
  }
  return lines;
}

// Decimal values without zero fill, four at a time from 16 bytes: the lengths of the four
// (1 to 3 digits) pick a shuffle that puts each value's digits into a four-byte lane, right
// aligned, and the least value of that length (no leading zero).
struct DecimalLanes {
  alignas(16) std::array<std::array<uint8_t, 16>, 81> shuffle{};
  alignas(16) std::array<std::array<int32_t, 4>, 81> least{};
};

constexpr DecimalLanes MakeDecimalLanes() {
  DecimalLanes lanes;
  for (size_t key = 0; key < 81; ++key) {
    size_t at = 0;
    size_t rest = key;
    for (size_t value = 0; value < 4; ++value) {
      const size_t length = rest % 3 + 1;
      rest /= 3;
      for (size_t place = 0; place < 4; ++place) {
        // Places 0 to 2 take the hundreds, tens and ones; place 3 weighs nothing.
        const size_t from = place + length;  // the digit's place, plus 3, from the value's start
        lanes.shuffle[key][4 * value + place] =
            place < 3 && from >= 3 ? static_cast<uint8_t>(at + from - 3) : 0x80;
      }
      lanes.least[key][value] = length == 1 ? 0 : length == 2 ? 10 : 100;
      at += length + 1;
    }
  }
  return lanes;
}

constexpr DecimalLanes kDecimalLanes = MakeDecimalLanes();

VX_AVX2 const uint8_t* ReadDecimalRun(const ValueRunKernel&, const uint8_t* in, size_t count,
                                      uint8_t* out) {
  const __m128i zero = _mm_set1_epi8('0');
  for (size_t done = 0; done < count;) {
    const size_t take = std::min<size_t>(4, count - done);
    const __m128i data = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i digits = _mm_sub_epi8(data, zero);
    const auto digit = static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(digits, _mm_set1_epi8(9)), digits)));
    const auto allCommas =
        static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(data, _mm_set1_epi8(','))));
    uint32_t commas = allCommas;
    // The end of each value taken; the values not taken count as one digit long.
    size_t key = 0;
    size_t weight = 1;
    size_t start = 0;
    bool ok = true;
    for (size_t value = 0; value < 4; ++value) {
      size_t length = 1;
      if (value < take) {
        const auto end = static_cast<size_t>(std::countr_zero(commas));
        commas &= commas - 1;
        length = end - start;
        ok &= length - 1 < 3;
        start = end + 1;
      }
      key += (std::min<size_t>(length, 3) - 1) * weight;
      weight *= 3;
    }
    // Between the commas only digits.
    const uint32_t span = start > 16 ? 0 : static_cast<uint32_t>(LowBits(start));
    ok &= start <= 16 && (span & ~(digit | allCommas)) == 0;
    if (!ok || key >= 81) return nullptr;
    const __m128i lanes = _mm_shuffle_epi8(
        digits,
        _mm_load_si128(reinterpret_cast<const __m128i*>(kDecimalLanes.shuffle[key].data())));
    const __m128i values =
        _mm_madd_epi16(_mm_maddubs_epi16(lanes, _mm_set1_epi32(0x00010A64)), _mm_set1_epi16(1));
    const __m128i least =
        _mm_load_si128(reinterpret_cast<const __m128i*>(kDecimalLanes.least[key].data()));
    const __m128i outside =
        _mm_or_si128(_mm_cmpgt_epi32(values, _mm_set1_epi32(255)), _mm_cmpgt_epi32(least, values));
    if ((_mm_movemask_ps(_mm_castsi128_ps(outside)) & LowBits(take)) != 0) return nullptr;
    const __m128i bytes = _mm_packus_epi16(_mm_packus_epi32(values, values), values);
    const auto four = static_cast<uint32_t>(_mm_cvtsi128_si32(bytes));
    std::memcpy(out, &four, 4);
    in += start;
    out += take;
    done += take;
  }
  return in;
}

}  // namespace

ValueRunKernel::Reader Avx2DecimalRunReader() { return &ReadDecimalRun; }

ValueRunKernel::Reader Avx2RunReader(Kind group, bool toLineEnd) {
  switch (group) {
    case Kind::Hex2:
      return toLineEnd ? &ReadRun<Kind::Hex2, true> : &ReadRun<Kind::Hex2, false>;
    case Kind::Binary8:
      return toLineEnd ? &ReadRun<Kind::Binary8, true> : &ReadRun<Kind::Binary8, false>;
    case Kind::Decimal3:
      return toLineEnd ? &ReadRun<Kind::Decimal3, true> : &ReadRun<Kind::Decimal3, false>;
    default:
      return nullptr;
  }
}

LineRunKernel::Reader Avx2LineReader(Kind group) {
  switch (group) {
    case Kind::Hex2:
      return &ReadLines<Kind::Hex2>;
    case Kind::Binary8:
      return &ReadLines<Kind::Binary8>;
    case Kind::Decimal3:
      return &ReadLines<Kind::Decimal3>;
    default:
      return nullptr;
  }
}

}  // namespace vx
#endif
