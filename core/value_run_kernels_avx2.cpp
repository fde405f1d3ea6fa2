// The AVX2 run and line readers: each compares 32 bytes at a time with the text the options
// write and gathers the digits of 16-byte windows, two with one shuffle (value_run_kernels.h).
#include "core/value_run_kernels.h"

#if VX_X86_KERNELS
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <type_traits>

namespace vx {
namespace {

using Kind = ValuePiece::Kind;

#define VX_AVX2 __attribute__((target("avx2")))

// 0xFF in each byte of a that is at most most (unsigned), else 0.
VX_AVX2 inline __m256i AtMost(__m256i a, uint8_t most) {
  return _mm256_cmpeq_epi8(_mm256_min_epu8(a, _mm256_set1_epi8(static_cast<char>(most))), a);
}

// The bits of the 32 bytes at in that differ from pattern.
VX_AVX2 inline uint32_t Differs(const uint8_t* in, const uint8_t* pattern) {
  const __m256i same =
      _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in)),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pattern)));
  return ~static_cast<uint32_t>(_mm256_movemask_epi8(same));
}

// Hexadecimal digits by the high half of each byte (row) and the low half (column): a digit is
// in row 3, columns 0 to 9, a letter of either case in row 4 or 6, columns 1 to 6; the rows of
// letters add 9 to the column. A byte above 0x7F reads as column none.
VX_AVX2 inline __m256i HexRows(__m256i chars) {
  return _mm256_and_si256(_mm256_srli_epi16(chars, 4), _mm256_set1_epi8(0x0F));
}

// 0xFF in each byte of chars (of rows as HexRows makes them) that is no hexadecimal digit.
VX_AVX2 inline __m256i NotHexDigits(__m256i chars, __m256i rows) {
  const __m256i rowOf = _mm256_setr_epi8(0, 0, 0, 1, 2, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
                                         0, 0, 0, 1, 2, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m256i columnOf = _mm256_setr_epi8(1, 3, 3, 3, 3, 3, 3, 1, 1, 1, 0, 0, 0, 0, 0, 0,  //
                                            1, 3, 3, 3, 3, 3, 3, 1, 1, 1, 0, 0, 0, 0, 0, 0);
  const __m256i kinds =
      _mm256_and_si256(_mm256_shuffle_epi8(rowOf, rows), _mm256_shuffle_epi8(columnOf, chars));
  return _mm256_cmpeq_epi8(kinds, _mm256_setzero_si256());
}

// 0xFF in each byte of chars that is no binary digit.
VX_AVX2 inline __m256i NotBinaryDigits(__m256i chars) {
  const __m256i ok = _mm256_cmpeq_epi8(
      _mm256_and_si256(chars, _mm256_set1_epi8(static_cast<char>(0xFE))), _mm256_set1_epi8('0'));
  return _mm256_xor_si256(ok, _mm256_set1_epi8(-1));
}

// The bytes of the group's values from the digits that its windows gathered, stored at out;
// returns a vector that is zero only when every wanted byte is a digit of the group and every
// value is in range.
template <Kind Group>
VX_AVX2 __m256i PackGroup(__m256i chars, const DigitGroup& group, uint8_t* out) {
  const __m256i wanted = _mm256_load_si256(reinterpret_cast<const __m256i*>(group.wanted.data()));
  if constexpr (Group == Kind::Hex2) {
    const __m256i rows = HexRows(chars);
    const __m256i nibbles = _mm256_add_epi8(
        _mm256_and_si256(chars, _mm256_set1_epi8(0x0F)),
        _mm256_shuffle_epi8(_mm256_setr_epi8(0, 0, 0, 0, 9, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
                                             0, 0, 0, 0, 9, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0),
                            rows));
    const __m256i pairs = _mm256_maddubs_epi16(nibbles, _mm256_set1_epi16(0x0110));
    const __m256i bytes = _mm256_packus_epi16(pairs, pairs);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + group.to[0]), _mm256_castsi256_si128(bytes));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + group.to[1]),
                     _mm256_extracti128_si256(bytes, 1));
    return _mm256_and_si256(NotHexDigits(chars, rows), wanted);
  } else if constexpr (Group == Kind::Binary8) {
    const __m256i bits01 = _mm256_and_si256(chars, _mm256_set1_epi8(static_cast<char>(0xFE)));
    const __m256i ok = _mm256_cmpeq_epi8(bits01, _mm256_set1_epi8('0'));
    // Each gathered byte's lowest bit to its top, the lowest bit of the value first.
    const auto bits = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_slli_epi64(chars, 7)));
    const auto first = static_cast<uint16_t>(bits);
    const auto second = static_cast<uint16_t>(bits >> 16);
    std::memcpy(out + group.to[0], &first, 2);
    std::memcpy(out + group.to[1], &second, 2);
    return _mm256_andnot_si256(ok, wanted);
  } else {
    const __m256i digits = _mm256_sub_epi8(chars, _mm256_set1_epi8('0'));
    const __m256i ok = AtMost(digits, 9);
    const __m256i tens = _mm256_maddubs_epi16(digits, _mm256_set1_epi32(0x00010A64));
    const __m256i values = _mm256_madd_epi16(tens, _mm256_set1_epi16(1));
    const __m256i big =
        _mm256_and_si256(_mm256_cmpgt_epi32(values, _mm256_set1_epi32(255)),
                         _mm256_load_si256(reinterpret_cast<const __m256i*>(group.inRange.data())));
    const __m256i words = _mm256_packus_epi32(values, values);
    const __m256i bytes = _mm256_packus_epi16(words, words);
    const auto low = static_cast<uint32_t>(_mm256_cvtsi256_si32(bytes));
    const auto high = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_extracti128_si256(bytes, 1)));
    std::memcpy(out + group.to[0], &low, 4);
    std::memcpy(out + group.to[1], &high, 4);
    return _mm256_or_si256(_mm256_andnot_si256(ok, wanted), big);
  }
}

