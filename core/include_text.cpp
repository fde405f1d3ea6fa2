#include "core/include_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/utf8.h"
#include "core/value_text.h"

namespace vx {
namespace {

// The most code units the engine asks an output for at once; an output always has this much
// room after a flush.
constexpr size_t kRoomUnits = 16384;

// Values written per batch when a line is too long to be written whole; a batch fits
// kRoomUnits even with the largest slots.
constexpr size_t kBatchValues = 256;

// Zero fills up to this many digits are folded into the value's text.
constexpr uint64_t kFoldedFill = 64;

// The data prefix is copied with one fixed-size copy when it fits this many bytes.
constexpr size_t kPrefixSlotBytes = 32;

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

uint64_t SaturatingAdd(uint64_t a, uint64_t b) {
  return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max()
                                                      : a + b;
}

uint64_t SaturatingMultiply(uint64_t a, uint64_t b) {
  return a != 0 && b > std::numeric_limits<uint64_t>::max() / a
             ? std::numeric_limits<uint64_t>::max()
             : a * b;
}

template <class Unit>
using Units = std::basic_string<Unit>;

template <class Unit>
Units<Unit> Encode(TextView text);

template <>
Text Encode<char16_t>(TextView text) {
  return Text(text);
}

template <>
std::string Encode<char>(TextView text) {
  return Utf8FromText(text);
}

// Writes the signed 32-bit number held in pattern as DecimalText does; at most 11 units.
template <class Unit>
Unit* WriteLineNumber(Unit* out, uint32_t pattern) {
  const bool negative = (pattern >> 31) != 0;
  uint32_t magnitude = negative ? 0u - pattern : pattern;
  Unit digits[10];
  int count = 0;
  do {
    digits[count++] = static_cast<Unit>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) *out++ = static_cast<Unit>('-');
  while (count > 0) *out++ = digits[--count];
  return out;
}

// Everything one conversion writes, rendered once in the output's code units.
template <class Unit>
struct Plan {
  uint32_t bytesPerLine = 1;  // at least 1
  bool arrayMode = false;
  LineNumberMode lineNumberMode = LineNumberMode::NoLineNumber;
  uint32_t lineStart = 0;  // the signed numbers' bit patterns
  uint32_t lineStep = 0;
  Units<Unit> prefix;
  std::array<uint64_t, 256> fill{};          // zero digits before each value's text
  std::array<Units<Unit>, 256> withComma{};  // each value's text followed by ","

