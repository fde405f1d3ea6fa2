// The AVX2 and AVX-512 line writers. Every function that uses vector instructions carries its
// target attribute, and only runs after CanRunKernels said yes. Per chunk of values: one byte
// shuffle puts each input byte under the units of its value's text, the digits are made in
// registers (a nibble table, a bit test, or a 256-entry lookup), and the whole chunk is stored;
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

#include <array>
#include <cstring>

#include "core/line_writer_parts.h"

namespace vx {
namespace {

using namespace line_writer;

#define VX_AVX2 __attribute__((target("avx2")))
#define VX_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,popcnt")))

// ---- AVX2: 32-unit chunks from 16 input bytes ----

VX_AVX2 char* Avx2Lines(const LineKernel& k, char* out, const uint8_t* bytes, size_t lines,
                        uint32_t* lineNumber) {
  const LineParts parts = PartsOf(k);
  const __m256i index = _mm256_load_si256(reinterpret_cast<const __m256i*>(k.valueIndex.data()));
  const __m256i constant = _mm256_load_si256(reinterpret_cast<const __m256i*>(k.constant.data()));
  const __m256i highMask =
      _mm256_load_si256(reinterpret_cast<const __m256i*>(k.highNibbleBytes.data()));
  const __m256i nibbleMask =
      _mm256_load_si256(reinterpret_cast<const __m256i*>(k.nibbleBytes.data()));
  const __m256i digits = _mm256_broadcastsi128_si256(
      _mm_load_si128(reinterpret_cast<const __m128i*>(k.nibbleDigits.data())));
  const __m256i low4 = _mm256_set1_epi8(0x0F);
  const __m256i prefix = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(k.prefixSlot.data()));
  const __m256i prefixHigh =
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(k.prefixSlot.data() + 32));
  const Chunks chunks = ChunksOf(k, 32);
  const size_t wholeInput = lines * parts.perLine;
  const uint8_t* const end = bytes + wholeInput;
  uint32_t number = *lineNumber;
  for (size_t line = 0; line < lines; ++line) {
    if (parts.mode == LineNumberMode::NumberFirst) out = WriteNumber(out, number);
    if (parts.prefixFitsSlot) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), prefix);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), prefixHigh);
    } else {
      std::memcpy(out, parts.prefix, parts.prefixUnits);
    }
    out += parts.prefixUnits;
    // Loads stay inside the input: near its end, the last 16 bytes are loaded and shifted down.
    const bool nearEnd = static_cast<size_t>(end - bytes) < parts.perLine + 16;
    for (uint32_t chunk = 0; chunk <= chunks.full; ++chunk) {
      __m128i input;
      const auto available = static_cast<size_t>(end - bytes);
      if (!nearEnd || available >= 16) {
        input = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
      } else if (wholeInput >= 16) {
        const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16));
        input = _mm_shuffle_epi8(
            last,
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(kShiftDown.data() + 16 - available)));
      } else {
        alignas(16) uint8_t last[16] = {};
        std::memcpy(last, bytes, available);
        input = _mm_load_si128(reinterpret_cast<const __m128i*>(last));
      }
      const __m256i v = _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(input), index);
      const __m256i lowNibble = _mm256_and_si256(v, low4);
      const __m256i highNibble = _mm256_and_si256(_mm256_srli_epi16(v, 4), low4);
      const __m256i nibble = _mm256_blendv_epi8(lowNibble, highNibble, highMask);
      const __m256i text =
          _mm256_blendv_epi8(constant, _mm256_shuffle_epi8(digits, nibble), nibbleMask);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), text);
      const bool whole = chunk < chunks.full;
      out += whole ? chunks.units : chunks.tailUnits;
      bytes += whole ? chunks.values : chunks.tailValues;
    }
    out = EndLine(out, parts, number);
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
  const Chunks chunks = ChunksOf(k, 64);
  const uint8_t* const end = bytes + lines * parts.perLine;
  uint32_t number = *lineNumber;
  for (size_t line = 0; line < lines; ++line) {
    if (parts.mode == LineNumberMode::NumberFirst) out = WriteNumber(out, number);
    if (parts.prefixFitsSlot) {
      _mm512_storeu_si512(out, prefix);
    } else {
      std::memcpy(out, parts.prefix, parts.prefixUnits);
    }
    out += parts.prefixUnits;
    // Loads stay inside the input: near its end they are masked.
    const bool nearEnd = static_cast<size_t>(end - bytes) < parts.perLine + 64;
    for (uint32_t chunk = 0; chunk <= chunks.full; ++chunk) {
      const __m512i input =
          !nearEnd ? _mm512_loadu_si512(bytes)
                   : _mm512_maskz_loadu_epi8(LowBits(static_cast<size_t>(end - bytes)), bytes);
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
      if constexpr (Compress) {
        const __mmask64 keep =
            _mm512_cmpge_epu8_mask(v, keepFrom) & (whole ? ~uint64_t{0} : chunks.tailMask);
        _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(keep, text));
        out += _mm_popcnt_u64(keep);
      } else {
        _mm512_storeu_si512(out, text);
        out += whole ? chunks.units : chunks.tailUnits;
      }
      bytes += whole ? chunks.values : chunks.tailValues;
    }
    out = EndLine(out, parts, number);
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
  // Binary digits take more work per value here than the slot path's one copy per value, so
  // shapes with bits stay on the slot path.
  // Fewer than two values per chunk: the slot path's copies are as fast.
  if (k.unfilledDecimal || k.lookups > 0 || k.bitBits != 0 || k.valueUnits > 16) return nullptr;
  return &Avx2Lines;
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