// The digits that window pair w of group gathers at in.
VX_AVX2 inline __m256i GatheredWindows(const DigitGroup& group, size_t w, const uint8_t* in) {
  const __m256i windows =
      _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(in + group.from[w][1]),
                          reinterpret_cast<const __m128i*>(in + group.from[w][0]));
  return _mm256_shuffle_epi8(
      windows, _mm256_load_si256(reinterpret_cast<const __m256i*>(group.shuffle[w].data())));
}

// With ToLineEnd, the last value goes without its comma, and the place after it is returned.
// The whole chunks' differences and bad digits are gathered in one vector, tested at the end.
template <Kind Group, bool ToLineEnd>
VX_AVX2 const uint8_t* ReadRun(const ValueRunKernel& k, const uint8_t* in, size_t count,
                               uint8_t* out) {
  const size_t unit = k.unit;
  const size_t perChunk = k.perChunk;
  const DigitGroup& whole = k.groupOf[perChunk];
  const __m256i pattern = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(k.pattern.data()));
  const __m256i literal = _mm256_load_si256(reinterpret_cast<const __m256i*>(k.literalMask.data()));
  __m256i bad = _mm256_setzero_si256();
  size_t done = 0;
  for (; done + perChunk + (ToLineEnd ? 1 : 0) <= count; done += perChunk) {
    const __m256i same =
        _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in)), pattern);
    bad = _mm256_or_si256(bad, _mm256_andnot_si256(same, literal));
    bad = _mm256_or_si256(bad, PackGroup<Group>(GatheredWindows(whole, 0, in), whole, out));
    in += perChunk * unit;
    out += perChunk;
  }
  uint32_t differs = 0;
  if (done < count) {
    const size_t take = count - done;
    uint32_t lastLiteral = k.literalOf[take];
    if constexpr (ToLineEnd) lastLiteral &= ~(uint32_t{1} << (take * unit - 1));
    differs = Differs(in, k.pattern.data()) & lastLiteral;
    const DigitGroup& last = k.groupOf[take];
    bad = _mm256_or_si256(bad, PackGroup<Group>(GatheredWindows(last, 0, in), last, out));
    in += take * unit;
  }
  if constexpr (ToLineEnd) --in;  // after the last value, where its comma would be
  return differs == 0 && _mm256_testz_si256(bad, bad) ? in : nullptr;
}

