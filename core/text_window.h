// The decoder's view of the text it reads: a window over the source's blocks that slides on as
// the text is read, knows the line and column of every byte in it, and matches the fixed pieces
// of the text. Internal to the decoder's files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/include_decoder.h"
#include "core/text.h"

namespace vx {

// Thrown at the first place where the text does not match; it ends the decoding, whose public
// entry point (DecodeIncludeText) turns it into its result. Never leaves the decoder's files.
struct MismatchFound {
  DecodeMismatch mismatch;
  uint64_t offset;  // from the start of the text, to tell which of two failures came further
};

// Characters shown of what was found.
inline constexpr size_t kShownChars = 40;

// Text of the include as a message shows it: quoted, control characters as C escapes and bytes
// that are not UTF-8 as "\x" escapes, so that the message stays one line; a byte order mark,
// which takes no room, as "\uFEFF".
Text QuotedUtf8(std::string_view utf8);

class TextWindow {
 public:
  // The most bytes held at a time.
  static constexpr size_t kBytes = size_t{1} << 18;
  // Bytes readable before the window's first one, for reads that reach back a little.
  static constexpr size_t kRoomBefore = 16;
  // Long texts are compared in pieces of at most this size, so that any piece fits the window.
  static constexpr size_t kPiece = size_t{1} << 15;

  explicit TextWindow(ByteSource& source);

  // --- the bytes

  // Makes at least wanted (at most kBytes) bytes available from the reading place, or all that
  // is left of the text; true when wanted are there. Moves the window: pointers into it end.
  bool Fill(size_t wanted) { return end_ - pos_ >= wanted || FillMore(wanted); }
  size_t Available() const { return end_ - pos_; }
  bool AtTextEnd() { return !Fill(1); }
  // The byte ahead of the reading place, or -1 past the text's end.
  int Peek(size_t ahead = 0) { return Fill(ahead + 1) ? data_[pos_ + ahead] : -1; }
  // The length of the line end at the reading place (LF or CR LF), or 0.
  size_t LineEndHere();

  // The window's first byte, and the reading place: pos() bytes after it.
  const uint8_t* data() const { return data_; }
  const uint8_t* here() const { return data_ + pos_; }
  size_t pos() const { return pos_; }
  void Skip(size_t count) { pos_ += count; }
  void MoveTo(size_t pos) { pos_ = pos; }
  // The offset from the text's start of the byte at data()[at].
  uint64_t OffsetOf(size_t at) const { return discarded_ + at; }

  // Steps over a byte order mark of markBytes at the text's start; columns on the first line
  // then count from after it.
  void SkipMark(size_t markBytes) {
    pos_ = markBytes;
    skippedMark_ = true;
  }

  // Counts the LF that ends a line read at once, from the reading place to data()[lineEnd]
  // (past the LF), where the count stands at the reading place.
  void CountLineRead(size_t lineEnd) {
    if (counted_ != discarded_ + pos_) return;
    ++linesCounted_;
    counted_ = discarded_ + lineEnd;
  }
  // Moves the reading place past lines lines read at once, bytes in all, counting the LF that
  // ends each as CountLineRead does.
  void SkipLinesRead(size_t lines, size_t bytes) {
    const size_t end = pos_ + bytes;
    if (counted_ == discarded_ + pos_) {
      linesCounted_ += lines;
      counted_ = discarded_ + end;
    }
    pos_ = end;
  }

  // --- places and failures

  // The line and column (from 1, columns in characters) of the byte at data()[at], as a
  // mismatch without its texts.
  DecodeMismatch PlaceOf(size_t at) const;

  // Fails at offset bytes after the reading place, showing up to chars characters of what
  // stands there (with token, only up to the next separator or blank).
  [[noreturn]] void Fail(size_t offset, Text expected, size_t chars, bool token);
  // Fails at offset bytes after the reading place, having found found.
  [[noreturn]] void FailWith(size_t offset, Text expected, Text found);

  // --- matching

  // Steps over literal, or fails where the text differs from it.
  void MatchLiteral(std::string_view literal);
  // Steps over a line end, or fails expecting expected.
  void MatchLineEnd(const char16_t* expected);

 private:
  [[gnu::noinline]] bool FillMore(size_t wanted);
  // Keeps the line and column of what leaves the window.
  void Discard(size_t count);
  // What stands at data()[at]: the end of the text, a line end, or up to chars characters.
  Text FoundAt(size_t at, size_t chars, bool token) const;

  ByteSource& source_;
  std::vector<uint8_t> store_;
  uint8_t* data_;
  size_t pos_ = 0;
  size_t end_ = 0;
  bool ended_ = false;
  std::span<const uint8_t> pending_;  // the rest of the source's block
  uint64_t discarded_ = 0;            // bytes that left the window
  // The LF bytes before the offset counted_ (never past the place read), counted when they
  // leave the window, or one for each whole line read at once from where the count stood.
  uint64_t counted_ = 0;
  uint64_t linesCounted_ = 0;
  uint64_t columnCarry_ = 0;  // characters after the last of them
  bool skippedMark_ = false;
};

}  // namespace vx
