// The AVX2 and AVX-512 line writers. Every function that uses vector instructions carries its
// target attribute, and only runs after CanRunKernels said yes. Per chunk of values: one byte
// shuffle puts each input byte under the units of its value's text, the digits are made in
// registers (a nibble table, a bit test, or a 256-entry lookup), and the whole chunk is stored;
// the next store covers its spare units. Constants live in locals (registers): stores through
// char* may alias anything, so members would be reloaded after every store.
#include "core/line_kernels.h"

#if VX_X86_KERNELS

// GCC 12's AVX-512 intrinsics start some results from a deliberately undefined register, which
// its own uninitialised-use warnings report at every inlined use.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>

#include <cstring>

#include "core/code_units.h"

namespace vx {
namespace {

#define VX_AVX2 __attribute__((target("avx2")))
#define VX_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,popcnt")))

// The per-line parts both writers share, copied to locals by each writer.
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

LineParts PartsOf(const LineKernel& k) {
  return {k.perLine,        k.dropComma ? size_t{1} : size_t{0},
          k.lineNumbers,    k.lineStep,
          k.prefix.data(),  k.prefix.size(),
          k.prefixFitsSlot, k.lineEnd[0],
          k.lineEnd[1],     k.lineEndUnits};
}

// The lowest count bits set; all 64 from 64 on.
uint64_t LowBits(size_t count) { return count >= 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1; }

// ---- AVX2: 32-unit chunks from 16 input bytes ----

template <bool Nibbles, bool Bits>
VX_AVX2 char* Avx2Lines(const LineKernel& k, char* out, const uint8_t* bytes, size_t lines,
                        uint32_t* lineNumber) {
  const LineParts parts = PartsOf(k);
  const __m256i index = _mm256_load_si256(reinterpret_cast<const __m256i*>(k.valueIndex.data()));
  const __m256i constant = _mm256_load_si256(reinterpret_cast<const __m256i*>(k.constant.data()));
  const __m256i highMask =
      _mm256_load_si256(reinterpret_cast<const __m256i*>(k.highNibbleBytes.data()));
  const __m256i nibbleMask =
      _mm256_load_si256(reinterpret_cast<const __m256i*>(k.nibbleBytes.data()));
  const __m256i bitMask = _mm256_load_si256(reinterpret_cast<const __m256i*>(k.bitBytes.data()));
  const __m256i bitOf = _mm256_load_si256(reinterpret_cast<const __m256i*>(k.bitOf.data()));
  const __m256i digits = _mm256_broadcastsi128_si256(
      _mm_load_si128(reinterpret_cast<const __m128i*>(k.nibbleDigits.data())));
  const __m256i one = _mm256_set1_epi8(k.bitOne);
  const __m256i low4 = _mm256_set1_epi8(0x0F);
  const __m256i prefix = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(k.prefixSlot.data()));
  const __m256i prefixHigh =
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(k.prefixSlot.data() + 32));
  const size_t units = k.valueUnits;
  const uint32_t perChunk = static_cast<uint32_t>(32 / units);
  const uint8_t* const end = bytes + lines * parts.perLine;
  uint32_t number = *lineNumber;
  for (size_t line = 0; line < lines; ++line) {
    if (parts.mode == LineNumberMode::NumberFirst) out = WriteLineNumber(out, number);
    if (parts.prefixFitsSlot) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), prefix);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), prefixHigh);
    } else {
      std::memcpy(out, parts.prefix, parts.prefixUnits);
    }
    out += parts.prefixUnits;
    uint32_t left = parts.perLine;
    while (left > 0) {
      const uint32_t take = left < perChunk ? left : perChunk;
      __m128i input;
      if (end - bytes >= 16) {
        input = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
      } else {
        alignas(16) uint8_t last[16] = {};
        std::memcpy(last, bytes, static_cast<size_t>(end - bytes));
        input = _mm_load_si128(reinterpret_cast<const __m128i*>(last));
      }
      const __m256i v = _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(input), index);
      __m256i text = constant;
      if constexpr (Nibbles) {
        const __m256i lowNibble = _mm256_and_si256(v, low4);
        const __m256i highNibble = _mm256_and_si256(_mm256_srli_epi16(v, 4), low4);
        const __m256i nibble = _mm256_blendv_epi8(lowNibble, highNibble, highMask);
        text = _mm256_blendv_epi8(text, _mm256_shuffle_epi8(digits, nibble), nibbleMask);
      }
      if constexpr (Bits) {
        const __m256i set =
            _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_and_si256(v, bitOf), bitOf), bitMask);
        text = _mm256_blendv_epi8(text, one, set);
      }
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), text);
      out += take * units;
      bytes += take;
      left -= take;
    }
    out -= parts.dropComma;
    if (parts.mode == LineNumberMode::NumberAfter) {
      *out++ = ';';
      out = WriteLineNumber(out, number);
    }
    out[0] = parts.end0;
    out[1] = parts.end1;
    out += parts.endUnits;
    number += parts.step;
  }
  *lineNumber = number;
  return out;
}