// The bytes of the four binary values whose 8 digits stand at in + at[0..4), stored at out
// (4 bytes); returns a vector that is zero only when every digit is 0 or 1. Each value's
// digits are one 8-byte load, put in the order of their bits by one shuffle.
VX_AVX2 inline __m256i FourBinaryValues(const uint8_t* in, const uint16_t* at, uint8_t* out) {
  const auto pair = [in](const uint16_t* at) {
    return _mm_castpd_si128(_mm_loadh_pd(
        _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + at[0]))),
        reinterpret_cast<const double*>(in + at[1])));
  };
  const __m256i digits = _mm256_inserti128_si256(_mm256_castsi128_si256(pair(at)), pair(at + 2), 1);
  // The last digit of each value first, so that its bits come out lowest first.
  const __m256i reversed =
      _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8,  //
                       7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
  const __m256i ordered = _mm256_shuffle_epi8(digits, reversed);
  const auto bits = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_slli_epi64(ordered, 7)));
  std::memcpy(out, &bits, 4);
  return NotBinaryDigits(digits);
}

// bad with the bytes of piece c (32 bytes) at in that differ from pattern where literal is set;
// with CheckDigits (hexadecimal or binary), also those that are no digit of Group where digits
// is set.
template <Kind Group, bool CheckDigits>
VX_AVX2 inline __m256i PieceDiffers(__m256i bad, const uint8_t* in, const uint8_t* pattern,
                                    const uint8_t* literal, const uint8_t* digits, size_t c) {
  const __m256i chars = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 32 * c));
  const __m256i same = _mm256_cmpeq_epi8(
      chars, _mm256_load_si256(reinterpret_cast<const __m256i*>(pattern + 32 * c)));
  bad = _mm256_or_si256(
      bad, _mm256_andnot_si256(
               same, _mm256_load_si256(reinterpret_cast<const __m256i*>(literal + 32 * c))));
  if constexpr (CheckDigits) {
    const __m256i notDigits =
        Group == Kind::Hex2 ? NotHexDigits(chars, HexRows(chars)) : NotBinaryDigits(chars);
    bad = _mm256_or_si256(
        bad, _mm256_and_si256(
                 notDigits, _mm256_load_si256(reinterpret_cast<const __m256i*>(digits + 32 * c))));
  }
  return bad;
}

