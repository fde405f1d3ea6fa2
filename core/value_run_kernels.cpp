#include "core/value_run_kernels.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if VX_X86_KERNELS
// GCC 12's AVX-512 intrinsics start some results from a deliberately undefined register, which
// its own uninitialised-use warnings report at every inlined use (the second warning is GCC's
// alone: clang would warn about an unknown option).
#pragma GCC diagnostic ignored "-Wuninitialized"
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#endif

namespace vx {
namespace {

using Kind = ValuePiece::Kind;

// The digits gathered for one value, from where its group begins: in the order their bytes are
// made from (binary lowest bit first, decimal in four-byte lanes with a spare).
size_t GatheredPerValue(Kind group) {
  return group == Kind::Hex2 ? 2 : group == Kind::Binary8 ? 8 : 4;
}

size_t GatherSource(Kind group, size_t digit) {
  switch (group) {
    case Kind::Binary8:
      return 7 - digit;
    case Kind::Decimal3:
      return std::min<size_t>(digit, 2);  // the spare weighs nothing
    default:
      return digit;
  }
}

#if VX_X86_KERNELS

#define VX_AVX512 \
  __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,popcnt,bmi2")))

// The bytes of the values whose digits chars holds (as gather lays them out), stored at out;
// true when every wanted byte of chars is a digit of the group and every value in range.
template <Kind Group>
VX_AVX512 bool PackDigits(__m512i chars, uint64_t wanted, uint8_t* out, size_t values) {
  const __m512i digits = _mm512_sub_epi8(chars, _mm512_set1_epi8('0'));
  uint64_t bad = 0;
  if constexpr (Group == Kind::Hex2) {
    const __mmask64 decimal = _mm512_cmplt_epu8_mask(digits, _mm512_set1_epi8(10));
    const __m512i letters =
        _mm512_sub_epi8(_mm512_or_si512(chars, _mm512_set1_epi8(0x20)), _mm512_set1_epi8('a'));
    const __mmask64 letter = _mm512_cmplt_epu8_mask(letters, _mm512_set1_epi8(6));
    bad = wanted & ~(decimal | letter);
    const __m512i nibbles =
        _mm512_mask_blend_epi8(decimal, _mm512_add_epi8(letters, _mm512_set1_epi8(10)), digits);
    const __m512i pairs = _mm512_maddubs_epi16(nibbles, _mm512_set1_epi16(0x0110));
    _mm256_mask_storeu_epi8(out, static_cast<__mmask32>(LowBits(values)),
                            _mm512_cvtepi16_epi8(pairs));
  } else if constexpr (Group == Kind::Binary8) {
    bad = wanted & ~_mm512_cmplt_epu8_mask(digits, _mm512_set1_epi8(2));
    const uint64_t bits = _mm512_test_epi8_mask(digits, _mm512_set1_epi8(1));
    _mm_mask_storeu_epi8(out, static_cast<__mmask16>(LowBits(values)),
                         _mm_cvtsi64_si128(static_cast<long long>(bits)));
  } else {
    bad = wanted & ~_mm512_cmplt_epu8_mask(digits, _mm512_set1_epi8(10));
    const __m512i tens = _mm512_maddubs_epi16(digits, _mm512_set1_epi32(0x00010A64));
    const __m512i bytes = _mm512_madd_epi16(tens, _mm512_set1_epi16(1));
    bad |= _mm512_cmpgt_epi32_mask(bytes, _mm512_set1_epi32(255)) & LowBits(values);
    _mm_mask_storeu_epi8(out, static_cast<__mmask16>(LowBits(values)), _mm512_cvtepi32_epi8(bytes));
  }
  return bad == 0;
}

// With ToLineEnd, the last value goes without its comma, and the place after it is returned.
template <Kind Group, bool ToLineEnd>
VX_AVX512 const uint8_t* ReadRun(const ValueRunKernel& k, const uint8_t* in, size_t count,
                                 uint8_t* out) {
  const __m512i pattern = _mm512_load_si512(k.pattern.data());
  const __m512i gather = _mm512_load_si512(k.gather.data());
  const uint64_t literalBits = k.literalBits;
  const uint64_t digitBits = k.digitBits;
  const size_t unit = k.unit;
  const size_t perChunk = k.perChunk;
  uint64_t bad = 0;
  for (size_t done = 0; done < count;) {
    const size_t take = std::min(perChunk, count - done);
    const bool whole = take == perChunk;
    const __m512i data = _mm512_loadu_si512(in);
    uint64_t literal = whole ? literalBits : literalBits & LowBits(take * unit);
    if (ToLineEnd && done + take == count) literal &= ~(uint64_t{1} << (take * unit - 1));
    bad |= _mm512_mask_cmpneq_epi8_mask(literal, data, pattern);
    const uint64_t wanted = whole ? digitBits : digitBits & LowBits(take * GatheredPerValue(Group));
    if (!PackDigits<Group>(_mm512_permutexvar_epi8(gather, data), wanted, out, take)) bad = 1;
    in += take * unit;
    out += take;
    done += take;
  }
  if constexpr (ToLineEnd) --in;  // after the last value, where its comma would be
  return bad == 0 ? in : nullptr;
}

// Decimal values without zero fill, up to 32 per 64 bytes: the separators' places, gathered
// with one compress, give each value's end and length, and its digits are gathered back from
// there. The separators are commas, and with ToLineEnd the last one a line end's first byte
// (CR or LF), whose place is returned.
template <bool ToLineEnd>
VX_AVX512 const uint8_t* ReadDecimalRun(const ValueRunKernel& k, const uint8_t* in, size_t count,
                                        uint8_t* out) {
  const __m512i places = _mm512_load_si512(k.pattern.data());  // 0 to 63
  const __m512i before = _mm512_load_si512(k.gather.data());   // each lane's predecessor
  const __m512i zero = _mm512_set1_epi8('0');
  const __m512i one = _mm512_set1_epi8(1);
  const __m512i none = _mm512_set1_epi8(-1);
  uint64_t bad = 0;
  for (size_t done = 0; done < count;) {
    const __m512i data = _mm512_loadu_si512(in);
    const __m512i digits = _mm512_sub_epi8(data, zero);
    const uint64_t digit = _mm512_cmplt_epu8_mask(digits, _mm512_set1_epi8(10));
    const uint64_t commas = _mm512_cmpeq_epi8_mask(data, _mm512_set1_epi8(','));
    uint64_t separators = commas;
    if constexpr (ToLineEnd) {
      separators |= _mm512_cmpeq_epi8_mask(data, _mm512_set1_epi8('\n')) |
                    _mm512_cmpeq_epi8_mask(data, _mm512_set1_epi8('\r'));
    }
    const auto found = static_cast<size_t>(_mm_popcnt_u64(separators));
    if (found == 0) return nullptr;  // no value ends within 64 bytes
    const size_t take = std::min<size_t>({found, count - done, 32});
    const uint64_t lanes = LowBits(take);
    const __m512i ends = _mm512_maskz_compress_epi8(separators, places);
    const __m512i starts = _mm512_mask_permutexvar_epi8(none, ~uint64_t{1}, before, ends);
    const __m512i lengths = _mm512_sub_epi8(_mm512_sub_epi8(ends, starts), one);
    // The take-th separator's place, from the mask: the next run's start does not wait for the
    // vector of ends.
    const auto lastEnd =
        static_cast<size_t>(std::countr_zero(_pdep_u64(uint64_t{1} << (take - 1), separators)));
    // Between the separators only digits, one to three of them; commas but the line end.
    bad |= LowBits(lastEnd + 1) & ~(digit | separators);
    if constexpr (ToLineEnd) {
      const bool last = done + take == count;
      bad |= separators & LowBits(last ? lastEnd : lastEnd + 1) & ~commas;
      if (last) bad |= commas >> lastEnd & 1;
    }
    bad |= lanes & ~_mm512_cmplt_epu8_mask(_mm512_sub_epi8(lengths, one), _mm512_set1_epi8(3));
    const uint64_t two = _mm512_cmpge_epu8_mask(lengths, _mm512_set1_epi8(2));
    const uint64_t three = _mm512_cmpge_epu8_mask(lengths, _mm512_set1_epi8(3));
    const __m512i ones = _mm512_permutexvar_epi8(_mm512_sub_epi8(ends, one), digits);
    const __m512i tens =
        _mm512_maskz_permutexvar_epi8(two, _mm512_sub_epi8(ends, _mm512_set1_epi8(2)), digits);
    const __m512i hundreds =
        _mm512_maskz_permutexvar_epi8(three, _mm512_sub_epi8(ends, _mm512_set1_epi8(3)), digits);
    // No leading zero.
    const __m512i lead = _mm512_mask_blend_epi8(three, tens, hundreds);
    bad |= lanes & two & _mm512_cmpeq_epi8_mask(lead, _mm512_setzero_si512());
    const __m512i values = _mm512_add_epi16(
        _mm512_add_epi16(_mm512_mullo_epi16(_mm512_cvtepu8_epi16(_mm512_castsi512_si256(hundreds)),
                                            _mm512_set1_epi16(100)),
                         _mm512_mullo_epi16(_mm512_cvtepu8_epi16(_mm512_castsi512_si256(tens)),
                                            _mm512_set1_epi16(10))),
        _mm512_cvtepu8_epi16(_mm512_castsi512_si256(ones)));
    bad |= lanes & _mm512_cmpgt_epu16_mask(values, _mm512_set1_epi16(255));
    _mm256_mask_storeu_epi8(out, static_cast<__mmask32>(lanes), _mm512_cvtepi16_epi8(values));
    in += lastEnd + 1;
    out += take;
    done += take;
  }
  if constexpr (ToLineEnd) --in;  // at the line end, not past it
  return bad == 0 ? in : nullptr;
}

// Lines of fixed-width values, each as the options write it; with Numbered, each after its line
// number (as WriteLineNumber writes it, from number on by step, below 10^8), which the line's
// length varies with, and only while a line starts at or before last.
template <Kind Group, bool Numbered>
VX_AVX512 size_t ReadLinesOf(const LineRunKernel& k, const uint8_t* in, const uint8_t* last,
                             size_t lines, uint8_t* out, uint32_t number, uint32_t step,
                             const uint8_t** end) {
  __m512i pattern[4];
  uint64_t literal[4];
  for (size_t c = 0; c < 4; ++c) {
    pattern[c] = _mm512_load_si512(k.pattern.data() + 64 * c);
    literal[c] = k.literalBits[c];
  }
  const __m512i gatherFirst = _mm512_load_si512(k.gather[0].data());
  const __m512i gatherSecond = _mm512_load_si512(k.gather[1].data());
  const uint64_t digitsFirst = k.digitBits[0];
  const uint64_t digitsSecond = k.digitBits[1];
  const size_t firstAt = k.windowAt[0];
  const size_t secondAt = k.windowAt[1];
  const size_t lineBytes = k.lineBytes;
  const size_t perLine = k.perLine;
  const size_t chunks = k.chunks;
  const bool twoHalves = perLine > k.perHalf;
  const size_t firstValues = twoHalves ? k.perHalf : perLine;
  uint64_t packed = 0;
  uint64_t packedStep = 0;
  if constexpr (Numbered) {
    lines = NumberedLinesTaken(lines, number, step);
    packed = PackedDecimal(number);
    packedStep = PackedDecimal(step);
  }
  size_t line = 0;
  for (; line < lines; ++line) {
    const uint8_t* at = in;
    uint64_t differs = 0;
    if constexpr (Numbered) {
      if (in > last) break;
      // The number's digits, the first in the lowest byte.
      const size_t digits = std::max<size_t>(1, (std::bit_width(packed) + 3) / 4);
      const uint64_t text =
          __builtin_bswap64(_pdep_u64(packed, 0x0F0F0F0F0F0F0F0FULL) | 0x3030303030303030ULL) >>
          (64 - 8 * digits);
      uint64_t word;
      std::memcpy(&word, in, 8);
      differs = (word ^ text) & LowBits(8 * digits);
      at += digits;
    }
    for (size_t c = 0; c < chunks; ++c) {
      differs |=
          _mm512_mask_cmpneq_epi8_mask(literal[c], _mm512_loadu_si512(at + 64 * c), pattern[c]);
    }
    if (differs != 0) break;
    bool ok =
        PackDigits<Group>(_mm512_permutex2var_epi8(_mm512_loadu_si512(at + firstAt), gatherFirst,
                                                   _mm512_loadu_si512(at + firstAt + 64)),
                          digitsFirst, out, firstValues);
    if (twoHalves) {
      ok &= PackDigits<Group>(
          _mm512_permutex2var_epi8(_mm512_loadu_si512(at + secondAt), gatherSecond,
                                   _mm512_loadu_si512(at + secondAt + 64)),
          digitsSecond, out + firstValues, perLine - firstValues);
    }
    if (!ok) break;
    in = at + lineBytes;
    out += perLine;
    if constexpr (Numbered) packed = AddPackedDecimal(packed, packedStep);
  }
  *end = in;
  return line;
}

template <Kind Group>
VX_AVX512 size_t ReadLines(const LineRunKernel& k, const uint8_t* in, size_t lines, uint8_t* out) {
  const uint8_t* end = nullptr;
  return ReadLinesOf<Group, false>(k, in, nullptr, lines, out, 0, 0, &end);
}

template <Kind Group>
VX_AVX512 size_t ReadNumberedLines(const LineRunKernel& k, const uint8_t* in, const uint8_t* last,
                                   size_t lines, uint8_t* out, uint32_t number, uint32_t step,
                                   const uint8_t** end) {
  return ReadLinesOf<Group, true>(k, in, last, lines, out, number, step, end);
}

// The places of DecimalChunk: byte j of places is j, of spread j / 4 (the value whose lane
// holds byte j), and of back 3 - j % 4 (how far before the value's end the byte comes from).
struct DecimalChunkPlaces {
  alignas(64) std::array<uint8_t, 64> places{}, spread{}, back{};
};

constexpr DecimalChunkPlaces kDecimalChunkPlaces = [] {
  DecimalChunkPlaces p;
  for (size_t j = 0; j < 64; ++j) {
    p.places[j] = static_cast<uint8_t>(j);
    p.spread[j] = static_cast<uint8_t>(j / 4);
    p.back[j] = static_cast<uint8_t>(3 - j % 4);
  }
  return p;
}();

// The first count (at most 16) bytes of bytes at out: 16 stored whole, fewer under a mask.
[[gnu::always_inline]] VX_AVX512 inline void StoreBytes(uint8_t* out, __m128i bytes, size_t count) {
  if (count == 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
  } else {
    _mm_mask_storeu_epi8(out, static_cast<__mmask16>(LowBits(count)), bytes);
  }
}

// count (1 to 16) decimal values without zero fill at the start of data (whose digits, less '0',
// are digits), the last ended by the byte at end (below 64), the others by the commas before
// it; their bytes go to out. The shape is checked on the bit masks of the bytes (digit, comma,
// '0'), the values' digits gathered into four-byte lanes from their separators' places, those
// before the value left out. Returns nonzero when they are not what the conversion writes.
template <bool Bytes>
[[gnu::always_inline]] VX_AVX512 inline uint64_t DecimalChunk(__m512i places, __m512i spread,
                                                              __m512i back, __m512i digits,
                                                              uint64_t commas, uint64_t digitBits,
                                                              uint64_t zeroBits, size_t end,
                                                              size_t count, uint8_t* out) {
  const uint64_t before = LowBits(end);
  commas &= before;
  const uint64_t separators = commas | uint64_t{1} << end;
  const uint64_t starts = (separators << 1 | 1) & LowBits(end + 1);
  uint64_t bad = before & ~(digitBits | commas);
  bad |= static_cast<uint64_t>(_mm_popcnt_u64(commas)) ^ (count - 1);
  bad |= starts & separators;                 // an empty value
  bad |= zeroBits & starts & digitBits >> 1;  // a leading zero
  if constexpr (!Bytes) {
    // Only whether the values are at most 255: a value of three digits whose text is above
    // "255".
    const uint64_t valueDigits = digitBits & before;
    const uint64_t threeDigits = starts & valueDigits & valueDigits >> 1 & valueDigits >> 2;
    bad |= threeDigits & valueDigits >> 3;  // a value of four digits
    const uint64_t above2 = _mm512_cmpgt_epu8_mask(digits, _mm512_set1_epi8(2));
    const uint64_t two = _mm512_cmpeq_epi8_mask(digits, _mm512_set1_epi8(2));
    const uint64_t above5 = _mm512_cmpgt_epu8_mask(digits, _mm512_set1_epi8(5));
    const uint64_t five = _mm512_cmpeq_epi8_mask(digits, _mm512_set1_epi8(5));
    bad |= threeDigits & (above2 | (two & (above5 >> 1 | (five >> 1 & above5 >> 2))));
    static_cast<void>(places), static_cast<void>(spread), static_cast<void>(back);
    static_cast<void>(out);
    return bad;
  }
  const __m512i ends = _mm512_maskz_compress_epi8(separators, places);
  // Each value's three bytes before its separator and the separator, in its four-byte lane.
  const __m512i from = _mm512_sub_epi8(_mm512_permutexvar_epi8(spread, ends), back);
  // A lane's byte is the value's when it and the bytes after it up to the separator are digits:
  // each digit before the end is flagged with how many digits follow it (0x40 itself, 0x10 one
  // more, 0x20 two more), and each lane's byte tests the flag of its place. Places below 0 read
  // places 62 and 63, where no digit has two or one more before the end.
  const uint64_t valueDigits = digitBits & before;
  const uint64_t twoDigits = valueDigits & valueDigits >> 1;
  const uint64_t threeDigits = twoDigits & valueDigits >> 2;
  bad |= threeDigits & valueDigits >> 3;  // a value of four digits
  __m512i flags = _mm512_maskz_mov_epi8(valueDigits, _mm512_set1_epi8(0x40));
  flags = _mm512_mask_mov_epi8(flags, twoDigits, _mm512_set1_epi8(0x50));
  flags = _mm512_mask_mov_epi8(flags, threeDigits, _mm512_set1_epi8(0x70));
  const uint64_t own =
      _mm512_test_epi8_mask(_mm512_permutexvar_epi8(from, flags), _mm512_set1_epi32(0x00401020)) &
      LowBits(4 * count);
  const __m512i values =
      _mm512_madd_epi16(_mm512_maddubs_epi16(_mm512_maskz_permutexvar_epi8(own, from, digits),
                                             _mm512_set1_epi32(0x00010A64)),
                        _mm512_set1_epi16(1));
  const uint64_t lanes = LowBits(count);
  bad |= lanes & _mm512_cmpgt_epu32_mask(values, _mm512_set1_epi32(255));
  StoreBytes(out, _mm512_cvtepi32_epi8(values), count);
  return bad;
}

// Whole lines of decimal values without zero fill, as DecimalLineKernel says: a line's values
// 16 at a time, each 16 but the last ended by their 16th comma, the last by the line end; their
// bytes made where Bytes.
template <bool ArrayMode, bool CrLf, bool Bytes>
VX_AVX512 size_t ReadDecimalLines(const DecimalLineKernel& k, const uint8_t* in,
                                  const uint8_t* last, size_t lines, uint8_t* out,
                                  const uint8_t** end) {
  const __m512i places = _mm512_load_si512(kDecimalChunkPlaces.places.data());
  const __m512i spread = _mm512_load_si512(kDecimalChunkPlaces.spread.data());
  const __m512i back = _mm512_load_si512(kDecimalChunkPlaces.back.data());
  const __m512i head = _mm512_load_si512(k.head.data());
  const uint64_t headBits = LowBits(k.headBytes);
  const size_t headBytes = k.headBytes;
  const size_t perLine = k.perLine;
  const __m512i comma = _mm512_set1_epi8(',');
  const __m512i zero = _mm512_set1_epi8('0');
  const __m512i ten = _mm512_set1_epi8(10);
  const __m512i lineEnd = _mm512_set1_epi8(CrLf ? '\r' : '\n');
  size_t line = 0;
  for (; line < lines && in <= last; ++line) {
    uint64_t bad = _mm512_mask_cmpneq_epi8_mask(headBits, _mm512_loadu_si512(in), head);
    const uint8_t* at = in + headBytes;
    uint8_t* to = out + line * perLine;
    size_t left = perLine;
    for (; left > 16; left -= 16) {
      const __m512i data = _mm512_loadu_si512(at);
      const __m512i digits = _mm512_sub_epi8(data, zero);
      const uint64_t commas = _mm512_cmpeq_epi8_mask(data, comma);
      const uint64_t sixteenth = _pdep_u64(uint64_t{1} << 15, commas);
      if (sixteenth == 0) break;
      const auto place = static_cast<size_t>(std::countr_zero(sixteenth));
      bad |= DecimalChunk<Bytes>(places, spread, back, digits, commas,
                                 _mm512_cmplt_epu8_mask(digits, ten),
                                 _mm512_cmpeq_epi8_mask(data, zero), place, 16, to);
      at += place + 1;
      to += 16;
    }
    if (left > 16) break;
    const __m512i data = _mm512_loadu_si512(at);
    const uint64_t ends = _mm512_cmpeq_epi8_mask(data, lineEnd);
    size_t lineEndAt = 64;
    if (ends != 0) {
      lineEndAt = static_cast<size_t>(std::countr_zero(ends));
    } else if (!ArrayMode || at[64] != (CrLf ? '\r' : '\n')) {
      // Sixteen values of three digits with their commas fill the 64 bytes; the line end may
      // stand just after them.
      break;
    }
    if (ArrayMode && lineEndAt == 0) break;
    const size_t valuesEnd = lineEndAt - ArrayMode;
    const uint64_t commas = _mm512_cmpeq_epi8_mask(data, comma);
    if constexpr (ArrayMode) bad |= ~commas >> valuesEnd & 1;
    if constexpr (CrLf) bad |= at[lineEndAt + 1] != '\n';
    const __m512i digits = _mm512_sub_epi8(data, zero);
    bad |= DecimalChunk<Bytes>(places, spread, back, digits, commas,
                               _mm512_cmplt_epu8_mask(digits, ten),
                               _mm512_cmpeq_epi8_mask(data, zero), valuesEnd, left, to);
    if (bad != 0) break;
    in = at + lineEndAt + (CrLf ? 2 : 1);
  }
  *end = in;
  return line;
}

#endif

#if VX_X86_KERNELS

// Values of group per AVX2 window: as many as its 16 bytes hold, and as the packing takes.
size_t PerWindow(const ValueReader::Compact& compact) {
  const size_t fit = (16 - ValueReader::GroupLength(compact.group)) / compact.unit + 1;
  const size_t packed = compact.group == Kind::Hex2 ? 8 : compact.group == Kind::Binary8 ? 2 : 4;
  return std::min(fit, packed);
}

// Values per lane of a digit group: as many as the packing takes and its windows hold.
size_t PerLane(const ValueReader::Compact& compact) {
  return std::min(16 / GatheredPerValue(compact.group),
                  PerWindow(compact) * DigitGroup::kMostWindows);
}

// Puts values [first, first + count) into the group's lane, from base bytes on, perWindow
// values to a window; windows without values read from the lane's first value and gather
// nothing.
void PlaceLane(DigitGroup& group, size_t lane, const ValueReader::Compact& compact, size_t base,
               size_t first, size_t count, size_t windows) {
  const Kind kind = compact.group;
  const size_t gathered = GatheredPerValue(kind);
  const size_t perWindow = PerWindow(compact);
  group.to[lane] = static_cast<uint16_t>(first);
  for (size_t w = 0; w < windows; ++w) {
    const size_t firstInWindow = std::min(w * perWindow, count);
    group.from[w][lane] =
        static_cast<uint16_t>(base + (first + firstInWindow) * compact.unit + compact.groupAt);
    std::fill_n(group.shuffle[w].begin() + 16 * lane, 16, uint8_t{0x80});
    for (size_t value = firstInWindow; value < std::min(count, firstInWindow + perWindow);
         ++value) {
      for (size_t digit = 0; digit < gathered; ++digit) {
        const size_t j = 16 * lane + value * gathered + digit;
        group.shuffle[w][j] = static_cast<uint8_t>((value - firstInWindow) * compact.unit +
                                                   GatherSource(kind, digit));
        if (kind != Kind::Decimal3 || digit < 3) group.wanted[j] = 0xFF;
      }
      if (kind == Kind::Decimal3) {
        std::fill_n(group.inRange.begin() + 16 * lane + 4 * value, 4, uint8_t{0xFF});
      }
    }
  }
}

// The group of values [first, first + count) from base bytes on, perLane to a lane (the first
// lane filled first) and windows window pairs.
DigitGroup GroupOf(const ValueReader::Compact& compact, size_t base, size_t first, size_t count,
                   size_t perLane, size_t windows) {
  DigitGroup group;
  const size_t inFirst = std::min(count, perLane);
  PlaceLane(group, 0, compact, base, first, inFirst, windows);
  if (count > inFirst) {
    PlaceLane(group, 1, compact, base, first + inFirst, count - inFirst, windows);
    return group;
  }
  // A lane without values repeats the first, storing the same bytes at the same place.
  group.to[1] = group.to[0];
  for (size_t w = 0; w < windows; ++w) {
    group.from[w][1] = group.from[w][0];
    std::copy_n(group.shuffle[w].begin(), 16, group.shuffle[w].begin() + 16);
  }
  return group;
}

// The line's values from base bytes on, by groups of two lanes; false where they take more
// groups than the kernel holds.
bool PlanDigitGroups(const ValueReader::Compact& compact, size_t base, LineRunKernel& kernel) {
  const size_t perLane = PerLane(compact);
  const size_t perWindow = PerWindow(compact);
  kernel.windows = (perLane + perWindow - 1) / perWindow;
  kernel.groups = 0;
  for (size_t first = 0; first < kernel.perLine; first += 2 * perLane) {
    if (kernel.groups == LineRunKernel::kMostGroups) return false;
    kernel.groupOf[kernel.groups++] =
        GroupOf(compact, base, first, std::min(2 * perLane, kernel.perLine - first), perLane,
                kernel.windows);
  }
  return true;
}

#endif

constexpr uint64_t kEachByte = 0x0101010101010101ULL;

// The bytes of the four digit pairs in word (its first pair in the low bytes) into *bytes;
// returns the top bit of each byte of word that is no hexadecimal digit of either case.
inline uint64_t HexPairsOfWord(uint64_t word, uint32_t* bytes) {
  constexpr uint64_t kTop = kEachByte * 0x80;
  const uint64_t x = word ^ (kEachByte * '0');  // the digits become 0 to 9
  const uint64_t digit = ~(x + kEachByte * (0x80 - 10)) & kTop;
  // The letters of either case become 0x80 to 0x85.
  const uint64_t y = (word | (kEachByte * 0x20)) + kEachByte * (0x80 - 'a');
  const uint64_t letter = y & ~((y & ~kTop) + kEachByte * (0x80 - 6)) & kTop;
  // A byte above 0x7F may carry into the next one; it is not a digit, so the word is refused
  // whatever its other bytes give.
  const uint64_t bad = (word & kTop) | (~(digit | letter) & kTop);
  const uint64_t nibbles = (word & (kEachByte * 0x0F)) + (letter >> 7) * 9;
  constexpr uint64_t kLowOfPairs = 0x00FF00FF00FF00FFULL;
  uint64_t pairs = ((nibbles & kLowOfPairs) << 4) | ((nibbles >> 8) & kLowOfPairs);
  pairs = (pairs | (pairs >> 8)) & 0x0000FFFF0000FFFFULL;
  *bytes = static_cast<uint32_t>(pairs | (pairs >> 16));
  return bad;
}

// Hexadecimal digit pairs with nothing between or around them, four a word, in portable code.
const uint8_t* ReadBareHexPairs(const ValueRunKernel&, const uint8_t* in, size_t count,
                                uint8_t* out) {
  uint64_t bad = 0;
  size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    uint64_t word;
    std::memcpy(&word, in + 2 * i, 8);
    uint32_t bytes;
    bad |= HexPairsOfWord(word, &bytes);
    std::memcpy(out + i, &bytes, 4);
  }
  if (i < count) {
    // The pairs left, with zero digits in place of what follows them.
    const size_t left = count - i;
    const uint64_t kept = LowBits(16 * left);
    uint64_t word;
    std::memcpy(&word, in + 2 * i, 8);
    word = (word & kept) | ((kEachByte * '0') & ~kept);
    uint32_t bytes;
    bad |= HexPairsOfWord(word, &bytes);
    std::memcpy(out + i, &bytes, left);
  }
  return bad == 0 ? in + 2 * count : nullptr;
}

#if VX_X86_KERNELS
#define VX_AVX2 __attribute__((target("avx2")))

// Sixteen pairs at in into out; true when all 32 bytes are hexadecimal digits of either case.
VX_AVX2 inline bool SixteenHexPairs(const uint8_t* in, uint8_t* out) {
  const __m256i chars = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
  const __m256i digits = _mm256_sub_epi8(chars, _mm256_set1_epi8('0'));
  const __m256i letters =
      _mm256_sub_epi8(_mm256_or_si256(chars, _mm256_set1_epi8(0x20)), _mm256_set1_epi8('a'));
  // Unsigned at most 9, at most 5.
  const __m256i digit = _mm256_cmpeq_epi8(_mm256_min_epu8(digits, _mm256_set1_epi8(9)), digits);
  const __m256i letter = _mm256_cmpeq_epi8(_mm256_min_epu8(letters, _mm256_set1_epi8(5)), letters);
  const __m256i nibbles =
      _mm256_blendv_epi8(_mm256_add_epi8(letters, _mm256_set1_epi8(10)), digits, digit);
  const __m256i pairs = _mm256_maddubs_epi16(nibbles, _mm256_set1_epi16(0x0110));
  const __m256i packed =
      _mm256_permute4x64_epi64(_mm256_packus_epi16(pairs, pairs), 0b1000);  // lanes 0 and 2
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
  return _mm256_movemask_epi8(_mm256_or_si256(digit, letter)) == -1;
}

// ReadBareHexPairs sixteen at a time; a run that is not a multiple of 16 ends with sixteen that
// overlap the ones before, so that fewer than 16 alone are left to the portable code.
VX_AVX2 const uint8_t* ReadBareHexPairsAvx2(const ValueRunKernel& kernel, const uint8_t* in,
                                            size_t count, uint8_t* out) {
  if (count < 16) return ReadBareHexPairs(kernel, in, count, out);
  bool ok = true;
  size_t i = 0;
  for (; i + 16 <= count; i += 16) ok &= SixteenHexPairs(in + 2 * i, out + i);
  if (i < count) ok &= SixteenHexPairs(in + 2 * (count - 16), out + count - 16);
  return ok ? in + 2 * count : nullptr;
}
#endif

// The reader of isa (AVX2, WebAssembly SIMD or none) for bare hexadecimal pairs where the values
// are those (ReadBareHexPairs), else one with a null read.
ValueRunKernel BareHexPairs(const ValueReader::Compact& compact, [[maybe_unused]] KernelIsa isa) {
  ValueRunKernel kernel;
  if (std::endian::native != std::endian::little || !compact.usable ||
      compact.group != Kind::Hex2 || compact.unit != 2) {
    return kernel;
  }
  kernel.unit = 2;
  kernel.read = &ReadBareHexPairs;
#if VX_X86_KERNELS
  if (isa == KernelIsa::Avx2) kernel.read = &ReadBareHexPairsAvx2;
#endif
#if VX_WASM_KERNELS
  if (isa == KernelIsa::Simd128) kernel.read = &ReadBareHexPairsSimd128;
#endif
  return kernel;
}

bool UnfilledDecimal(const ValueReader& reader) {
  return reader.fixedLength() == 0 && reader.pieces().size() == 1 &&
         reader.pieces()[0].kind == Kind::DecimalAny;
}

}  // namespace

