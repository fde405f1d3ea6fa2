// Everything one conversion writes, rendered once before the first byte in the output's code
// units (UTF-16 for the window's text, UTF-8 for files). Internal to the engine's files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "core/code_units.h"
#include "core/conversion_options.h"
#include "core/line_kernels.h"
#include "core/slot_fast_path.h"
#include "core/text.h"
#include "core/value_text.h"

namespace vx {

// Zero fills up to this many digits are folded into the value's text.
inline constexpr uint64_t kFoldedFill = 64;

template <class Unit>
struct Plan {
  uint32_t bytesPerLine = 1;  // at least 1
  bool arrayMode = false;
  size_t separatorUnits = 1;  // after every value but a line's last (without arrayMode): 0 or 1
  LineNumberMode lineNumberMode = LineNumberMode::NoLineNumber;
  uint32_t lineStart = 0;  // the signed numbers' bit patterns
  uint32_t lineStep = 0;
  Units<Unit> prefix;
  // The line end; an LF alone leaves a second unit that the next write covers, so that every
  // line end is written as two units.
  std::array<Unit, 2> lineEnd{static_cast<Unit>('\r'), static_cast<Unit>('\n')};
  size_t lineEndUnits = 2;
  std::array<uint64_t, 256> fill{};          // zero digits before each value's text
  std::array<Units<Unit>, 256> withComma{};  // each value's text followed by its separator
  SlotTable<Unit> fast;                      // the fast path; slotBytes 0 when it does not apply
  LineKernel kernel;  // UTF-8 only: the vector line writer; write null when none applies
};

template <class Unit>
Plan<Unit> MakePlan(const ConversionOptions& options,
                    CarriedBytes carried = CarriedBytes::Replaced) {
  Plan<Unit> plan;
  plan.bytesPerLine = ValuesPerLine(options);
  plan.arrayMode = options.arrayMode;
  if (options.separator == ValueSeparator::None) plan.separatorUnits = 0;
  const auto mode = options.lineNumberMode;
  if (mode == LineNumberMode::NumberFirst || mode == LineNumberMode::NumberAfter) {
    plan.lineNumberMode = mode;
  }
  plan.lineStart = static_cast<uint32_t>(options.lineStart);
  plan.lineStep = static_cast<uint32_t>(options.lineStep);
  plan.prefix = Encode<Unit>(options.dataPrefix, carried);
  if (options.lineEnd == LineEnd::Lf) {
    plan.lineEnd = {static_cast<Unit>('\n'), static_cast<Unit>('\n')};
    plan.lineEndUnits = 1;
  }
  const ValueRenderer renderer(options);
  for (int value = 0; value < 256; ++value) {
    ValueParts parts = renderer.Render(static_cast<uint8_t>(value));
    if (parts.fill <= kFoldedFill) {
      parts.text.insert(0, parts.fill, u'0');
      parts.fill = 0;
    }
    plan.fill[value] = parts.fill;
    plan.withComma[value] = Encode<Unit>(parts.text, carried);
    if (plan.separatorUnits != 0) plan.withComma[value].push_back(static_cast<Unit>(','));
  }
  plan.fast =
      PlanSlots(plan.withComma, plan.fill, plan.prefix, plan.bytesPerLine, plan.separatorUnits);
  if constexpr (std::is_same_v<Unit, char>) plan.kernel = PlanLineKernel(plan, BestKernelIsa());
  return plan;
}

}  // namespace vx