// Each line's differences from the pattern and bad digits are gathered in one vector, tested
// once at the line's end. Windows is the kernel's windows per group. With Numbered, each line
// after its line number (from number on by step, below 10^8), and only while a line starts at
// or before last; the end of the last line matched goes to *end. With Check (hexadecimal and
// binary digits), the digits are checked where they stand and no bytes are made.
template <Kind Group, size_t Windows, bool Numbered, bool Check>
VX_AVX2 size_t ReadLinesOf(const LineRunKernel& k, const uint8_t* in, const uint8_t* last,
                           size_t lines, uint8_t* out, uint32_t number, uint32_t step,
                           const uint8_t** end) {
  const size_t lineBytes = k.lineBytes;
  const size_t perLine = k.perLine;
  const size_t pieces = (lineBytes + 31) / 32;
  const size_t groups = k.groups;
  const uint8_t* const pattern = k.pattern.data();
  const uint8_t* const literal = k.literalMask.data();
  const uint8_t* const digitMask = k.digitMask.data();
  PackedLineNumber numbers;
  if constexpr (Numbered) {
    lines = NumberedLinesTaken(lines, number, step);
    numbers = PackedLineNumber::From(number, step);
  }
  size_t line = 0;
  for (; line < lines && (!Numbered || in <= last); ++line) {
    size_t digits = 0;
    const uint64_t differs = Numbered ? numbers.Differs(in, &digits) : 0;
    const uint8_t* const at = in + digits;
    __m256i bad = _mm256_setzero_si256();
    // The pieces one after another, without a loop's counting.
    static_assert(LineRunKernel::kLongestLine == 8 * 32);
    switch (pieces) {
      case 8:
        bad = PieceDiffers<Group, Check>(bad, at, pattern, literal, digitMask, 7);
        [[fallthrough]];
      case 7:
        bad = PieceDiffers<Group, Check>(bad, at, pattern, literal, digitMask, 6);
        [[fallthrough]];
      case 6:
        bad = PieceDiffers<Group, Check>(bad, at, pattern, literal, digitMask, 5);
        [[fallthrough]];
      case 5:
        bad = PieceDiffers<Group, Check>(bad, at, pattern, literal, digitMask, 4);
        [[fallthrough]];
      case 4:
        bad = PieceDiffers<Group, Check>(bad, at, pattern, literal, digitMask, 3);
        [[fallthrough]];
      case 3:
        bad = PieceDiffers<Group, Check>(bad, at, pattern, literal, digitMask, 2);
        [[fallthrough]];
      case 2:
        bad = PieceDiffers<Group, Check>(bad, at, pattern, literal, digitMask, 1);
        [[fallthrough]];
      default:
        bad = PieceDiffers<Group, Check>(bad, at, pattern, literal, digitMask, 0);
    }
    if constexpr (Check) {
      // The digits checked with the pieces; no bytes made.
    } else if constexpr (Group == Kind::Binary8) {
      for (size_t first = 0; first < perLine; first += 4) {
        bad = _mm256_or_si256(bad, FourBinaryValues(at, k.binaryAt.data() + first, out + first));
      }
    } else {
      for (size_t g = 0; g < groups; ++g) {
        const DigitGroup& group = k.groupOf[g];
        __m256i chars = GatheredWindows(group, 0, at);
        for (size_t w = 1; w < Windows; ++w) {
          chars = _mm256_or_si256(chars, GatheredWindows(group, w, at));
        }
        bad = _mm256_or_si256(bad, PackGroup<Group>(chars, group, out));
      }
    }
    if (differs != 0 || !_mm256_testz_si256(bad, bad)) break;
    in = at + lineBytes;
    out += perLine;
    if constexpr (Numbered) numbers.Next();
  }
  *end = in;
  return line;
}

template <Kind Group, size_t Windows, bool Check = false>
VX_AVX2 size_t ReadLines(const LineRunKernel& k, const uint8_t* in, size_t lines, uint8_t* out) {
  const uint8_t* end = nullptr;
  return ReadLinesOf<Group, Windows, false, Check>(k, in, nullptr, lines, out, 0, 0, &end);
}

template <Kind Group, size_t Windows, bool Check = false>
VX_AVX2 size_t ReadNumberedLines(const LineRunKernel& k, const uint8_t* in, const uint8_t* last,
                                 size_t lines, uint8_t* out, uint32_t number, uint32_t step,
                                 const uint8_t** end) {
  return ReadLinesOf<Group, Windows, true, Check>(k, in, last, lines, out, number, step, end);
}

// Decimal values without zero fill, 32 bytes at a time: every byte is taken as a value's
// separator, its ones, tens and hundreds looked up by digit from the three bytes before it,
// and the values at the separators are packed together by a shuffle chosen by each 8 separator
// bits. The bits of digits, zeros and separators, with those of the 32 bytes before, check the
// text: only digits and separators, one to three digits before each separator, no leading zero.
struct DecimalPacking {
  std::array<uint64_t, 256> low{};   // per 8 separator bits: their places, first to last
  std::array<uint64_t, 256> high{};  // the same places in the upper 8 bytes of 16
};

constexpr DecimalPacking MakeDecimalPacking() {
  DecimalPacking packing;
  for (size_t bits = 0; bits < 256; ++bits) {
    size_t at = 0;
    for (size_t place = 0; place < 8; ++place) {
      if ((bits >> place & 1) == 0) continue;
      packing.low[bits] |= uint64_t{place} << (8 * at);
      packing.high[bits] |= uint64_t{place + 8} << (8 * at);
      ++at;
    }
  }
  return packing;
}

constexpr DecimalPacking kDecimalPacking = MakeDecimalPacking();

#define VX_AVX2_POPCNT __attribute__((target("avx2,popcnt")))