LineRunKernel PlanLineRunKernel(const ValueReader& reader, std::string_view head, uint64_t perLine,
                                bool arrayMode, std::string_view lineEnd, KernelIsa isa) {
  LineRunKernel kernel;
  const ValueRunKernel values = PlanValueRunKernel(reader, isa);
  // The bare pairs' reader (below AVX-512) has no pattern to make a line of.
  const bool barePairs = isa != KernelIsa::Avx512 && BareHexPairs(reader.compact(), isa).read;
  if (values.read == nullptr || barePairs || values.unit == 0 || perLine == 0) {
    return kernel;
  }
  const ValueReader::Compact& compact = reader.compact();
  const size_t gathered = GatheredPerValue(compact.group);
  const uint64_t lineBytes = head.size() + perLine * compact.unit -
                             (arrayMode ? 0 : compact.separatorBytes) + lineEnd.size();
  // A half's digits fit one permute's 64 bytes, from a window of 128.
  const size_t groupBytes = ValueReader::GroupLength(compact.group);
  const size_t perHalf = std::min(64 / gathered, (128 - groupBytes) / compact.unit + 1);
  if (lineBytes > LineRunKernel::kLongestLine || perLine > 2 * perHalf) return kernel;
  kernel.lineBytes = static_cast<size_t>(lineBytes);
  kernel.perLine = static_cast<size_t>(perLine);
  kernel.chunks = (kernel.lineBytes + 63) / 64;
  kernel.perHalf = perHalf;
  const auto literal = [&](size_t at, uint8_t byte) {
    kernel.pattern[at] = byte;
    kernel.literalBits[at / 64] |= uint64_t{1} << (at % 64);
  };
  size_t at = 0;
  for (const char c : head) literal(at++, static_cast<uint8_t>(c));
  for (size_t half = 0; half < 2; ++half) {
    kernel.windowAt[half] = at + half * perHalf * compact.unit + compact.groupAt;
  }
  for (size_t value = 0; value < perLine; ++value) {
    const size_t start = at + value * compact.unit;
    const size_t bytes =
        value + 1 < perLine || arrayMode ? compact.unit : compact.unit - compact.separatorBytes;
    for (size_t b = 0; b < bytes; ++b) {
      if (values.literalBits >> b & 1) literal(start + b, values.pattern[b]);
    }
    const size_t half = value / perHalf;
    for (size_t digit = 0; digit < gathered; ++digit) {
      const size_t j = (value % perHalf) * gathered + digit;
      kernel.gather[half][j] = static_cast<uint8_t>(
          start + compact.groupAt + GatherSource(compact.group, digit) - kernel.windowAt[half]);
      if (values.digitBits >> digit & 1) kernel.digitBits[half] |= uint64_t{1} << j;
    }
  }
  at += static_cast<size_t>(perLine) * compact.unit - (arrayMode ? 0 : compact.separatorBytes);
  for (const char c : lineEnd) literal(at++, static_cast<uint8_t>(c));
#if VX_X86_KERNELS
  if (isa == KernelIsa::Avx2) {
    if (!PlanDigitGroups(compact, head.size(), kernel)) return LineRunKernel{};
    if (compact.group == Kind::Binary8) {
      if (kernel.perLine > kernel.binaryAt.size()) return LineRunKernel{};
      for (size_t value = 0; value < kernel.binaryAt.size(); ++value) {
        const size_t place = std::min(value, kernel.perLine - 1);
        kernel.binaryAt[value] =
            static_cast<uint16_t>(head.size() + place * compact.unit + compact.groupAt);
      }
    }
    for (size_t j = 0; j < kernel.lineBytes; ++j) {
      const bool literal = (kernel.literalBits[j / 64] >> (j % 64) & 1) != 0;
      kernel.literalMask[j] = literal ? 0xFF : 0;
      kernel.digitMask[j] = literal ? 0 : 0xFF;
    }
    kernel.check = Avx2LineChecker(compact.group);
    kernel.checkNumbered = Avx2NumberedLineChecker(compact.group);
    kernel.read = Avx2LineReader(compact.group, kernel.windows);
    kernel.readNumbered = Avx2NumberedLineReader(compact.group, kernel.windows);
    return kernel;
  }
  if (isa != KernelIsa::Avx512) return LineRunKernel{};
  switch (compact.group) {
    case Kind::Hex2:
      kernel.read = &ReadLines<Kind::Hex2>;
      kernel.readNumbered = &ReadNumberedLines<Kind::Hex2>;
      break;
    case Kind::Binary8:
      kernel.read = &ReadLines<Kind::Binary8>;
      kernel.readNumbered = &ReadNumberedLines<Kind::Binary8>;
      break;
    default:
      kernel.read = &ReadLines<Kind::Decimal3>;
      kernel.readNumbered = &ReadNumberedLines<Kind::Decimal3>;
      break;
  }
#endif
  return kernel;
}

