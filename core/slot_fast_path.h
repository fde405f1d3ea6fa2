// The engine's fast path: where every value with its separator fits a slot of 8, 16 or 32 bytes, a
// value is written by copying its whole slot and moving the cursor by the value's length, which
// the slot's last unit holds; whole lines are written in groups with a single room check.
// Internal to the engine's files.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "core/code_units.h"
#include "core/conversion_options.h"
#include "core/output_cursor.h"

namespace vx {

// Values written per batch when a line is too long to be written whole; a batch fits
// kRoomUnits even with the largest slots.
inline constexpr size_t kBatchValues = 256;

// The data prefix is copied with one fixed-size copy when it fits this many bytes.
inline constexpr size_t kPrefixSlotBytes = 32;

template <class Unit>
struct Plan;

// The slots of the 256 values and what the line writer needs beside them.
template <class Unit>
struct SlotTable {
  size_t slotBytes = 0;  // 8, 16 or 32; 0 when some value does not fit a slot
  std::vector<Unit> slots;
  size_t uniformLength = 0;   // the length that every value with its separator has, else 0
  size_t separatorUnits = 1;  // the units of the separator: 0 or 1
  bool prefixFitsSlot = false;
  std::array<Unit, kPrefixSlotBytes / sizeof(Unit)> prefixSlot{};
  size_t lineUnits = 0;  // room one whole line takes; 0 leaves lines to the value batches
};

// The slots of the values' texts with their separators of separatorUnits, for lines of
// bytesPerLine values after prefix; slotBytes 0 when a value has a zero fill of its own or does
// not fit 32 bytes.
template <class Unit>
SlotTable<Unit> PlanSlots(const std::array<Units<Unit>, 256>& withComma,
                          const std::array<uint64_t, 256>& fill, const Units<Unit>& prefix,
                          uint32_t bytesPerLine, size_t separatorUnits = 1) {
  SlotTable<Unit> table;
  table.separatorUnits = separatorUnits;
  size_t longest = 0;
  size_t shortest = std::numeric_limits<size_t>::max();
  for (int value = 0; value < 256; ++value) {
    if (fill[value] != 0) return table;
    longest = std::max(longest, withComma[value].size());
    shortest = std::min(shortest, withComma[value].size());
  }
  const size_t bytes = (longest + 1) * sizeof(Unit);  // one more unit for the length
  table.slotBytes = bytes <= 8 ? 8 : bytes <= 16 ? 16 : bytes <= 32 ? 32 : 0;
  if (table.slotBytes == 0) return table;
  const size_t slotUnits = table.slotBytes / sizeof(Unit);
  table.slots.assign(256 * slotUnits, Unit{});
  for (int value = 0; value < 256; ++value) {
    const Units<Unit>& text = withComma[value];
    std::copy(text.begin(), text.end(), table.slots.begin() + value * slotUnits);
    table.slots[value * slotUnits + slotUnits - 1] = static_cast<Unit>(text.size());
  }
  table.uniformLength = shortest == longest ? longest : 0;
  table.prefixFitsSlot = prefix.size() <= table.prefixSlot.size();
  if (table.prefixFitsSlot) std::copy(prefix.begin(), prefix.end(), table.prefixSlot.begin());
  const uint64_t lineUnits = uint64_t{11} + std::max(prefix.size(), table.prefixSlot.size()) +
                             uint64_t{bytesPerLine} * slotUnits + 14;
  table.lineUnits = lineUnits <= kRoomUnits ? static_cast<size_t>(lineUnits) : 0;
  return table;
}

// Copies a whole slot to out; returns the length of the value it holds.
template <size_t SlotBytes, class Unit>
size_t CopySlot(Unit* out, const Unit* slot) {
  constexpr size_t kSlotUnits = SlotBytes / sizeof(Unit);
  if constexpr (SlotBytes == 8 && std::endian::native == std::endian::little) {
    // The length is the top unit of the word already loaded.
    uint64_t word;
    std::memcpy(&word, slot, 8);
    std::memcpy(out, &word, 8);
    return static_cast<size_t>(word >> (64 - 8 * sizeof(Unit)));
  } else {
    std::memcpy(out, slot, SlotBytes);
    return static_cast<size_t>(slot[kSlotUnits - 1]);
  }
}

// Complete lines, none holding the input's last byte, numbered from lineNumber on; returns the
// number of the line after them. Where all values are equally long, the place of each value is
// known before its length is read. Kept out of line: inlined into SlotWholeLines, the loop of
// equally long values ran short of registers and measured about 8% slower.
template <size_t SlotBytes, bool Uniform, class Unit, class Cursor>
[[gnu::noinline]] uint32_t SlotLines(const Plan<Unit>& plan, Cursor& cursor, const uint8_t* bytes,
                                     size_t lines, uint32_t lineNumber) {
  constexpr size_t kSlotUnits = SlotBytes / sizeof(Unit);
  const SlotTable<Unit>& fast = plan.fast;
  const Unit* const slots = fast.slots.data();
  const uint32_t perLine = plan.bytesPerLine;
  const size_t length = fast.uniformLength;
  const size_t dropComma = plan.arrayMode ? 0 : plan.separatorUnits;
  const LineNumberMode mode = plan.lineNumberMode;
  const bool prefixFitsSlot = fast.prefixFitsSlot;
  const Unit* const prefix = prefixFitsSlot ? fast.prefixSlot.data() : plan.prefix.data();
  const size_t prefixUnits = plan.prefix.size();
  const uint32_t step = plan.lineStep;
  const size_t linesPerRoom = kRoomUnits / fast.lineUnits;
  const Unit lineEnd0 = plan.lineEnd[0];
  const Unit lineEnd1 = plan.lineEnd[1];
  const size_t lineEndUnits = plan.lineEndUnits;
  while (lines > 0) {
    const size_t group = std::min(lines, linesPerRoom);
    cursor.Room(group * fast.lineUnits);
    Unit* out = cursor.at;
    for (size_t line = 0; line < group; ++line) {
      if (mode == LineNumberMode::NumberFirst) out = WriteLineNumber(out, lineNumber);
      if (prefixFitsSlot) {
        std::memcpy(out, prefix, kPrefixSlotBytes);
      } else {
        std::memcpy(out, prefix, prefixUnits * sizeof(Unit));
      }
      out += prefixUnits;
      if constexpr (Uniform) {
        for (uint32_t i = 0; i < perLine; ++i) {
          CopySlot<SlotBytes>(out + i * length, slots + bytes[i] * kSlotUnits);
        }
        out += perLine * length;
      } else {
        uint32_t i = 0;
        for (; i + 8 <= perLine; i += 8) {
          for (uint32_t k = 0; k < 8; ++k) {
            out += CopySlot<SlotBytes>(out, slots + bytes[i + k] * kSlotUnits);
          }
        }
        for (; i < perLine; ++i) out += CopySlot<SlotBytes>(out, slots + bytes[i] * kSlotUnits);
      }
      bytes += perLine;
      out -= dropComma;
      if (mode == LineNumberMode::NumberAfter) {
        *out++ = static_cast<Unit>(';');
        out = WriteLineNumber(out, lineNumber);
      }
      out[0] = lineEnd0;
      out[1] = lineEnd1;
      out += lineEndUnits;
      lineNumber += step;
    }
    cursor.at = out;
    lines -= group;
  }
  return lineNumber;
}

// SlotLines with the plan's slot size; the plan must have a lineUnits.
template <class Unit, class Cursor>
uint32_t SlotWholeLines(const Plan<Unit>& plan, Cursor& cursor, const uint8_t* bytes, size_t lines,
                        uint32_t lineNumber) {
  const bool uniform = plan.fast.uniformLength != 0;
  switch (plan.fast.slotBytes) {
    case 8:
      return uniform ? SlotLines<8, true>(plan, cursor, bytes, lines, lineNumber)
                     : SlotLines<8, false>(plan, cursor, bytes, lines, lineNumber);
    case 16:
      return uniform ? SlotLines<16, true>(plan, cursor, bytes, lines, lineNumber)
                     : SlotLines<16, false>(plan, cursor, bytes, lines, lineNumber);
    default:
      return uniform ? SlotLines<32, true>(plan, cursor, bytes, lines, lineNumber)
                     : SlotLines<32, false>(plan, cursor, bytes, lines, lineNumber);
  }
}

// Writes count values, each followed by its separator, except that the last one has it only
// when lastHasComma.
template <size_t SlotBytes, class Unit, class Cursor>
void SlotValues(const SlotTable<Unit>& fast, Cursor& cursor, const uint8_t* bytes, size_t count,
                bool lastHasComma) {
  constexpr size_t kSlotUnits = SlotBytes / sizeof(Unit);
  const Unit* const slots = fast.slots.data();
  while (count > 0) {
    const size_t batch = std::min(count, kBatchValues);
    cursor.Room(batch * kSlotUnits);
    Unit* out = cursor.at;
    for (size_t i = 0; i < batch; ++i)
      out += CopySlot<SlotBytes>(out, slots + bytes[i] * kSlotUnits);
    bytes += batch;
    count -= batch;
    if (count == 0 && !lastHasComma) out -= fast.separatorUnits;
    cursor.at = out;
  }
}

}  // namespace vx