// The place of the set bit of bits with k set bits below it (there is one): the half and then
// the byte that holds it by counting, its place in the byte from the packing table.
VX_AVX2_POPCNT inline size_t SetBitPlace(uint32_t bits, size_t k) {
  size_t base = 0;
  for (const size_t width : {16, 8}) {
    const auto below =
        static_cast<size_t>(std::popcount(bits & static_cast<uint32_t>(LowBits(width))));
    if (k >= below) {
      k -= below;
      bits >>= width;
      base += width;
    }
  }
  return base + (kDecimalPacking.low[bits & 0xFF] >> (8 * k) & 0xFF);
}

// The tables by digit for both lanes of a shuffle: a digit d is read as the nibble 6 + d (see
// ReadDecimalRun), and its entry stands there in each 16 bytes.
struct DigitTables {
  alignas(32) std::array<uint8_t, 32> ones{};
  alignas(32) std::array<uint8_t, 32> tens{};
  alignas(32) std::array<uint8_t, 32> hundreds{};
  // The most that the tens and ones may add to the hundreds, flipped by 0x7F so that nothing
  // (no hundreds digit) reads as 127: 255 with no hundreds or one, 55 with two, none above.
  alignas(32) std::array<uint8_t, 32> most{};
};

constexpr DigitTables MakeDigitTables() {
  DigitTables tables;
  for (size_t lane = 0; lane < 32; lane += 16) {
    for (int d = 0; d < 10; ++d) {
      const size_t at = lane + static_cast<size_t>(6 + d);
      tables.ones[at] = static_cast<uint8_t>(d);
      tables.tens[at] = static_cast<uint8_t>(10 * d);
      tables.hundreds[at] = static_cast<uint8_t>((100 * d) & 0xFF);
      tables.most[at] = static_cast<uint8_t>(d < 2 ? 0 : d == 2 ? 55 ^ 0x7F : 0x80);
    }
  }
  return tables;
}

constexpr DigitTables kDigitTables = MakeDigitTables();

VX_AVX2 inline __m256i Load(const std::array<uint8_t, 32>& table) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(table.data()));
}

// The 16 bytes at pack's half of values, those at the separator bits kept, stored at out in
// order; out moves past them.
VX_AVX2_POPCNT inline void StorePacked(__m128i values, uint32_t separators, uint8_t*& out) {
  const uint32_t low = separators & 0xFF;
  const uint32_t high = separators >> 8 & 0xFF;
  const __m128i order =
      _mm_unpacklo_epi64(_mm_cvtsi64_si128(static_cast<int64_t>(kDecimalPacking.low[low])),
                         _mm_cvtsi64_si128(static_cast<int64_t>(kDecimalPacking.high[high])));
  const __m128i packed = _mm_shuffle_epi8(values, order);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), packed);
  out += std::popcount(low);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_unpackhi_epi64(packed, packed));
  out += std::popcount(high);
}

// The 32 bytes at in as DecimalValues reads them: digits to 118 + d (the nibble 6 + d, bit 7
// clear), any other byte to bit 7 set, which a shuffle reads as nothing; and the bits of the
// digits, the commas and the zeros.
struct DecimalBlock {
  __m256i digits;
  uint32_t digit, commas, zeros;
};

VX_AVX2 inline DecimalBlock ReadDecimalBlock(const uint8_t* in) {
  const __m256i data = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
  const __m256i zero = _mm256_set1_epi8('0');
  DecimalBlock block;
  block.digits = _mm256_adds_epu8(_mm256_sub_epi8(data, zero), _mm256_set1_epi8(118));
  block.digit = ~static_cast<uint32_t>(_mm256_movemask_epi8(block.digits));
  block.commas =
      static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(data, _mm256_set1_epi8(','))));
  block.zeros = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(data, zero)));
  return block;
}