DecimalLineKernel PlanDecimalLineKernel(const ValueReader& reader, std::string_view head,
                                        uint64_t perLine, bool arrayMode, std::string_view lineEnd,
                                        KernelIsa isa) {
  DecimalLineKernel kernel;
  const bool avx2 = isa == KernelIsa::Avx2 && head.size() <= 32 && (!arrayMode || perLine <= 16);
  if ((isa != KernelIsa::Avx512 && !avx2) || !CanRunKernels(isa) || !UnfilledDecimal(reader) ||
      head.size() > DecimalLineKernel::kMostHead || perLine == 0 ||
      (lineEnd != "\n" && lineEnd != "\r\n")) {
    return kernel;
  }
  kernel.perLine = static_cast<size_t>(perLine);
  kernel.headBytes = head.size();
  std::copy(head.begin(), head.end(), kernel.head.begin());
  kernel.arrayMode = arrayMode;
  kernel.crLf = lineEnd.size() == 2;
  // Each value and its separator take at most 4 bytes; the last load reads 64.
  kernel.reach = head.size() + kernel.perLine * 4 + 2 + 64;
#if VX_X86_KERNELS
  if (avx2) {
    kernel.read = Avx2DecimalLineReader(kernel.perLine, arrayMode, true);
    kernel.check = Avx2DecimalLineReader(kernel.perLine, arrayMode, false);
  } else if (arrayMode) {
    kernel.read =
        kernel.crLf ? &ReadDecimalLines<true, true, true> : &ReadDecimalLines<true, false, true>;
    kernel.check =
        kernel.crLf ? &ReadDecimalLines<true, true, false> : &ReadDecimalLines<true, false, false>;
  } else {
    kernel.read =
        kernel.crLf ? &ReadDecimalLines<false, true, true> : &ReadDecimalLines<false, false, true>;
    kernel.check = kernel.crLf ? &ReadDecimalLines<false, true, false>
                               : &ReadDecimalLines<false, false, false>;
  }
#endif
  return kernel;
}

