// Vector kernels that write whole lines of UTF-8 include text for the common value shapes:
// every value as long as the others with its digits at fixed places (hexadecimal templates,
// binary, filled decimal), and unfilled decimal. A kernel is chosen once per conversion from what
// the processor can run; the slot path of the engine stays the reference and covers every shape
// and processor that no kernel covers. Internal to the engine's files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/conversion_options.h"

// x86 kernels are built with per-function target attributes, so the build needs no -march flag.
// GCC for 64-bit Windows does not keep the stack aligned for spilled 32- and 64-byte vectors, so
// there they are built only when the build has the assembler write aligned vector moves as
// unaligned ones (VX_UNALIGNED_VECTOR_MOVES, set by the build where the assembler can).
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__) && \
    (!defined(_WIN32) || defined(VX_UNALIGNED_VECTOR_MOVES)) && !defined(__EMSCRIPTEN__)
#define VX_X86_KERNELS 1
#else
#define VX_X86_KERNELS 0
#endif

// The WebAssembly kernels use 128-bit SIMD, which the web build turns on for their files alone
// (every engine that runs the page's module runs them).
#if defined(__EMSCRIPTEN__)
#define VX_WASM_KERNELS 1
#else
#define VX_WASM_KERNELS 0
#endif

namespace vx {

// The lowest count bits set; all 64 from 64 on: the lanes a chunk of a kernel holds.
inline uint64_t LowBits(size_t count) {
  return count >= 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1;
}

// The instruction sets a kernel is written for, weakest first (WebAssembly's 128-bit SIMD runs
// only where the x86 ones do not).
enum class KernelIsa { Scalar, Simd128, Avx2, Avx512 };

// "scalar", "simd128", "avx2" or "avx512".
const char* KernelIsaName(KernelIsa isa);

// Whether this processor (and its operating system) runs kernels of isa; Scalar always.
bool CanRunKernels(KernelIsa isa);

// The strongest isa this processor runs, lowered to the one named by the environment variable
// VXT_KERNEL ("scalar", "simd128", "avx2", "avx512") when set, so that the kernels can be compared
// and a suspected kernel fault ruled out.
KernelIsa BestKernelIsa();

// Lowers what BestKernelIsa returns from now on to at most strongest (Avx512: no limit), so that
// tests can compare the kernels with the plain paths in one process.
void LimitKernels(KernelIsa strongest);

// Where a value's digits come from, per unit of the value's text.
enum class HoleKind : uint8_t { Constant, HighNibble, LowNibble, Bit, Lookup };

// A line writer over the fixed parts of one conversion. write is null when no kernel of the
// chosen isa covers the options; the engine then keeps its own path.
struct LineKernel {
  // Writes lines complete lines of perLine values from bytes at out, numbered from *lineNumber
  // on; leaves the next line's number in *lineNumber and returns the end of the text. The text
  // takes at most lineRoom units per line, and the writer may write up to kSpareUnits past its
  // end (units that later writes cover).
  using Writer = char* (*)(const LineKernel& kernel, char* out, const uint8_t* bytes, size_t lines,
                           uint32_t* lineNumber);
  static constexpr size_t kSpareUnits = 64;
  Writer write = nullptr;
  KernelIsa isa = KernelIsa::Scalar;
  size_t lineRoom = 0;

  // The line around the values.
  uint32_t perLine = 0;
  bool dropComma = false;  // the line's last value has no comma
  LineNumberMode lineNumbers = LineNumberMode::NoLineNumber;
  uint32_t lineStep = 0;
  std::string prefix;
  bool prefixFitsSlot = false;  // the prefix is written as one 64-unit store of prefixSlot
  alignas(64) std::array<char, 64> prefixSlot{};
  std::array<char, 2> lineEnd{};
  size_t lineEndUnits = 0;