// The values that end before each byte of digits (as ReadDecimalBlock makes them, the 32 bytes
// before in previous), as if a separator stood there; *over gets the bits of those above 255.
VX_AVX2 inline __m256i ValuesBefore(__m256i digits, __m256i previous, uint32_t* over) {
  const __m256i cross = _mm256_permute2x128_si256(previous, digits, 0x21);
  const __m256i digits1 = _mm256_alignr_epi8(digits, cross, 15);
  const __m256i digits2 = _mm256_alignr_epi8(digits, cross, 14);
  const __m256i digits3 =
      _mm256_or_si256(_mm256_alignr_epi8(digits, cross, 13),
                      _mm256_and_si256(digits2, _mm256_set1_epi8(static_cast<char>(0x80))));
  const __m256i below = _mm256_add_epi8(_mm256_shuffle_epi8(Load(kDigitTables.ones), digits1),
                                        _mm256_shuffle_epi8(Load(kDigitTables.tens), digits2));
  const __m256i most = _mm256_xor_si256(_mm256_shuffle_epi8(Load(kDigitTables.most), digits3),
                                        _mm256_set1_epi8(0x7F));
  *over = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(below, most)));
  return _mm256_add_epi8(below, _mm256_shuffle_epi8(Load(kDigitTables.hundreds), digits3));
}

// The bits of separators that do not end a value of one to three digits without a leading
// zero, and of digits that make a fourth, from the bits of the digits and zeros; the top bits
// of previousDigits and previousZeros are those of the bytes just before.
template <typename Bits>
inline Bits BadEnds(Bits separators, Bits digit, Bits zeros, Bits previousDigits,
                    Bits previousZeros) {
  constexpr int kTop = std::numeric_limits<Bits>::digits - 1;
  const Bits digit1 = digit << 1 | previousDigits >> kTop;
  const Bits digit2 = digit << 2 | previousDigits >> (kTop - 1);
  const Bits digit3 = digit << 3 | previousDigits >> (kTop - 2);
  const Bits zero1 = zeros << 1 | previousZeros >> kTop;
  return (separators & ~digit1) | (digit & digit1 & digit2 & digit3) | (digit & zero1 & ~digit2);
}

// Count values at in, decimal without zero fill, into out, which moves past them. With
// ToLineEnd, the last separator is the first line end byte (CR or LF) after the values, whose
// place is returned; otherwise the place after the count-th comma. Null where the text differs.
template <bool ToLineEnd, bool Store = true>
VX_AVX2_POPCNT inline const uint8_t* DecimalValues(const uint8_t* in, size_t count, uint8_t*& out) {
  __m256i previous = _mm256_set1_epi8(-1);
  uint32_t previousDigits = 0;
  uint32_t previousZeros = 0;
  size_t left = count;
  for (;; in += 32) {
    const DecimalBlock block = ReadDecimalBlock(in);
    const uint32_t digit = block.digit;
    const uint32_t commas = block.commas;
    uint32_t separators = commas;
    uint32_t span = ~uint32_t{0};
    size_t lastEnd = 31;
    bool last = false;
    auto found = static_cast<size_t>(std::popcount(commas));
    if constexpr (ToLineEnd) {
      // The first byte that is neither digit nor comma ends the values, which must be the rest
      // of them, and must be a line end.
      const uint32_t others = ~(digit | commas);
      last = others != 0;
      if (last) {
        lastEnd = static_cast<size_t>(std::countr_zero(others));
        span = static_cast<uint32_t>(LowBits(lastEnd + 1));
        separators = (commas & span) | uint32_t{1} << lastEnd;
        found = static_cast<size_t>(std::popcount(separators));
        if (found != left || (in[lastEnd] != '\n' && in[lastEnd] != '\r')) return nullptr;
      } else if (found >= left) {
        return nullptr;  // the last value ends with a comma
      }
    } else {
      last = found >= left;
      if (last) {
        lastEnd = SetBitPlace(separators, left - 1);
        span = static_cast<uint32_t>(LowBits(lastEnd + 1));
        separators &= span;
      }
    }
    // (With ToLineEnd, every byte before the end is a digit or a separator by then.)
    uint32_t bad = BadEnds(separators, digit, block.zeros, previousDigits, previousZeros);
    if constexpr (!ToLineEnd) bad |= ~(digit | separators);
    uint32_t over = 0;
    const __m256i values = ValuesBefore(block.digits, previous, &over);
    bad |= over & separators;
    if ((bad & span) != 0) return nullptr;
    if constexpr (Store) {
      StorePacked(_mm256_castsi256_si128(values), separators, out);
      StorePacked(_mm256_extracti128_si256(values, 1), separators >> 16, out);
    }
    if (last) return in + lastEnd + (ToLineEnd ? 0 : 1);
    left -= found;
    previous = block.digits;
    previousDigits = digit;
    previousZeros = block.zeros;
  }
}