  // The fast path, where every value with its comma fits a slot of slotBytes (else 0): a slot is
  // copied whole and the cursor moves by the value's length, which the slot's last unit holds.
  size_t slotBytes = 0;
  std::vector<Unit> slots;
  size_t uniformLength = 0;  // the length that every value with its comma has, else 0
  bool prefixFitsSlot = false;
  std::array<Unit, kPrefixSlotBytes / sizeof(Unit)> prefixSlot{};
  size_t lineUnits = 0;  // room one whole line takes; 0 leaves lines to the value batches
};

template <class Unit>
void PlanFastPath(Plan<Unit>& plan) {
  size_t longest = 0;
  size_t shortest = std::numeric_limits<size_t>::max();
  for (int value = 0; value < 256; ++value) {
    if (plan.fill[value] != 0) return;
    longest = std::max(longest, plan.withComma[value].size());
    shortest = std::min(shortest, plan.withComma[value].size());
  }
  const size_t bytes = (longest + 1) * sizeof(Unit);  // one more unit for the length
  plan.slotBytes = bytes <= 8 ? 8 : bytes <= 16 ? 16 : bytes <= 32 ? 32 : 0;
  if (plan.slotBytes == 0) return;
  const size_t slotUnits = plan.slotBytes / sizeof(Unit);
  plan.slots.assign(256 * slotUnits, Unit{});
  for (int value = 0; value < 256; ++value) {
    const Units<Unit>& text = plan.withComma[value];
    std::copy(text.begin(), text.end(), plan.slots.begin() + value * slotUnits);
    plan.slots[value * slotUnits + slotUnits - 1] = static_cast<Unit>(text.size());
  }
  plan.uniformLength = shortest == longest ? longest : 0;
  plan.prefixFitsSlot = plan.prefix.size() <= plan.prefixSlot.size();
  if (plan.prefixFitsSlot)
    std::copy(plan.prefix.begin(), plan.prefix.end(), plan.prefixSlot.begin());
  const uint64_t lineUnits = uint64_t{11} + std::max(plan.prefix.size(), plan.prefixSlot.size()) +
                             uint64_t{plan.bytesPerLine} * slotUnits + 14;
  plan.lineUnits = lineUnits <= kRoomUnits ? static_cast<size_t>(lineUnits) : 0;
}

template <class Unit>
Plan<Unit> MakePlan(const ConversionOptions& options) {
  Plan<Unit> plan;
  plan.bytesPerLine = options.bytesPerLine < 1 ? 1u : static_cast<uint32_t>(options.bytesPerLine);
  plan.arrayMode = options.arrayMode;
  const auto mode = options.lineNumberMode;
  if (mode == LineNumberMode::NumberFirst || mode == LineNumberMode::NumberAfter) {
    plan.lineNumberMode = mode;
  }
  plan.lineStart = static_cast<uint32_t>(options.lineStart);
  plan.lineStep = static_cast<uint32_t>(options.lineStep);
  plan.prefix = Encode<Unit>(options.dataPrefix);
  const ValueRenderer renderer(options);
  for (int value = 0; value < 256; ++value) {
    ValueParts parts = renderer.Render(static_cast<uint8_t>(value));
    if (parts.fill <= kFoldedFill) {
      parts.text.insert(0, parts.fill, u'0');
      parts.fill = 0;
    }
    plan.fill[value] = parts.fill;
    plan.withComma[value] = Encode<Unit>(parts.text);
    plan.withComma[value].push_back(static_cast<Unit>(','));
  }
  PlanFastPath(plan);
  return plan;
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

// The rules of the include text, over a plan and an output. An output provides start() and
// limit() (where the engine may write), Flush(cursor) (hands on what lies before cursor and
// returns the cursor to write at, with at least kRoomUnits of room before limit()),
// Close(cursor) and stopped().
template <class Unit, class Output>
class Engine {
 public:
  Engine(const Plan<Unit>& plan, Output& output)
      : plan_(plan),
        output_(output),
        cursor_(output.start()),
        limit_(output.limit()),
        lineNumber_(plan.lineStart) {}

  void Run(ByteSource& input) {
    // One byte is held back until the next block shows whether it was the last.
    std::span<const uint8_t> block = input.NextBlock();
    while (!block.empty()) {
      Feed(block.data(), block.size() - 1, false);
      const uint8_t held = block.back();
      block = input.NextBlock();
      Feed(&held, 1, block.empty());
      if (output_.stopped()) break;
    }
    output_.Close(cursor_);
  }

 private:
  // Writes count bytes; when endsInput, the last of them is the input's last byte.
  void Feed(const uint8_t* bytes, size_t count, bool endsInput) {
    while (count > 0) {
      if (valuesInLine_ == 0 && plan_.lineUnits != 0) {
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

  void LineHead() {
    if (plan_.lineNumberMode == LineNumberMode::NumberFirst) {
      Room(11);
      cursor_ = WriteLineNumber(cursor_, lineNumber_);
    }
    Append(plan_.prefix.data(), plan_.prefix.size());
  }

  void LineTail() {
    Room(14);
    if (plan_.lineNumberMode == LineNumberMode::NumberAfter) {
      *cursor_++ = static_cast<Unit>(';');
      cursor_ = WriteLineNumber(cursor_, lineNumber_);
    }
    *cursor_++ = static_cast<Unit>('\r');
    *cursor_++ = static_cast<Unit>('\n');
  }

  void WholeLines(const uint8_t* bytes, size_t lines) {
    const bool uniform = plan_.uniformLength != 0;
    switch (plan_.slotBytes) {
      case 8:
        return uniform ? SlotLines<8, true>(bytes, lines) : SlotLines<8, false>(bytes, lines);
      case 16:
        return uniform ? SlotLines<16, true>(bytes, lines) : SlotLines<16, false>(bytes, lines);
      default:
        return uniform ? SlotLines<32, true>(bytes, lines) : SlotLines<32, false>(bytes, lines);
    }
  }

  // Complete lines, none holding the input's last byte. Where all values are equally long, the
  // place of each value is known before its length is read.
  template <size_t SlotBytes, bool Uniform>
  void SlotLines(const uint8_t* bytes, size_t lines) {
    constexpr size_t kSlotUnits = SlotBytes / sizeof(Unit);
    const Unit* const slots = plan_.slots.data();
    const uint32_t perLine = plan_.bytesPerLine;
    const size_t length = plan_.uniformLength;
    const size_t dropComma = plan_.arrayMode ? 0 : 1;
    const LineNumberMode mode = plan_.lineNumberMode;
    const bool prefixFitsSlot = plan_.prefixFitsSlot;
    const Unit* const prefix = prefixFitsSlot ? plan_.prefixSlot.data() : plan_.prefix.data();
    const size_t prefixUnits = plan_.prefix.size();
    const uint32_t step = plan_.lineStep;
    uint32_t lineNumber = lineNumber_;
    const size_t linesPerRoom = kRoomUnits / plan_.lineUnits;
    while (lines > 0) {
      const size_t group = std::min(lines, linesPerRoom);
      Room(group * plan_.lineUnits);
      Unit* out = cursor_;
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
        out[0] = static_cast<Unit>('\r');
        out[1] = static_cast<Unit>('\n');
        out += 2;
        lineNumber += step;
      }
      cursor_ = out;
      lines -= group;
    }
    lineNumber_ = lineNumber;
  }

  // Writes count values, each followed by ",", except that the last one has its comma only
  // when lastHasComma.
  void Values(const uint8_t* bytes, size_t count, bool lastHasComma) {
    switch (plan_.slotBytes) {
      case 8:
        return SlotValues<8>(bytes, count, lastHasComma);
      case 16:
        return SlotValues<16>(bytes, count, lastHasComma);
      case 32:
        return SlotValues<32>(bytes, count, lastHasComma);
      default:
        return GeneralValues(bytes, count, lastHasComma);
    }
  }

  template <size_t SlotBytes>
  void SlotValues(const uint8_t* bytes, size_t count, bool lastHasComma) {
    constexpr size_t kSlotUnits = SlotBytes / sizeof(Unit);
    const Unit* const slots = plan_.slots.data();
    while (count > 0) {
      const size_t batch = std::min(count, kBatchValues);
      Room(batch * kSlotUnits);
      Unit* out = cursor_;
      for (size_t i = 0; i < batch; ++i)
        out += CopySlot<SlotBytes>(out, slots + bytes[i] * kSlotUnits);
      bytes += batch;
      count -= batch;
      if (count == 0 && !lastHasComma) --out;
      cursor_ = out;
    }
  }

  void GeneralValues(const uint8_t* bytes, size_t count, bool lastHasComma) {
    for (size_t i = 0; i < count; ++i) {
      const uint8_t value = bytes[i];
      const Units<Unit>& text = plan_.withComma[value];
      const bool comma = i + 1 < count || lastHasComma;
      Fill(plan_.fill[value]);
      Append(text.data(), comma ? text.size() : text.size() - 1);
    }
  }

  void Append(const Unit* data, size_t count) {
    while (count > 0) {
      const size_t piece = std::min(count, kRoomUnits);
      Room(piece);
      cursor_ = std::copy_n(data, piece, cursor_);
      data += piece;
      count -= piece;
    }
  }

  void Fill(uint64_t count) {
    while (count > 0) {
      const auto piece = static_cast<size_t>(std::min<uint64_t>(count, kRoomUnits));
      Room(piece);
      cursor_ = std::fill_n(cursor_, piece, static_cast<Unit>('0'));
      count -= piece;
    }
  }

  void Room(size_t units) {
    if (static_cast<size_t>(limit_ - cursor_) < units) {
      cursor_ = output_.Flush(cursor_);
      limit_ = output_.limit();
    }
  }

  const Plan<Unit>& plan_;
  Output& output_;
  Unit* cursor_;
  Unit* limit_;
  uint32_t valuesInLine_ = 0;
  uint32_t lineNumber_;  // the signed line number's bit pattern, wrapping on overflow
};

// A staging buffer that the engine writes into; each flush appends it to the text.
class TextOutput {
 public:
  static constexpr size_t kStageUnits = 4 * kRoomUnits;

  explicit TextOutput(Text& text) : text_(text), stage_(new char16_t[kStageUnits]) {}

  char16_t* start() { return stage_.get(); }
  char16_t* limit() { return stage_.get() + kStageUnits; }
  char16_t* Flush(char16_t* cursor) {
    text_.append(stage_.get(), static_cast<size_t>(cursor - stage_.get()));
    return stage_.get();
  }
  void Close(char16_t* cursor) { Flush(cursor); }
  bool stopped() const { return false; }

 private:
  Text& text_;
  std::unique_ptr<char16_t[]> stage_;
};

}  // namespace

// The engine's access to the sinks' internals.
class IncludeTextWriter {
 public:
  // Writes into the sink's own buffer: one chunk plus kRoomUnits of room, so that a flush only
  // happens once a whole chunk is there.
  class Utf8Output {
   public:
    explicit Utf8Output(Utf8ChunkSink& sink) : sink_(sink) {
      filled_ = sink_.buffer_.size();
      sink_.buffer_.resize(sink_.chunkSize_ + kRoomUnits);
    }

    char* start() { return sink_.buffer_.data() + filled_; }
    char* limit() { return sink_.buffer_.data() + sink_.buffer_.size(); }
    char* Flush(char* cursor) {
      char* const begin = sink_.buffer_.data();
      const auto filled = static_cast<size_t>(cursor - begin);
      const size_t handed = HandOutChunks(begin, filled);
      if (sink_.failed_) return begin;  // nothing more is handed out; memory stays bounded
      std::memmove(begin, begin + handed, filled - handed);
      return begin + (filled - handed);
    }
    void Close(char* cursor) {
      char* const begin = Flush(cursor);
      sink_.buffer_.resize(static_cast<size_t>(begin - sink_.buffer_.data()));
    }
    bool stopped() const { return sink_.failed_; }

   private:
    size_t HandOutChunks(const char* begin, size_t filled) {
      size_t handed = 0;
      while (!sink_.failed_ && filled - handed >= sink_.chunkSize_) {
        if (!sink_.consumer_(std::string_view(begin + handed, sink_.chunkSize_))) {
          sink_.failed_ = true;
        }
        handed += sink_.chunkSize_;
      }
      return handed;
    }

    Utf8ChunkSink& sink_;
    size_t filled_ = 0;
  };

  // For options where a surrogate at the end of one piece pairs with one at the start of the
  // next: the engine writes UTF-16, and whole stretches of it are encoded, a trailing high
  // surrogate held back until its successor is known.
  class TranscodingOutput {
   public:
    static constexpr size_t kStageUnits = 4 * kRoomUnits;

    explicit TranscodingOutput(Utf8Output& utf8)
        : utf8_(utf8), utf8Cursor_(utf8.start()), stage_(new char16_t[kStageUnits]) {}

    char16_t* start() { return stage_.get(); }
    char16_t* limit() { return stage_.get() + kStageUnits; }
    char16_t* Flush(char16_t* cursor) {
      auto count = static_cast<size_t>(cursor - stage_.get());
      const bool holdBack = count > 0 && IsHighSurrogate(stage_[count - 1]);
      if (holdBack) --count;
      Put(Utf8FromText(TextView(stage_.get(), count)));
      if (!holdBack) return stage_.get();
      stage_[0] = stage_[count];
      return stage_.get() + 1;
    }
    void Close(char16_t* cursor) {
      Put(Utf8FromText(TextView(stage_.get(), static_cast<size_t>(cursor - stage_.get()))));
      utf8_.Close(utf8Cursor_);
    }
    bool stopped() const { return utf8_.stopped(); }

   private:
    void Put(std::string_view bytes) {
      while (!bytes.empty()) {
        if (utf8Cursor_ == utf8_.limit()) utf8Cursor_ = utf8_.Flush(utf8Cursor_);
        const size_t piece =
            std::min(bytes.size(), static_cast<size_t>(utf8_.limit() - utf8Cursor_));
        utf8Cursor_ = std::copy_n(bytes.data(), piece, utf8Cursor_);
        bytes.remove_prefix(piece);
      }
    }

    Utf8Output& utf8_;
    char* utf8Cursor_;
    std::unique_ptr<char16_t[]> stage_;
  };

  static void Build(ByteSource& input, const ConversionOptions& options, TextSink& out) {
    const Plan<char16_t> plan = MakePlan<char16_t>(options);
    TextOutput output(out.text_);
    Engine<char16_t, TextOutput>(plan, output).Run(input);
  }

  static void Build(ByteSource& input, const ConversionOptions& options, Utf8ChunkSink& out) {
    Utf8Output utf8(out);
    if (PairsAcrossPieces(options)) {
      const Plan<char16_t> plan = MakePlan<char16_t>(options);
      TranscodingOutput output(utf8);
      Engine<char16_t, TranscodingOutput>(plan, output).Run(input);
      return;
    }
    const Plan<char> plan = MakePlan<char>(options);
    Engine<char, Utf8Output>(plan, utf8).Run(input);
  }

 private:
  // The UTF-8 plan encodes its pieces one by one. Pieces meet without an ASCII unit between
  // them only where the data prefix meets a line's first value.
  static bool PairsAcrossPieces(const ConversionOptions& options) {
    if (options.dataPrefix.empty() || !IsHighSurrogate(options.dataPrefix.back())) return false;
    const ValueRenderer renderer(options);
    for (int value = 0; value < 256; ++value) {
      const ValueParts parts = renderer.Render(static_cast<uint8_t>(value));
      if (parts.fill == 0 && !parts.text.empty() && IsLowSurrogate(parts.text.front())) {
        return true;
      }
    }
    return false;
  }
};

std::span<const uint8_t> BufferSource::NextBlock() {
  const std::span<const uint8_t> block = bytes_;
  bytes_ = {};
  return block;
}

Utf8ChunkSink::Utf8ChunkSink(Consumer consumer, size_t chunkSize)
    : consumer_(std::move(consumer)), chunkSize_(std::max<size_t>(chunkSize, 1)) {}

bool Utf8ChunkSink::Finish() {
  if (!failed_ && !buffer_.empty() && !consumer_(buffer_)) failed_ = true;
  buffer_.clear();
  buffer_.shrink_to_fit();
  return !failed_;
}

Text FormatValue(uint8_t value, const ConversionOptions& options) {
  ValueParts parts = ValueRenderer(options).Render(value);
  parts.text.insert(0, parts.fill, u'0');
  return parts.text;
}

void BuildIncludeText(ByteSource& input, const ConversionOptions& options, TextSink& out) {
  IncludeTextWriter::Build(input, options, out);
}

void BuildIncludeText(ByteSource& input, const ConversionOptions& options, Utf8ChunkSink& out) {
  IncludeTextWriter::Build(input, options, out);
}

Text BuildIncludeText(std::span<const uint8_t> input, const ConversionOptions& options) {
  TextSink sink;
  const uint64_t bound = IncludeTextLengthBound(input.size(), options);
  if (bound <= sink.text().max_size()) {
    try {
      sink.text().reserve(static_cast<size_t>(bound));
    } catch (const std::bad_alloc&) {
      // The bound may lie well above the real length; building finds out whether it fits.
    }
  }
  BufferSource source(input);
  BuildIncludeText(source, options, sink);
  return std::move(sink.text());
}

uint64_t IncludeTextLengthBound(uint64_t inputSize, const ConversionOptions& options) {
  if (inputSize == 0) return 0;
  const uint64_t bytesPerLine =
      options.bytesPerLine < 1 ? 1 : static_cast<uint64_t>(options.bytesPerLine);
  const uint64_t lines = inputSize / bytesPerLine + (inputSize % bytesPerLine != 0 ? 1 : 0);
  uint64_t perLine = options.dataPrefix.size() + 2;  // the prefix and CR LF
  if (options.lineNumberMode == LineNumberMode::NumberFirst) perLine += 11;
  if (options.lineNumberMode == LineNumberMode::NumberAfter) perLine += 12;
  const uint64_t perValue = SaturatingAdd(ValueRenderer(options).MaxLength(), 1);
  return SaturatingAdd(SaturatingMultiply(inputSize, perValue), SaturatingMultiply(lines, perLine));
}

}  // namespace vx