ValueRunKernel PlanValueRunKernel(const ValueReader& reader, KernelIsa isa) {
  ValueRunKernel kernel;
  const ValueReader::Compact& compact = reader.compact();
  if (isa == KernelIsa::Scalar || !CanRunKernels(isa)) return kernel;
  if (isa != KernelIsa::Avx512) {
    // Bare hexadecimal pairs have a portable reader of their own.
    const ValueRunKernel bare = BareHexPairs(compact, isa);
    if (bare.read != nullptr) return bare;
  }
#if VX_X86_KERNELS
  if (UnfilledDecimal(reader) && isa == KernelIsa::Avx2) {
    kernel.read = Avx2DecimalRunReader(false);
    kernel.readToLineEnd = Avx2DecimalRunReader(true);
    return kernel;
  }
#endif
  if (UnfilledDecimal(reader) && isa == KernelIsa::Avx512) {
    for (size_t j = 0; j < 64; ++j) {
      kernel.pattern[j] = static_cast<uint8_t>(j);
      kernel.gather[j] = static_cast<uint8_t>(j == 0 ? 0 : j - 1);
    }
#if VX_X86_KERNELS
    kernel.read = &ReadDecimalRun<false>;
    kernel.readToLineEnd = &ReadDecimalRun<true>;
#endif
    return kernel;
  }
  if (!compact.usable) return kernel;
  const Kind group = compact.group;
  const size_t gathered = GatheredPerValue(group);
  kernel.unit = compact.unit;
  kernel.perChunk = std::min(64 / kernel.unit, 64 / gathered);
  uint8_t pattern[16];
  uint8_t mask[16];
  std::memcpy(pattern, &compact.patternLow, 8);
  std::memcpy(pattern + 8, &compact.patternHigh, 8);
  std::memcpy(mask, &compact.maskLow, 8);
  std::memcpy(mask + 8, &compact.maskHigh, 8);
  for (size_t value = 0; value < kernel.perChunk; ++value) {
    for (size_t b = 0; b < kernel.unit; ++b) {
      const size_t j = value * kernel.unit + b;
      kernel.pattern[j] = pattern[b];
      if (mask[b] == 0xFF) kernel.literalBits |= uint64_t{1} << j;
    }
    for (size_t digit = 0; digit < gathered; ++digit) {
      const size_t j = value * gathered + digit;
      kernel.gather[j] =
          static_cast<uint8_t>(value * kernel.unit + compact.groupAt + GatherSource(group, digit));
      if (group != Kind::Decimal3 || digit < 3) kernel.digitBits |= uint64_t{1} << j;
    }
  }
#if VX_X86_KERNELS
  if (isa == KernelIsa::Avx2) {
    // Chunks of one window pair whose values lie within the 32 bytes compared.
    kernel.perChunk =
        std::min({2 * PerWindow(compact), 32 / kernel.unit, ValueRunKernel::kMostPerChunk});
    if (kernel.perChunk == 0) return ValueRunKernel{};
    for (size_t take = 1; take <= kernel.perChunk; ++take) {
      kernel.literalOf[take] =
          static_cast<uint32_t>(kernel.literalBits & LowBits(take * kernel.unit));
      kernel.groupOf[take] = GroupOf(compact, 0, 0, take, PerWindow(compact), 1);
    }
    for (size_t j = 0; j < 32; ++j) {
      kernel.literalMask[j] = (kernel.literalOf[kernel.perChunk] >> j & 1) != 0 ? 0xFF : 0;
    }
    kernel.read = Avx2RunReader(group, false);
    kernel.readToLineEnd = Avx2RunReader(group, true);
    return kernel;
  }
  if (isa != KernelIsa::Avx512) return ValueRunKernel{};
  switch (group) {
    case Kind::Hex2:
      kernel.read = &ReadRun<Kind::Hex2, false>;
      kernel.readToLineEnd = &ReadRun<Kind::Hex2, true>;
      break;
    case Kind::Binary8:
      kernel.read = &ReadRun<Kind::Binary8, false>;
      kernel.readToLineEnd = &ReadRun<Kind::Binary8, true>;
      break;
    case Kind::Decimal3:
      kernel.read = &ReadRun<Kind::Decimal3, false>;
      kernel.readToLineEnd = &ReadRun<Kind::Decimal3, true>;
      break;
    default:
      break;
  }
#endif
  return kernel;
}

}  // namespace vx
