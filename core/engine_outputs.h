// The engine's three outputs (each an IncludeTextOutput): a UTF-16 text, the UTF-8 chunk sink's
// buffer, and UTF-16 transcoded into that buffer. Internal to the engine's files.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

#include "core/include_text.h"
#include "core/output_cursor.h"
#include "core/text.h"
#include "core/utf8.h"

namespace vx {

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

// Writes into the sink's own buffer: one chunk plus kRoomUnits of room, so that a flush only
// happens once a whole chunk is there. The one class that reaches into the sink.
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

  TranscodingOutput(Utf8Output& utf8, CarriedBytes carried)
      : utf8_(utf8),
        carried_(carried),
        utf8Cursor_(utf8.start()),
        stage_(new char16_t[kStageUnits]) {}

  char16_t* start() { return stage_.get(); }
  char16_t* limit() { return stage_.get() + kStageUnits; }
  char16_t* Flush(char16_t* cursor) {
    auto count = static_cast<size_t>(cursor - stage_.get());
    const bool holdBack = count > 0 && IsHighSurrogate(stage_[count - 1]);
    if (holdBack) --count;
    Put(Utf8Of(TextView(stage_.get(), count), carried_));
    if (!holdBack) return stage_.get();
    stage_[0] = stage_[count];
    return stage_.get() + 1;
  }
  void Close(char16_t* cursor) {
    Put(Utf8Of(TextView(stage_.get(), static_cast<size_t>(cursor - stage_.get())), carried_));
    utf8_.Close(utf8Cursor_);
  }
  bool stopped() const { return utf8_.stopped(); }

 private:
  void Put(std::string_view bytes) {
    while (!bytes.empty()) {
      if (utf8Cursor_ == utf8_.limit()) utf8Cursor_ = utf8_.Flush(utf8Cursor_);
      const size_t piece = std::min(bytes.size(), static_cast<size_t>(utf8_.limit() - utf8Cursor_));
      utf8Cursor_ = std::copy_n(bytes.data(), piece, utf8Cursor_);
      bytes.remove_prefix(piece);
    }
  }

  Utf8Output& utf8_;
  CarriedBytes carried_;
  char* utf8Cursor_;
  std::unique_ptr<char16_t[]> stage_;
};

static_assert(IncludeTextOutput<TextOutput, char16_t>);
static_assert(IncludeTextOutput<Utf8Output, char>);
static_assert(IncludeTextOutput<TranscodingOutput, char16_t>);

}  // namespace vx
