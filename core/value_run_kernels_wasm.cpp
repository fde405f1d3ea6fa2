// The WebAssembly SIMD (128-bit) run reader of bare hexadecimal pairs: 32 digits (16 pairs) at a
// time, each byte turned into its nibble and checked for a digit of either case, the pairs'
// nibbles joined in 16-bit lanes and their low bytes gathered by one shuffle.
#include "core/value_run_kernels.h"

#if VX_WASM_KERNELS

#ifndef __wasm_simd128__
#error "the WebAssembly SIMD kernels are compiled with -msimd128"
#endif
#include <wasm_simd128.h>

#include <array>
#include <cstring>

namespace vx {
namespace {

constexpr size_t kPairsAtOnce = 16;

// The nibble of each of chars' bytes that is a hexadecimal digit of either case; leaves 0 in the
// lanes of *valid where the byte is none.
inline v128_t NibblesOf(v128_t chars, v128_t* valid) {
  const v128_t digits = wasm_i8x16_sub(chars, wasm_i8x16_splat('0'));
  const v128_t letters =
      wasm_i8x16_sub(wasm_v128_or(chars, wasm_i8x16_splat(0x20)), wasm_i8x16_splat('a'));
  // Unsigned at most 9, at most 5.
  const v128_t digit = wasm_u8x16_le(digits, wasm_i8x16_splat(9));
  const v128_t letter = wasm_u8x16_le(letters, wasm_i8x16_splat(5));
  *valid = wasm_v128_and(*valid, wasm_v128_or(digit, letter));
  return wasm_v128_bitselect(digits, wasm_i8x16_add(letters, wasm_i8x16_splat(10)), digit);
}

// The bytes of the eight pairs of nibbles (high first) in the low byte of each 16-bit lane.
inline v128_t PairsOf(v128_t nibbles) {
  return wasm_v128_or(wasm_i16x8_shl(nibbles, 4), wasm_u16x8_shr(nibbles, 8));
}

// The 16 bytes of the 32 digits in first and second; leaves 0 in *valid where one is no digit.
inline v128_t SixteenPairs(v128_t first, v128_t second, v128_t* valid) {
  const v128_t low = PairsOf(NibblesOf(first, valid));
  const v128_t high = PairsOf(NibblesOf(second, valid));
  return wasm_i8x16_shuffle(low, high, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
}

}  // namespace

const uint8_t* ReadBareHexPairsSimd128(const ValueRunKernel& /*kernel*/, const uint8_t* in,
                                       size_t count, uint8_t* out) {
  v128_t valid = wasm_i8x16_splat(-1);
  if (count < kPairsAtOnce) {
    // The text holds 64 bytes past the run: the 32 loaded, with zero digits past the run's.
    const v128_t limit = wasm_i8x16_splat(static_cast<int8_t>(2 * count));
    const v128_t lanes = wasm_i8x16_const(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const v128_t lanesAbove = wasm_i8x16_add(lanes, wasm_i8x16_splat(16));
    const v128_t zero = wasm_i8x16_splat('0');
    const v128_t first = wasm_v128_bitselect(wasm_v128_load(in), zero, wasm_u8x16_lt(lanes, limit));
    const v128_t second =
        wasm_v128_bitselect(wasm_v128_load(in + 16), zero, wasm_u8x16_lt(lanesAbove, limit));
    alignas(16) std::array<uint8_t, kPairsAtOnce> bytes{};
    wasm_v128_store(bytes.data(), SixteenPairs(first, second, &valid));
    std::memcpy(out, bytes.data(), count);
    return wasm_i8x16_all_true(valid) ? in + 2 * count : nullptr;
  }
  // A run that is not a multiple of 16 ends with sixteen pairs that overlap the ones before.
  for (size_t i = 0;; i += kPairsAtOnce) {
    const size_t at = i + kPairsAtOnce <= count ? i : count - kPairsAtOnce;
    const uint8_t* digits = in + 2 * at;
    wasm_v128_store(out + at,
                    SixteenPairs(wasm_v128_load(digits), wasm_v128_load(digits + 16), &valid));
    if (at + kPairsAtOnce >= count) break;
  }
  return wasm_i8x16_all_true(valid) ? in + 2 * count : nullptr;
}

}  // namespace vx

#endif