  // Fixed-width values: valueUnits units each, separator included; per unit of the values laid
  // out from the start of a chunk (64 units) or of a whole line of at most 16 values
  // (kLineUnits), the value it belongs to, its constant (the zero digit of a bit), and its hole.
  static constexpr size_t kLineUnits = 256;
  size_t valueUnits = 0;
  bool unfilledDecimal = false;  // the decimal digits with leading zeros dropped instead
  alignas(64) std::array<uint8_t, kLineUnits> valueIndex{};
  alignas(64) std::array<uint8_t, kLineUnits> constant{};
  alignas(64) std::array<uint8_t, kLineUnits> bitOf{};  // a Bit hole's mask (1 << bit)
  // The same holes as bit masks of the first 64 units (bit j for unit j) and as byte masks.
  uint64_t highNibbleBits = 0;
  uint64_t nibbleBits = 0;
  uint64_t bitBits = 0;
  std::array<uint64_t, 3> lookupBits{};
  alignas(64) std::array<uint8_t, kLineUnits> highNibbleBytes{};
  alignas(64) std::array<uint8_t, kLineUnits> nibbleBytes{};
  alignas(16) std::array<char, 16> nibbleDigits{};
  char bitZero = 0;
  char bitOne = 0;
  // Lookup holes: the unit of each byte value, per table.
  static constexpr size_t kMaxLookups = 3;
  size_t lookups = 0;
  alignas(64) std::array<std::array<char, 256>, kMaxLookups> lookup{};
  // Whether every lookup table is one decimal place of the value (hundreds, tens, ones); then
  // per place and unit, the value index where the unit is that place's digit, else 0x80 (the
  // byte shuffles' zero).
  bool decimalPlaces = false;
  alignas(64) std::array<std::array<uint8_t, kLineUnits>, 3> placeIndex{};

  // Whole lines laid out as one template, for writers that make a block of blockLines lines (one
  // line when the lines are numbered, its number written around it) from the blockInput bytes of
  // one load, 64 units a store. The line's template (blockLineUnits units) holds the prefix, the
  // values and, unless the number follows it, the line end.
  enum class BlockKind : uint8_t {
    None,
    // Nibble digits and constants: per block, the digits of every byte's two nibbles are made
    // into a pool of 128 units beside the constants; each unit is one of the pool.
    HexPool,
    // Decimal places and constants: the same with the hundreds, tens and ones of each byte.
    DecimalPool,
    // Bit digits and constants: each unit is its constant, or the one digit where its bit is set.
    Bits,
  };
  static constexpr size_t kBlockUnits = 512;
  BlockKind blockKind = BlockKind::None;
  uint32_t blockLines = 0;
  uint32_t blockInput = 0;
  size_t blockLineUnits = 0;
  size_t blockUnits = 0;
  size_t blockPieces = 0;  // 64-unit stores per block
  // Per unit of the block: its place in the pool, or (Bits) the byte its value is.
  alignas(64) std::array<uint8_t, kBlockUnits> blockIndex{};
  alignas(64) std::array<uint8_t, kBlockUnits> blockConstant{};  // Bits: the constant, zero digit
  alignas(64) std::array<uint8_t, kBlockUnits> blockBitOf{};     // Bits: a bit hole's mask
  // The pool's constants at their places (the digits' places zero, or the zero digit where the
  // digit is added to it).
  alignas(64) std::array<uint8_t, 128> blockPool{};
  // A whole line but its number (the prefix, the values and, unless the number follows them,
  // the line end) as one pattern, when its values are constants and one kind of digits (bits,
  // decimal places or nibbles), at most 16 of them, and it fits kLineUnits; lineUnits 0
  // otherwise. Per unit, for bits: the value whose byte it reads (0x80, the byte shuffles' zero,
  // for a constant), the bit it tests (0xFF for a constant: never set in a zero byte), and its
  // text when the bit is clear (the zero digit; a set bit adds one); for decimal places
  // (hundreds, tens, ones) and nibbles (high, low): per place, the value whose digit it is (else
  // 0x80), and its constant (0 for a digit).
  size_t lineUnits = 0;
  // Unnumbered lines of few values are laid out patternLines at a time, as many as take the
  // fewest 32-unit stores a line with their bytes in one 16-byte load; numbered lines one.
  size_t patternLines = 1;
  alignas(64) std::array<uint8_t, kLineUnits> lineIndex{};
  alignas(64) std::array<uint8_t, kLineUnits> lineBit{};
  alignas(64) std::array<uint8_t, kLineUnits> lineConstant{};
  enum class PatternKind : uint8_t { Bits, Decimal, Nibbles };
  PatternKind patternKind = PatternKind::Bits;
  alignas(64) std::array<std::array<uint8_t, kLineUnits>, 3> linePlaces{};
};

template <class Unit>
struct Plan;

// The kernel of isa for the plan's options, or one with a null write when isa has none for them.
LineKernel PlanLineKernel(const Plan<char>& plan, KernelIsa isa);

#if VX_X86_KERNELS
// The writer of isa for a planned kernel's holes, or null when isa has none for them.
LineKernel::Writer Avx2Writer(const LineKernel& kernel);
LineKernel::Writer Avx512Writer(const LineKernel& kernel);
#endif
#if VX_WASM_KERNELS
LineKernel::Writer Simd128Writer(const LineKernel& kernel);
#endif

}  // namespace vx
