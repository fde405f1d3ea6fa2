// The byte-to-text conversion: one number per byte, lines opened by the data prefix, optional
// line numbers and commas. One engine renders into either sink.
//
// The plainest statement of the rules is the reference renderer of the differential test
// (PlainBuild in include_text_differential_test.cpp), which the engine must match byte for byte.
// The engine itself is built for speed: include_text_engine.h holds the rules, slot_path.h the
// fast path, include_text_outputs.h the outputs that the sinks are written through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "core/conversion_options.h"
#include "core/text.h"
#include "core/utf8.h"

namespace vx {

// The input's bytes in file order, handed out in blocks.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The next non-empty block of input, or an empty span when the input has ended. A block stays
  // valid until the next call.
  virtual std::span<const uint8_t> NextBlock() = 0;
  // For a reader that can put its input anywhere: reads the next bytes, up to room's size,
  // straight into room, sparing a copy; the count read (0 at the end), or nullopt when the
  // source hands out its bytes only as blocks, by NextBlock. Either way of asking takes the
  // input on in order.
  virtual std::optional<size_t> ReadInto(std::span<uint8_t> /*room*/) { return std::nullopt; }
};

// A whole input held in memory, handed out as one block.
class BufferSource final : public ByteSource {
 public:
  explicit BufferSource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  std::span<const uint8_t> NextBlock() override;

 private:
  std::span<const uint8_t> bytes_;
};

// Collects the include text as UTF-16, for the window.
class TextSink {
 public:
  Text& text() { return text_; }

 private:
  Text text_;
};

// Encodes the include text as UTF-8 (exactly Utf8Of the whole UTF-16 text: Utf8FromText, or, for
// options whose texts carry bytes, Utf8FromTextEscaped) and hands it to the consumer in chunks of
// chunkSize bytes; only the last chunk, handed out by Finish, may be shorter. Memory stays
// constant whatever the length of the text.
class Utf8ChunkSink {
 public:
  // Takes one chunk; returns false when it could not be written. After a false, the sink hands
  // out nothing more.
  using Consumer = std::function<bool(std::string_view chunk)>;

  // A chunkSize of 0 counts as 1. The sink holds one chunk and a few pages of work room.
  explicit Utf8ChunkSink(Consumer consumer, size_t chunkSize = size_t{1} << 16,
                         CarriedBytes carried = CarriedBytes::Replaced);

  // Hands out what is still buffered, if anything (an empty text hands out no chunk at all).
  // Returns false when any hand-out failed.
  bool Finish();
  bool failed() const { return failed_; }
  CarriedBytes carried() const { return carried_; }

 private:
  // The engine writes into buffer_ directly, through this output.
  friend class Utf8Output;
  Consumer consumer_;
  size_t chunkSize_;
  CarriedBytes carried_;
  std::string buffer_;
  bool failed_ = false;
};

// The text of one byte value under the options.
Text FormatValue(uint8_t value, const ConversionOptions& options);

// Renders all bytes of input into the sink. Never fails; a sink's own write failures are the
// sink's to report, and once a sink has failed the rest of the input may be left unread. The
// options are read once, before the first byte. The TextSink overload appends to the sink's
// text; reserving it beforehand (IncludeTextLengthBound) saves its regrowth.
void BuildIncludeText(ByteSource& input, const ConversionOptions& options, TextSink& out);
void BuildIncludeText(ByteSource& input, const ConversionOptions& options, Utf8ChunkSink& out);

// The include text of a whole input held in memory.
Text BuildIncludeText(std::span<const uint8_t> input, const ConversionOptions& options);

// An upper bound of the text's length in UTF-16 code units for an input of inputSize bytes,
// saturating at UINT64_MAX; used to refuse a text that cannot be held before building it.
uint64_t IncludeTextLengthBound(uint64_t inputSize, const ConversionOptions& options);

}  // namespace vx
