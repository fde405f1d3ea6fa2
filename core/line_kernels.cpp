#include "core/line_kernels.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "core/include_text_plan.h"
#include "core/output_cursor.h"

namespace vx {
namespace {

constexpr size_t kChunkUnits = 64;
constexpr uint32_t kFewestValues = 4;

// What one unit of every value's text is made of.
struct UnitSource {
  HoleKind kind = HoleKind::Constant;
  uint8_t bit = 0;
  uint8_t lookup = 0;
};

bool AllValues(const auto& matches) {
  for (int value = 0; value < 256; ++value) {
    if (!matches(static_cast<uint8_t>(value))) return false;
  }
  return true;
}

// Classifies unit p of the equally long texts (bits before nibbles: a nibble table also fits one
// bit of a nibble), sharing the nibble digits, the bit digits and the
// lookup tables with the units classified before; false when no hole fits.
bool ClassifyUnit(const std::array<Units<char>, 256>& texts, size_t p, LineKernel& kernel,
                  bool& nibblesSeen, bool& bitsSeen, UnitSource& source) {
  const auto at = [&](int value) { return texts[value][p]; };
  if (AllValues([&](uint8_t v) { return at(v) == at(0); })) {
    source.kind = HoleKind::Constant;
    return true;
  }
  for (uint8_t bit = 0; bit < 8; ++bit) {
    const char zero = at(0);
    const char one = at(1 << bit);
    const bool fits = AllValues([&](uint8_t v) { return at(v) == ((v >> bit) & 1 ? one : zero); });
    if (fits && (!bitsSeen || (zero == kernel.bitZero && one == kernel.bitOne))) {
      kernel.bitZero = zero;
      kernel.bitOne = one;
      bitsSeen = true;
      source.kind = HoleKind::Bit;
      source.bit = bit;
      return true;
    }
  }
  for (const bool high : {true, false}) {
    std::array<char, 16> digits{};
    for (int n = 0; n < 16; ++n) digits[n] = at(high ? n << 4 : n);
    const bool fits = AllValues([&](uint8_t v) { return at(v) == digits[high ? v >> 4 : v & 15]; });
    if (fits && (!nibblesSeen || digits == kernel.nibbleDigits)) {
      kernel.nibbleDigits = digits;
      nibblesSeen = true;
      source.kind = high ? HoleKind::HighNibble : HoleKind::LowNibble;
      return true;
    }
  }
  std::array<char, 256> table{};
  for (int v = 0; v < 256; ++v) table[v] = at(v);
  source.kind = HoleKind::Lookup;
  for (size_t t = 0; t < kernel.lookups; ++t) {
    if (kernel.lookup[t] == table) {
      source.lookup = static_cast<uint8_t>(t);
      return true;
    }
  }
  if (kernel.lookups == LineKernel::kMaxLookups) return false;
  source.lookup = static_cast<uint8_t>(kernel.lookups);
  kernel.lookup[kernel.lookups++] = table;
  return true;
}

// Spreads the sources of one value's units over the units of a chunk or a line of values.
void LayOutChunk(const std::array<UnitSource, kChunkUnits>& sources, const std::string_view first,
                 LineKernel& kernel) {
  const size_t units = kernel.valueUnits;
  for (size_t j = 0; j < LineKernel::kLineUnits; ++j) {
    const size_t p = j % units;
    const UnitSource& source = sources[p];
    const bool high = source.kind == HoleKind::HighNibble;
    const bool nibble = high || source.kind == HoleKind::LowNibble;
    const bool bit = source.kind == HoleKind::Bit;
    kernel.valueIndex[j] = static_cast<uint8_t>(j / units);
    kernel.constant[j] = static_cast<uint8_t>(source.kind == HoleKind::Constant ? first[p]
                                              : bit                             ? kernel.bitZero
                                                                                : 0);
    kernel.bitOf[j] = bit ? static_cast<uint8_t>(1u << source.bit) : 0;
    kernel.highNibbleBytes[j] = high ? 0xFF : 0;
    kernel.nibbleBytes[j] = nibble ? 0xFF : 0;
    if (j >= kChunkUnits) continue;
    const uint64_t mask = uint64_t{1} << j;
    if (high) kernel.highNibbleBits |= mask;
    if (nibble) kernel.nibbleBits |= mask;
    if (bit) kernel.bitBits |= mask;
    if (source.kind == HoleKind::Lookup) kernel.lookupBits[source.lookup] |= mask;
  }
}

// The decimal place (0 hundreds, 1 tens, 2 ones) whose digits table holds, or -1.
int DecimalPlaceOf(const std::array<char, 256>& table) {
  for (int place = 0; place < 3; ++place) {
    const int divisor = place == 0 ? 100 : place == 1 ? 10 : 1;
    if (AllValues([&](uint8_t v) { return table[v] == '0' + v / divisor % 10; })) return place;
  }
  return -1;
}

// Marks the kernel's lookups as decimal places when each of them is one.
void PlanDecimalPlaces(LineKernel& kernel) {
  if (kernel.lookups == 0) return;
  for (auto& index : kernel.placeIndex) index.fill(0x80);
  for (size_t t = 0; t < kernel.lookups; ++t) {
    const int place = DecimalPlaceOf(kernel.lookup[t]);
    if (place < 0) return;
    for (size_t j = 0; j < LineKernel::kLineUnits; ++j) {
      // Unit j is unit j % valueUnits of its value, which is among the first 64.
      if ((kernel.lookupBits[t] >> (j % kernel.valueUnits)) & 1) {
        kernel.placeIndex[place][j] = kernel.valueIndex[j];
      }
    }
  }
  kernel.decimalPlaces = true;
}

// The fixed-width holes of the plan's values; false when the values differ in length or some
// unit fits no hole.
bool PlanFixedValues(const Plan<char>& plan, LineKernel& kernel,
                     std::array<UnitSource, kChunkUnits>& sources) {
  const size_t units = plan.withComma[0].size();
  if (units < 2 || units > kChunkUnits) return false;
  for (int v = 0; v < 256; ++v) {
    if (plan.fill[v] != 0 || plan.withComma[v].size() != units) return false;
  }
  kernel.valueUnits = units;
  bool nibblesSeen = false;
  bool bitsSeen = false;
  for (size_t p = 0; p < units; ++p) {
    if (!ClassifyUnit(plan.withComma, p, kernel, nibblesSeen, bitsSeen, sources[p])) return false;
  }
  LayOutChunk(sources, plan.withComma[0], kernel);
  return true;
}

// Decimal digits without zero fill: each value in a lane of four units, hundreds, tens, ones and
// the comma, of which the leading zeros are dropped when written.
bool PlanUnfilledDecimal(const Plan<char>& plan, LineKernel& kernel) {
  for (int v = 0; v < 256; ++v) {
    if (plan.fill[v] != 0 || plan.withComma[v] != std::to_string(v) + ",") return false;
  }
  kernel.valueUnits = 4;
  kernel.unfilledDecimal = true;
  kernel.lookups = 3;
  for (int v = 0; v < 256; ++v) {
    kernel.lookup[0][v] = static_cast<char>('0' + v / 100);
    kernel.lookup[1][v] = static_cast<char>('0' + v / 10 % 10);
    kernel.lookup[2][v] = static_cast<char>('0' + v % 10);
  }
  std::array<UnitSource, kChunkUnits> sources{};
  for (uint8_t p = 0; p < 3; ++p) sources[p] = {HoleKind::Lookup, 0, p};
  LayOutChunk(sources, "000,", kernel);
  return true;
}

// One unit of a line's template: a constant, or a unit of the value at its place in the line.
struct TemplateUnit {
  UnitSource source;
  uint8_t value = 0;
  char constant = 0;
};

// The units of one line: the prefix, the values (the last one without its comma where it has
// none) and the line end, unless the line's number comes before it.
std::vector<TemplateUnit> LineTemplate(const Plan<char>& plan, const LineKernel& kernel,
                                       const std::array<UnitSource, kChunkUnits>& sources) {
  std::vector<TemplateUnit> units;
  for (const char c : plan.prefix) units.push_back({{}, 0, c});
  for (uint32_t value = 0; value < plan.bytesPerLine; ++value) {
    const bool last = value + 1 == plan.bytesPerLine;
    const size_t count = kernel.valueUnits - (last && kernel.dropComma ? 1 : 0);
    for (size_t p = 0; p < count; ++p) {
      const UnitSource& source = sources[p];
      const char constant = source.kind == HoleKind::Constant ? plan.withComma[0][p]
                            : source.kind == HoleKind::Bit    ? kernel.bitZero
                                                              : '\0';
      units.push_back({source, static_cast<uint8_t>(value), constant});
    }
  }
  if (plan.lineNumberMode != LineNumberMode::NumberAfter) {
    for (size_t u = 0; u < plan.lineEndUnits; ++u) units.push_back({{}, 0, plan.lineEnd[u]});
  }
  return units;
}

// The most input bytes a block of the kind takes, for a template of these distinct constants;
// 0 when the pool has no room for them.
uint32_t MostBlockInput(LineKernel::BlockKind kind, size_t constants) {
  switch (kind) {
    case LineKernel::BlockKind::HexPool:
      // The low nibbles' digits and the high ones' take the first bytes of the pool's halves;
      // the constants the rest of both.
      return constants > 2 * (kChunkUnits - 1)
                 ? 0
                 : static_cast<uint32_t>(kChunkUnits - (constants + 1) / 2);
    case LineKernel::BlockKind::DecimalPool:
      return constants > 32 ? 0 : 32;
    case LineKernel::BlockKind::Bits:
      return kChunkUnits;
    case LineKernel::BlockKind::None:
      break;
  }
  return 0;
}

// How many lines a block holds: as many as keep the most of its stores' units in use.
uint32_t LinesPerBlock(size_t lineUnits, uint32_t perLine, uint32_t mostInput, bool numbered) {
  const uint32_t most = std::min(numbered ? 1 : mostInput, mostInput / perLine);
  uint32_t best = 0;
  size_t bestPieces = 1;
  for (uint32_t lines = 1; lines <= most && lines * lineUnits <= LineKernel::kBlockUnits; ++lines) {
    const size_t pieces = (lines * lineUnits + kChunkUnits - 1) / kChunkUnits;
    // lines / pieces at least best / bestPieces: the units used per store.
    if (lines * bestPieces >= best * pieces) {
      best = lines;
      bestPieces = pieces;
    }
  }
  return best;
}

// The place of each unit of a block in the pool, and the pool's constants.
void LayOutPool(const std::vector<TemplateUnit>& line, uint32_t perLine, LineKernel& kernel) {
  const bool hex = kernel.blockKind == LineKernel::BlockKind::HexPool;
  const uint32_t input = kernel.blockInput;
  std::array<int, 3> placeOf{};
  for (size_t t = 0; t < kernel.lookups; ++t) placeOf[t] = DecimalPlaceOf(kernel.lookup[t]);
  // Decimal digits are packed from 16-bit lanes, eight bytes a 16-unit lane of the pool:
  // hundreds and tens in its first half, ones and the constants in its second.
  const auto decimalAt = [](uint32_t byte, int place) {
    const uint32_t lane = 16 * (byte / 8) + byte % 8;
    return static_cast<uint8_t>(place == 0 ? lane : place == 1 ? lane + 8 : 64 + lane);
  };
  const auto constantAt = [&](size_t slot) {
    if (!hex) return static_cast<uint8_t>(64 + 16 * (slot / 8) + 8 + slot % 8);
    const size_t perHalf = kChunkUnits - input;
    return static_cast<uint8_t>(slot < perHalf ? input + slot : 64 + input + slot - perHalf);
  };
  kernel.blockPool.fill(0);
  if (!hex) {
    for (uint32_t byte = 0; byte < 32; ++byte) kernel.blockPool[decimalAt(byte, 2)] = '0';
  }
  std::array<int, 256> slotOf{};
  slotOf.fill(-1);
  size_t slots = 0;
  for (size_t j = 0; j < kernel.blockUnits; ++j) {
    const TemplateUnit& unit = line[j % line.size()];
    const auto byte = static_cast<uint32_t>(j / line.size() * perLine + unit.value);
    uint8_t& index = kernel.blockIndex[j];
    switch (unit.source.kind) {
      case HoleKind::LowNibble:
        index = static_cast<uint8_t>(byte);
        break;
      case HoleKind::HighNibble:
        index = static_cast<uint8_t>(64 + byte);
        break;
      case HoleKind::Lookup:
        index = decimalAt(byte, placeOf[unit.source.lookup]);
        break;
      default: {
        int& slot = slotOf[static_cast<uint8_t>(unit.constant)];
        if (slot < 0) {
          slot = static_cast<int>(slots++);
          kernel.blockPool[constantAt(static_cast<size_t>(slot))] =
              static_cast<uint8_t>(unit.constant);
        }
        index = constantAt(static_cast<size_t>(slot));
      }
    }
  }
}

// Each unit of a block of bit digits: the byte of its value, its constant and its bit.
void LayOutBits(const std::vector<TemplateUnit>& line, uint32_t perLine, LineKernel& kernel) {
  for (size_t j = 0; j < kernel.blockUnits; ++j) {
    const TemplateUnit& unit = line[j % line.size()];
    const bool bit = unit.source.kind == HoleKind::Bit;
    kernel.blockIndex[j] = static_cast<uint8_t>(j / line.size() * perLine + unit.value);
    kernel.blockConstant[j] = static_cast<uint8_t>(unit.constant);
    kernel.blockBitOf[j] = bit ? static_cast<uint8_t>(1u << unit.source.bit) : 0;
  }
}

// Lays the lines out as blocks when the values' holes are all of one kind a block writer
// makes; leaves blockKind None otherwise.
void PlanBlocks(const Plan<char>& plan, const std::array<UnitSource, kChunkUnits>& sources,
                LineKernel& kernel) {
  using Kind = LineKernel::BlockKind;
  const bool nibbles = kernel.nibbleBits != 0;
  const bool bits = kernel.bitBits != 0;
  const bool lookups = kernel.lookups > 0;
  const Kind kind = !bits && !lookups                                      ? Kind::HexPool
                    : bits && !nibbles && !lookups                         ? Kind::Bits
                    : lookups && kernel.decimalPlaces && !nibbles && !bits ? Kind::DecimalPool
                                                                           : Kind::None;
  const uint64_t valueUnits = uint64_t{plan.bytesPerLine} * kernel.valueUnits;
  if (kind == Kind::None || plan.prefix.size() + valueUnits > LineKernel::kBlockUnits) return;
  const std::vector<TemplateUnit> line = LineTemplate(plan, kernel, sources);
  std::array<bool, 256> seen{};
  size_t constants = 0;
  for (const TemplateUnit& unit : line) {
    bool& known = seen[static_cast<uint8_t>(unit.constant)];
    if (unit.source.kind != HoleKind::Constant || known) continue;
    known = true;
    ++constants;
  }
  const uint32_t lines =
      LinesPerBlock(line.size(), plan.bytesPerLine, MostBlockInput(kind, constants),
                    plan.lineNumberMode != LineNumberMode::NoLineNumber);
  if (lines == 0) return;
  kernel.blockKind = kind;
  kernel.blockLines = lines;
  kernel.blockInput = lines * plan.bytesPerLine;
  kernel.blockLineUnits = line.size();
  kernel.blockUnits = lines * line.size();
  kernel.blockPieces = (kernel.blockUnits + kChunkUnits - 1) / kChunkUnits;
  if (kind == Kind::Bits) {
    LayOutBits(line, plan.bytesPerLine, kernel);
  } else {
    LayOutPool(line, plan.bytesPerLine, kernel);
  }
}

// How many lines of units each, perLine values, one pattern holds: of those whose values fit one
// 16-byte load and whose units fit the pattern, the most of those that take the fewest 32-unit
// stores a line.
size_t PatternLines(size_t units, size_t perLine) {
  const size_t most = std::min(16 / perLine, LineKernel::kLineUnits / units);
  size_t best = 1;
  for (size_t lines = 2; lines <= most; ++lines) {
    // Fewer stores a line: stores(lines) / lines below stores(best) / best.
    if ((lines * units + 31) / 32 * best <= (best * units + 31) / 32 * lines) best = lines;
  }
  return best;
}

// Lays out a line of a kernel of one kind of digits as one pattern (see
// LineKernel::lineUnits), once its line parts are planned.
void PlanLinePattern(LineKernel& kernel) {
  const size_t prefixUnits = kernel.prefix.size();
  const size_t valuesUnits = kernel.perLine * kernel.valueUnits - (kernel.dropComma ? 1 : 0);
  const size_t endUnits =
      kernel.lineNumbers == LineNumberMode::NumberAfter ? 0 : kernel.lineEndUnits;
  const size_t units = prefixUnits + valuesUnits + endUnits;
  const bool bits = kernel.bitBits != 0 && kernel.bitOne == kernel.bitZero + 1 &&
                    kernel.lookups == 0 && kernel.nibbleBits == 0;
  const bool decimal = kernel.decimalPlaces && !kernel.unfilledDecimal && kernel.bitBits == 0 &&
                       kernel.nibbleBits == 0;
  const bool nibbles = kernel.nibbleBits != 0 && kernel.bitBits == 0 && kernel.lookups == 0;
  if ((!bits && !decimal && !nibbles) || kernel.perLine > 16 || units > LineKernel::kLineUnits) {
    return;
  }
  const size_t lines =
      kernel.lineNumbers == LineNumberMode::NoLineNumber ? PatternLines(units, kernel.perLine) : 1;
  kernel.lineIndex.fill(0x80);
  kernel.lineBit.fill(0xFF);
  kernel.lineConstant.fill(0);
  for (auto& places : kernel.linePlaces) places.fill(0x80);
  for (size_t line = 0; line < lines; ++line) {
    const size_t start = line * units;
    const auto byte = static_cast<uint8_t>(line * kernel.perLine);
    std::copy(kernel.prefix.begin(), kernel.prefix.end(), kernel.lineConstant.begin() + start);
    for (size_t j = 0; j < valuesUnits; ++j) {
      const size_t at = start + prefixUnits + j;
      kernel.lineConstant[at] = kernel.constant[j];
      for (size_t place = 0; place < 3 && decimal; ++place) {
        const uint8_t value = kernel.placeIndex[place][j];
        if (value != 0x80) kernel.linePlaces[place][at] = static_cast<uint8_t>(byte + value);
      }
      if (nibbles && kernel.nibbleBytes[j] != 0) {
        const size_t place = kernel.highNibbleBytes[j] != 0 ? 0 : 1;
        kernel.linePlaces[place][at] = static_cast<uint8_t>(byte + kernel.valueIndex[j]);
      }
      if (kernel.bitOf[j] == 0) continue;
      kernel.lineIndex[at] = static_cast<uint8_t>(byte + kernel.valueIndex[j]);
      kernel.lineBit[at] = kernel.bitOf[j];
    }
    for (size_t j = 0; j < endUnits; ++j) {
      kernel.lineConstant[start + prefixUnits + valuesUnits + j] =
          static_cast<uint8_t>(kernel.lineEnd[j]);
    }
  }
  kernel.lineUnits = units;
  kernel.patternLines = lines;
  using Kind = LineKernel::PatternKind;
  kernel.patternKind = decimal ? Kind::Decimal : nibbles ? Kind::Nibbles : Kind::Bits;
}

KernelIsa DetectedIsa() {
  if (CanRunKernels(KernelIsa::Avx512)) return KernelIsa::Avx512;
  if (CanRunKernels(KernelIsa::Avx2)) return KernelIsa::Avx2;
  if (CanRunKernels(KernelIsa::Simd128)) return KernelIsa::Simd128;
  return KernelIsa::Scalar;
}

KernelIsa ChosenIsa() {
  KernelIsa isa = DetectedIsa();
  if (const char* named = std::getenv("VXT_KERNEL")) {
    for (const KernelIsa lower : {KernelIsa::Scalar, KernelIsa::Simd128, KernelIsa::Avx2}) {
      if (std::string_view(named) == KernelIsaName(lower)) isa = std::min(isa, lower);
    }
  }
  return isa;
}

}  // namespace

const char* KernelIsaName(KernelIsa isa) {
  switch (isa) {
    case KernelIsa::Simd128:
      return "simd128";
    case KernelIsa::Avx2:
      return "avx2";
    case KernelIsa::Avx512:
      return "avx512";
    case KernelIsa::Scalar:
      break;
  }
  return "scalar";
}

bool CanRunKernels(KernelIsa isa) {
#if VX_X86_KERNELS
  // Beside the vector sets: popcnt (which every AVX2 processor has) counts separators, and BMI2's
  // pdep (which every AVX-512 VBMI2 processor has) finds the decoder's last separator.
  switch (isa) {
    case KernelIsa::Avx2:
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    case KernelIsa::Avx512:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
             __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi2");
    case KernelIsa::Simd128:
    case KernelIsa::Scalar:
      break;
  }
#endif
  // Every engine that loads the web build's module runs its SIMD instructions.
  if (isa == KernelIsa::Simd128) return VX_WASM_KERNELS != 0;
  return isa == KernelIsa::Scalar;
}

namespace {
std::atomic<KernelIsa> kernelLimit{KernelIsa::Avx512};
}  // namespace

KernelIsa BestKernelIsa() {
  static const KernelIsa isa = ChosenIsa();
  return std::min(isa, kernelLimit.load(std::memory_order_relaxed));
}

void LimitKernels(KernelIsa strongest) { kernelLimit.store(strongest, std::memory_order_relaxed); }

LineKernel PlanLineKernel(const Plan<char>& plan, KernelIsa isa) {
  LineKernel kernel;
  kernel.isa = isa;
  if (isa == KernelIsa::Scalar || !CanRunKernels(isa)) return kernel;
  std::array<UnitSource, kChunkUnits> sources{};
  const bool fixed = PlanFixedValues(plan, kernel, sources);
  if (!fixed) {
    kernel = LineKernel{};
    kernel.isa = isa;
    if (!PlanUnfilledDecimal(plan, kernel)) return kernel;
  }
  PlanDecimalPlaces(kernel);
  kernel.perLine = plan.bytesPerLine;
  kernel.dropComma = !plan.arrayMode && plan.separatorUnits != 0;
  if (fixed && isa == KernelIsa::Avx512) PlanBlocks(plan, sources, kernel);
  kernel.lineNumbers = plan.lineNumberMode;
  kernel.lineStep = plan.lineStep;
  kernel.prefix = plan.prefix;
  kernel.prefixFitsSlot = plan.prefix.size() <= kernel.prefixSlot.size();
  if (kernel.prefixFitsSlot)
    std::copy(plan.prefix.begin(), plan.prefix.end(), kernel.prefixSlot.begin());
  kernel.lineEnd = plan.lineEnd;
  kernel.lineEndUnits = plan.lineEndUnits;
  // The line number before, the prefix, the values, the line number after and the line end.
  const uint64_t room =
      uint64_t{11} + plan.prefix.size() + uint64_t{plan.bytesPerLine} * kernel.valueUnits + 12 + 2;
  if (room + LineKernel::kSpareUnits > kRoomUnits) return kernel;
  kernel.lineRoom = static_cast<size_t>(room);
  PlanLinePattern(kernel);
  // Lines of a few values are written faster by the slot path, which has no chunks to set up,
  // unless the AVX2 writer makes them from a pattern.
  const bool pattern = isa == KernelIsa::Avx2 && kernel.lineUnits != 0;
  if (plan.bytesPerLine < kFewestValues && !pattern) return kernel;
#if VX_X86_KERNELS
  if (isa == KernelIsa::Avx512) kernel.write = Avx512Writer(kernel);
  if (isa == KernelIsa::Avx2) kernel.write = Avx2Writer(kernel);
#endif
#if VX_WASM_KERNELS
  if (isa == KernelIsa::Simd128) kernel.write = Simd128Writer(kernel);
#endif
  return kernel;
}

}  // namespace vx