// ---- AVX-512: 64-unit chunks from 64 input bytes ----

template <bool Nibbles, bool Bits, int Lookups, bool Compress>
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
  const __m512i prefix = _mm512_load_si512(k.prefixSlot.data());
  // Unfilled decimal keeps the hundreds from 100 and the tens from 10 on.
  const __m512i keepFrom = _mm512_set1_epi32(0x00000A64);
  const size_t units = k.valueUnits;
  const uint32_t perChunk = static_cast<uint32_t>(64 / units);
  const uint8_t* const end = bytes + lines * parts.perLine;
  uint32_t number = *lineNumber;
  for (size_t line = 0; line < lines; ++line) {
    if (parts.mode == LineNumberMode::NumberFirst) out = WriteLineNumber(out, number);
    if (parts.prefixFitsSlot) {
      _mm512_storeu_si512(out, prefix);
    } else {
      std::memcpy(out, parts.prefix, parts.prefixUnits);
    }
    out += parts.prefixUnits;
    uint32_t left = parts.perLine;
    while (left > 0) {
      const uint32_t take = left < perChunk ? left : perChunk;
      const size_t available = static_cast<size_t>(end - bytes);
      const __m512i input = available >= 64 ? _mm512_loadu_si512(bytes)
                                            : _mm512_maskz_loadu_epi8(LowBits(available), bytes);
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
      if constexpr (Compress) {
        const __mmask64 keep = _mm512_cmpge_epu8_mask(v, keepFrom) & LowBits(take * 4);
        _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(keep, text));
        out += _mm_popcnt_u64(keep);
      } else {
        _mm512_storeu_si512(out, text);
        out += take * units;
      }
      bytes += take;
      left -= take;
    }
    out -= parts.dropComma;
    if (parts.mode == LineNumberMode::NumberAfter) {
      *out++ = ';';
      out = WriteLineNumber(out, number);
    }
    out[0] = parts.end0;
    out[1] = parts.end1;
    out += parts.endUnits;
    number += parts.step;
  }
  *lineNumber = number;
  return out;
}

template <bool Nibbles, bool Bits>
LineKernel::Writer Avx512WithLookups(size_t lookups) {
  switch (lookups) {
    case 0:
      return &Avx512Lines<Nibbles, Bits, 0, false>;
    case 1:
      return &Avx512Lines<Nibbles, Bits, 1, false>;
    case 2:
      return &Avx512Lines<Nibbles, Bits, 2, false>;
    default:
      return &Avx512Lines<Nibbles, Bits, 3, false>;
  }
}

}  // namespace

LineKernel::Writer Avx2Writer(const LineKernel& k) {
  if (k.unfilledDecimal || k.lookups > 0 || k.valueUnits > 32) return nullptr;
  const bool nibbles = k.nibbleBits != 0;
  const bool bits = k.bitBits != 0;
  if (nibbles) return bits ? &Avx2Lines<true, true> : &Avx2Lines<true, false>;
  return bits ? &Avx2Lines<false, true> : &Avx2Lines<false, false>;
}

LineKernel::Writer Avx512Writer(const LineKernel& k) {
  if (k.unfilledDecimal) return &Avx512Lines<false, false, 3, true>;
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