// A line's count values at in (at most 16, so that they and the line end lie within 64 bytes),
// as DecimalValues<true> reads them, its 64 bytes' bits checked at once.
template <bool ArrayMode, bool Store>
VX_AVX2_POPCNT inline const uint8_t* ShortDecimalLine(const uint8_t* in, size_t count,
                                                      uint8_t*& out) {
  const DecimalBlock first = ReadDecimalBlock(in);
  const DecimalBlock second = ReadDecimalBlock(in + 32);
  const auto join = [](uint32_t low, uint32_t high) { return uint64_t{high} << 32 | low; };
  const uint64_t digit = join(first.digit, second.digit);
  const uint64_t commas = join(first.commas, second.commas);
  const uint64_t others = ~(digit | commas);
  // With ArrayMode, 16 values of three digits and their commas fill the 64 bytes.
  if (others == 0 && !ArrayMode) return nullptr;
  const auto lastEnd = static_cast<size_t>(std::countr_zero(others));  // 64 for none
  uint64_t span = LowBits(lastEnd + 1);
  uint64_t separators = (commas & span) | uint64_t{1} << (lastEnd % 64);
  if constexpr (ArrayMode) {
    // Every value ends with a comma, the last just before the line end.
    span = LowBits(lastEnd);
    separators = commas & span;
    if (lastEnd == 0 || (commas >> (lastEnd - 1) & 1) == 0) return nullptr;
  }
  if (static_cast<size_t>(std::popcount(separators)) != count ||
      (in[lastEnd] != '\n' && in[lastEnd] != '\r')) {
    return nullptr;
  }
  uint32_t overFirst = 0;
  uint32_t overSecond = 0;
  const __m256i valuesFirst = ValuesBefore(first.digits, _mm256_set1_epi8(-1), &overFirst);
  const __m256i valuesSecond = ValuesBefore(second.digits, first.digits, &overSecond);
  const uint64_t bad = BadEnds<uint64_t>(separators, digit, join(first.zeros, second.zeros), 0, 0) |
                       (join(overFirst, overSecond) & separators);
  if ((bad & span) != 0) return nullptr;
  if constexpr (Store) {
    StorePacked(_mm256_castsi256_si128(valuesFirst), static_cast<uint32_t>(separators), out);
    StorePacked(_mm256_extracti128_si256(valuesFirst, 1), static_cast<uint32_t>(separators >> 16),
                out);
    StorePacked(_mm256_castsi256_si128(valuesSecond), static_cast<uint32_t>(separators >> 32), out);
    StorePacked(_mm256_extracti128_si256(valuesSecond, 1), static_cast<uint32_t>(separators >> 48),
                out);
  }
  return in + lastEnd;
}

template <bool ToLineEnd>
VX_AVX2_POPCNT const uint8_t* ReadDecimalRun(const ValueRunKernel&, const uint8_t* in, size_t count,
                                             uint8_t* out) {
  return count == 0 ? in : DecimalValues<ToLineEnd>(in, count, out);
}

