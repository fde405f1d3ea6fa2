/*
 * Writes bytes as lines of source text, by turning the options into a plan and running an engine
 * over the input's blocks. The text goes as UTF-16 to a TextSink or as UTF-8 to a Utf8ChunkSink,
 * whose user calls Finish at the end to hand over what is still buffered. The span overload
 * reserves room from IncludeTextLengthBound and then takes the same path as the block-wise one.
 */
#include "core/include_text.h"

#include <algorithm>
#include <limits>
#include <new>
#include <utility>

#include "core/engine_outputs.h"
#include "core/include_text_engine.h"
#include "core/include_text_plan.h"
#include "core/utf8.h"
#include "core/value_text.h"

namespace vx {
namespace {

// Compares with max - b, which cannot overflow, before adding.
uint64_t SaturatingAdd(uint64_t a, uint64_t b) {
  return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max()
                                                      : a + b;
}

uint64_t SaturatingMultiply(uint64_t a, uint64_t b) {
  return a != 0 && b > std::numeric_limits<uint64_t>::max() / a
             ? std::numeric_limits<uint64_t>::max()
             : a * b;
}

// The UTF-8 plan encodes its pieces one by one. Pieces meet without an ASCII unit between them
// only where the data prefix meets a line's first value.
bool PairsAcrossPieces(const ConversionOptions& options) {
  // A prefix ending in \xD83D before a value starting with \xDE00 must become one character,
  // U+1F600, which pieces encoded separately cannot give.
  if (options.dataPrefix.empty() || !IsHighSurrogate(options.dataPrefix.back())) return false;
  const ValueRenderer renderer(options);
  for (int value = 0; value < 256; ++value) {
    const ValueParts parts = renderer.Render(static_cast<uint8_t>(value));
    // A filling zero would stand between the two halves and keep them apart.
    if (parts.fill == 0 && !parts.text.empty() && IsLowSurrogate(parts.text.front())) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::span<const uint8_t> BufferSource::NextBlock() {
  const std::span<const uint8_t> block = bytes_;
  // Emptied so that the next call returns an empty block, the end of the input.
  bytes_ = {};
  return block;
}

Utf8ChunkSink::Utf8ChunkSink(Consumer consumer, size_t chunkSize, CarriedBytes carried)
    : consumer_(std::move(consumer)),
      chunkSize_(std::max<size_t>(chunkSize, 1)),
      carried_(carried) {}

bool Utf8ChunkSink::Finish() {
  // After a failure the consumer is not called again, and the buffered rest is dropped.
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
  const Plan<char16_t> plan = MakePlan<char16_t>(options);
  TextOutput output(out.text());
  Engine<char16_t, TextOutput>(plan, output).Run(input);
}

void BuildIncludeText(ByteSource& input, const ConversionOptions& options, Utf8ChunkSink& out) {
  Utf8Output utf8(out);
  if (PairsAcrossPieces(options)) {
    const Plan<char16_t> plan = MakePlan<char16_t>(options);
    TranscodingOutput output(utf8, out.carried());
    Engine<char16_t, TranscodingOutput>(plan, output).Run(input);
    return;
  }
  const Plan<char> plan = MakePlan<char>(options, out.carried());
  Engine<char, Utf8Output>(plan, utf8).Run(input);
}

Text BuildIncludeText(std::span<const uint8_t> input, const ConversionOptions& options) {
  TextSink sink;
  const uint64_t bound = IncludeTextLengthBound(input.size(), options);
  // Beyond max_size, reserve would throw length_error, which the handler below does not catch.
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
  const uint64_t bytesPerLine = ValuesPerLine(options);
  const uint64_t lines = inputSize / bytesPerLine + (inputSize % bytesPerLine != 0 ? 1 : 0);
  uint64_t perLine = options.dataPrefix.size() + 2;  // the prefix and CR LF
  // Room for a sign and ten digits, as in -2147483648; a number after the line also needs its ';'.
  if (options.lineNumberMode == LineNumberMode::NumberFirst) perLine += 11;
  if (options.lineNumberMode == LineNumberMode::NumberAfter) perLine += 12;
  // The 1 is for the comma after a value.
  const uint64_t perValue = SaturatingAdd(ValueRenderer(options).MaxLength(), 1);
  return SaturatingAdd(SaturatingMultiply(inputSize, perValue), SaturatingMultiply(lines, perLine));
}

}  // namespace vx
