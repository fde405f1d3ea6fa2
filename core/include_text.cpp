#include "core/include_text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/utf8.h"

namespace vx {
namespace {

// The most code units the engine asks an output for at once; an output always has this much
// room after a flush.
constexpr size_t kRoomUnits = 16384;

// Values rendered per batch on the fast path; a batch fits kRoomUnits even with 32-unit slots.
constexpr size_t kBatchValues = 256;

// A value as written: `fill` zero digits, then `text`. Only a decimal width wider than the
// digits gives a fill; keeping it apart lets a width of two billion cost nothing until written.
struct ValueParts {
  uint64_t fill = 0;
  Text text;
};

// Renders byte values under one set of options; what does not depend on the byte (the base, the
// selected template) is decided once.
class ValueRenderer {
 public:
  explicit ValueRenderer(const ConversionOptions& options)
      : base_(options.numberBase), width_(options.decimalWidth) {
    if (base_ == NumberBase::Binary) {
      head_ = options.binaryPrefix;
    } else if (base_ == NumberBase::Hexadecimal) {
      plainHex_ = TextEquals(options.hexTemplates, u"");
      // Position i selects item i + 1; wrapping keeps the largest position past every item.
      const auto item = static_cast<int32_t>(static_cast<uint32_t>(options.hexFormatIndex) + 1u);
      if (!plainHex_) head_ = FieldOf(options.hexTemplates, item, u"|");
    }
  }

  ValueParts Render(uint8_t value) const {
    switch (base_) {
      case NumberBase::Binary:
        return {0, head_ + PadLeft(BinaryText(value), 8, u"0")};
      case NumberBase::Decimal:
        return RenderDecimal(value);
      case NumberBase::Hexadecimal: {
        const Text digits = PadLeft(HexText(value), 2, u"0");
        return {0, plainHex_ ? digits : ReplaceAll(head_, u"%s", digits)};
      }
    }
    return {};
  }

  // The length of the longest value; every "%s" of a template becomes two digits, so a
  // template's values are as long as the template.
  uint64_t MaxLength() const {
    switch (base_) {
      case NumberBase::Binary:
        return head_.size() + 8;
      case NumberBase::Decimal:
        return width_ == 0 ? 3 : width_ < 0 ? 0 : static_cast<uint64_t>(width_);
      case NumberBase::Hexadecimal:
        return plainHex_ ? 2 : head_.size();
    }
    return 0;
  }

 private:
  ValueParts RenderDecimal(uint8_t value) const {
    Text digits = DecimalText(value);
    if (width_ == 0) return {0, digits};
    if (width_ <= static_cast<int32_t>(digits.size())) return {0, PadLeft(digits, width_, u"0")};
    return {static_cast<uint64_t>(width_) - digits.size(), digits};
  }

  NumberBase base_;
  int32_t width_;
  Text head_;  // the binary prefix, or the selected hexadecimal template
  bool plainHex_ = true;
};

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
  uint32_t lineStart = 0;
  uint32_t lineStep = 0;
  Units<Unit> prefix;
  std::array<uint64_t, 256> fill{};          // zero digits before each value's text
  std::array<Units<Unit>, 256> withComma{};  // each value's text followed by ","

  // The fast path: every value with its comma in a slot of slotBytes, written with one fixed-size
  // copy and followed by advance[value] units. slotBytes is 0 where some value does not fit.
  size_t slotBytes = 0;
  std::vector<Unit> slots;
  std::array<uint8_t, 256> advance{};
};

// Zero fills up to this many digits are folded into the value's text.
constexpr uint64_t kFoldedFill = 64;

template <class Unit>
void PlanFastPath(Plan<Unit>& plan) {
  size_t longest = 0;
  for (int value = 0; value < 256; ++value) {
    if (plan.fill[value] != 0) return;
    longest = std::max(longest, plan.withComma[value].size());
  }
  const size_t bytes = longest * sizeof(Unit);
  plan.slotBytes = bytes <= 8 ? 8 : bytes <= 16 ? 16 : bytes <= 32 ? 32 : 0;
  if (plan.slotBytes == 0) return;
  const size_t slotUnits = plan.slotBytes / sizeof(Unit);
  plan.slots.assign(256 * slotUnits, Unit{});
  for (int value = 0; value < 256; ++value) {
    std::copy(plan.withComma[value].begin(), plan.withComma[value].end(),
              plan.slots.begin() + value * slotUnits);
    plan.advance[value] = static_cast<uint8_t>(plan.withComma[value].size());
  }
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

// The rules of the include text, over a plan and an output. Output provides limit(),
// Flush(cursor) (hands on what lies before cursor and returns the cursor to write at, with at
// least kRoomUnits of room before limit()), Close(cursor) and stopped().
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
  // Writes count bytes; only when endsInput is the last of them the input's last byte.
  void Feed(const uint8_t* bytes, size_t count, bool endsInput) {
    while (count > 0) {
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
    const Unit* slots = plan_.slots.data();
    const uint8_t* advance = plan_.advance.data();
    while (count > 0) {
      const size_t batch = std::min(count, kBatchValues);
      Room(batch * kSlotUnits);
      Unit* out = cursor_;
      for (size_t i = 0; i < batch; ++i) {
        const uint8_t value = bytes[i];
        std::memcpy(out, slots + value * kSlotUnits, SlotBytes);
        out += advance[value];
      }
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
      const size_t piece = static_cast<size_t>(std::min<uint64_t>(count, kRoomUnits));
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
      const size_t filled = static_cast<size_t>(cursor - begin);
      const size_t handed = HandOutChunks(begin, filled);
      if (sink_.failed_) return begin;  // nothing more is handed out; keep memory bounded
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
      size_t count = static_cast<size_t>(cursor - stage_.get());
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
  // Pieces are encoded one by one; they meet without an ASCII unit between them only where the
  // data prefix meets a line's first value.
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
      // The bound may be well above the real length; building finds out whether it fits.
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