// Each line: its prefix in one compare, its values to the line end, and the line end. Short:
// at most 16 values a line, read by ShortDecimalLine; ArrayMode (only with Short): a comma
// after the last; Store: the bytes made (else only checked).
template <bool Short, bool ArrayMode, bool Store>
VX_AVX2_POPCNT size_t ReadDecimalLines(const DecimalLineKernel& k, const uint8_t* in,
                                       const uint8_t* last, size_t lines, uint8_t* out,
                                       const uint8_t** end) {
  const __m256i head = _mm256_load_si256(reinterpret_cast<const __m256i*>(k.head.data()));
  const __m256i places =
      _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                       22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
  const size_t headBytes = k.headBytes;
  const __m256i headMask =
      _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(headBytes)), places);
  const size_t perLine = k.perLine;
  const bool crLf = k.crLf;
  size_t line = 0;
  for (; line < lines && in <= last; ++line) {
    const __m256i same =
        _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in)), head);
    if (!_mm256_testc_si256(same, headMask)) break;
    const uint8_t* values = Short ? ShortDecimalLine<ArrayMode, Store>(in + headBytes, perLine, out)
                                  : DecimalValues<true, Store>(in + headBytes, perLine, out);
    if (values == nullptr) break;
    if (crLf ? values[0] != '\r' || values[1] != '\n' : values[0] != '\n') break;
    in = values + (crLf ? 2 : 1);
  }
  *end = in;
  return line;
}

}  // namespace

DecimalLineKernel::Reader Avx2DecimalLineReader(size_t perLine, bool arrayMode, bool store) {
  if (perLine > 16) {
    if (arrayMode) return nullptr;
    return store ? &ReadDecimalLines<false, false, true> : &ReadDecimalLines<false, false, false>;
  }
  if (arrayMode) {
    return store ? &ReadDecimalLines<true, true, true> : &ReadDecimalLines<true, true, false>;
  }
  return store ? &ReadDecimalLines<true, false, true> : &ReadDecimalLines<true, false, false>;
}

ValueRunKernel::Reader Avx2DecimalRunReader(bool toLineEnd) {
  return toLineEnd ? &ReadDecimalRun<true> : &ReadDecimalRun<false>;
}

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

// The reader of group for Windows, plain or Numbered.
template <size_t Windows, bool Numbered>
auto Avx2LineReaderOf(Kind group) {
  using Reader = std::conditional_t<Numbered, LineRunKernel::NumberedReader, LineRunKernel::Reader>;
  const auto of = [](auto kind) -> Reader {
    if constexpr (Numbered) {
      return &ReadNumberedLines<decltype(kind)::value, Windows>;
    } else {
      return &ReadLines<decltype(kind)::value, Windows>;
    }
  };
  switch (group) {
    case Kind::Hex2:
      return of(std::integral_constant<Kind, Kind::Hex2>{});
    case Kind::Binary8:
      return of(std::integral_constant<Kind, Kind::Binary8>{});
    case Kind::Decimal3:
      return of(std::integral_constant<Kind, Kind::Decimal3>{});
    default:
      return Reader{};
  }
}

template <bool Numbered>
auto Avx2LineReaderFor(Kind group, size_t windows) {
  static_assert(DigitGroup::kMostWindows == 4);
  switch (windows) {
    case 1:
      return Avx2LineReaderOf<1, Numbered>(group);
    case 2:
      return Avx2LineReaderOf<2, Numbered>(group);
    case 3:
      return Avx2LineReaderOf<3, Numbered>(group);
    case 4:
      return Avx2LineReaderOf<4, Numbered>(group);
    default:
      return decltype(Avx2LineReaderOf<1, Numbered>(group)){};
  }
}

LineRunKernel::Reader Avx2LineChecker(Kind group) {
  if (group != Kind::Hex2 && group != Kind::Binary8) return nullptr;
  return group == Kind::Hex2 ? &ReadLines<Kind::Hex2, 1, true> : &ReadLines<Kind::Binary8, 1, true>;
}

LineRunKernel::NumberedReader Avx2NumberedLineChecker(Kind group) {
  if (group != Kind::Hex2 && group != Kind::Binary8) return nullptr;
  return group == Kind::Hex2 ? &ReadNumberedLines<Kind::Hex2, 1, true>
                             : &ReadNumberedLines<Kind::Binary8, 1, true>;
}

LineRunKernel::Reader Avx2LineReader(Kind group, size_t windows) {
  return Avx2LineReaderFor<false>(group, windows);
}

LineRunKernel::NumberedReader Avx2NumberedLineReader(Kind group, size_t windows) {
  return Avx2LineReaderFor<true>(group, windows);
}

}  // namespace vx
#endif
