// The rules of the include text over a plan and an output: lines opened by their number and the
// data prefix, values with their commas, lines closed by their number and CR LF. Internal to the
// engine's files; include_text_differential_test.cpp states the same rules plainly.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

#include "core/code_units.h"
#include "core/include_text.h"
#include "core/include_text_plan.h"
#include "core/line_kernels.h"
#include "core/output_cursor.h"
#include "core/slot_fast_path.h"

namespace vx {

template <class Unit, IncludeTextOutput<Unit> Output>
class Engine {
 public:
  Engine(const Plan<Unit>& plan, Output& output)
      : plan_(plan), cursor_(output), lineNumber_(plan.lineStart) {}

  void Run(ByteSource& input) {
    // One byte is held back until the next block shows whether it was the last.
    std::span<const uint8_t> block = input.NextBlock();
    while (!block.empty()) {
      Feed(block.data(), block.size() - 1, false);
      const uint8_t held = block.back();
      block = input.NextBlock();
      Feed(&held, 1, block.empty());
      if (cursor_.stopped()) break;
    }
    cursor_.Close();
  }

 private:
  // Writes count bytes; when endsInput, the last of them is the input's last byte.
  void Feed(const uint8_t* bytes, size_t count, bool endsInput) {
    while (count > 0) {
      if (valuesInLine_ == 0 && (plan_.fast.lineUnits != 0 || HasKernel())) {
        // Whole lines that do not hold the input's last byte differ from each other only in
        // their line numbers.
        const size_t lines = (endsInput ? count - 1 : count) / plan_.bytesPerLine;
        if (lines > 0) {
          WholeLines(bytes, lines);
          bytes += lines * plan_.bytesPerLine;
          count -= lines * plan_.bytesPerLine;
          continue;
        }
      }
      if (valuesInLine_ == 0) LineHead();
      const uint32_t free = plan_.bytesPerLine - valuesInLine_;
      const size_t take = std::min<size_t>(count, free);
      const bool completesLine = take == free;
      const bool endsText = endsInput && take == count;
      Values(bytes, take, !endsText && (!completesLine || plan_.arrayMode));
      bytes += take;
      count -= take;
      if (completesLine) {
        LineTail();
        valuesInLine_ = 0;
        lineNumber_ += plan_.lineStep;
      } else {
        valuesInLine_ += static_cast<uint32_t>(take);
      }
    }
  }

  bool HasKernel() const {
    if constexpr (std::is_same_v<Unit, char>) return plan_.kernel.write != nullptr;
    return false;
  }

  void WholeLines(const uint8_t* bytes, size_t lines) {
    if constexpr (std::is_same_v<Unit, char>) {
      const LineKernel& kernel = plan_.kernel;
      if (kernel.write != nullptr) {
        const size_t linesPerRoom = (kRoomUnits - LineKernel::kSpareUnits) / kernel.lineRoom;
        while (lines > 0) {
          const size_t group = std::min(lines, linesPerRoom);
          cursor_.Room(group * kernel.lineRoom + LineKernel::kSpareUnits);
          cursor_.at = kernel.write(kernel, cursor_.at, bytes, group, &lineNumber_);
          bytes += group * plan_.bytesPerLine;
          lines -= group;
        }
        return;
      }
    }
    lineNumber_ = SlotWholeLines(plan_, cursor_, bytes, lines, lineNumber_);
  }

  void LineHead() {
    if (plan_.lineNumberMode == LineNumberMode::NumberFirst) {
      cursor_.Room(11);
      cursor_.at = WriteLineNumber(cursor_.at, lineNumber_);
    }
    Append(plan_.prefix.data(), plan_.prefix.size());
  }

  void LineTail() {
    cursor_.Room(14);
    Unit*& out = cursor_.at;
    if (plan_.lineNumberMode == LineNumberMode::NumberAfter) {
      *out++ = static_cast<Unit>(';');
      out = WriteLineNumber(out, lineNumber_);
    }
    out[0] = plan_.lineEnd[0];
    out[1] = plan_.lineEnd[1];
    out += plan_.lineEndUnits;
  }

  // Writes count values, each followed by its separator, except that the last one has it only
  // when lastHasComma.
  void Values(const uint8_t* bytes, size_t count, bool lastHasComma) {
    switch (plan_.fast.slotBytes) {
      case 8:
        return SlotValues<8>(plan_.fast, cursor_, bytes, count, lastHasComma);
      case 16:
        return SlotValues<16>(plan_.fast, cursor_, bytes, count, lastHasComma);
      case 32:
        return SlotValues<32>(plan_.fast, cursor_, bytes, count, lastHasComma);
      default:
        return GeneralValues(bytes, count, lastHasComma);
    }
  }

  void GeneralValues(const uint8_t* bytes, size_t count, bool lastHasComma) {
    for (size_t i = 0; i < count; ++i) {
      const uint8_t value = bytes[i];
      const Units<Unit>& text = plan_.withComma[value];
      const bool comma = i + 1 < count || lastHasComma;
      Fill(plan_.fill[value]);
      Append(text.data(), comma ? text.size() : text.size() - plan_.separatorUnits);
    }
  }

  void Append(const Unit* data, size_t count) {
    while (count > 0) {
      const size_t piece = std::min(count, kRoomUnits);
      cursor_.Room(piece);
      cursor_.at = std::copy_n(data, piece, cursor_.at);
      data += piece;
      count -= piece;
    }
  }

  void Fill(uint64_t count) {
    while (count > 0) {
      const auto piece = static_cast<size_t>(std::min<uint64_t>(count, kRoomUnits));
      cursor_.Room(piece);
      cursor_.at = std::fill_n(cursor_.at, piece, static_cast<Unit>('0'));
      count -= piece;
    }
  }

  const Plan<Unit>& plan_;
  OutputCursor<Unit, Output> cursor_;
  uint32_t valuesInLine_ = 0;
  uint32_t lineNumber_;  // the signed line number's bit pattern, wrapping on overflow
};

}  // namespace vx
