/*
 * Slides a window over the source's bytes, matches fixed text at its reading place and tells where
 * a mismatch stands. Peek and the matchers go through Fill, which calls FillMore when too few
 * bytes are held. FillMore has Discard fold the leaving bytes into the line and column counts,
 * moves the rest to the front and reads on. PlaceOf adds those counts to what it counts inside the
 * window, and a failed match throws MismatchFound with that place. An index or pointer into the
 * window does not outlive a fill that moves it.
 */
#include "core/text_window.h"

#include <algorithm>
#include <cstring>

#include "core/decode_fast_path.h"
#include "core/utf8.h"

namespace vx {
namespace {

// A literal up to this long is reported from its start; a longer one where it differs.
constexpr size_t kWholeLiteral = 64;

const uint8_t* AsBytes(std::string_view text) {
  return reinterpret_cast<const uint8_t*>(text.data());
}

}  // namespace

Text QuotedUtf8(std::string_view utf8) {
  // A byte order mark takes no room: it is shown as "\uFEFF".
  Text shown;
  // The order matters: a stray byte E9 first becomes the unit U+DCE9, then the four characters
  // "\xE9", and control characters are escaped last.
  for (const char16_t c : WithControlsEscaped(WithEscapesShown(TextFromUtf8Escaped(utf8)))) {
    if (c == u'\uFEFF') {
      shown.append(u"\\uFEFF");
    } else {
      shown.push_back(c);
    }
  }
  return QuotedText(shown);
}

TextWindow::TextWindow(ByteSource& source)
    : source_(source), store_(kRoomBefore + kBytes), data_(store_.data() + kRoomBefore) {}

size_t TextWindow::LineEndHere() {
  const int c = Peek();
  if (c == '\n') return 1;
  return c == '\r' && Peek(1) == '\n' ? 2 : 0;
}

bool TextWindow::FillMore(size_t wanted) {
  if (ended_) return false;
  if (pos_ > 0) {
    // Must run before the move below, because it counts lines and characters in the bytes about to
    // be overwritten.
    Discard(pos_);
    std::memmove(data_, data_ + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
  }
  while (end_ < kBytes && !ended_) {
    if (pending_.empty()) {
      // Straight into the window where the source can, else through its blocks.
      if (const std::optional<size_t> read = source_.ReadInto({data_ + end_, kBytes - end_})) {
        end_ += *read;
        // A direct read of 0 bytes means the end of the text, as an empty block does further down.
        ended_ = *read == 0;
        continue;
      }
      pending_ = source_.NextBlock();
      if (pending_.empty()) ended_ = true;
      continue;
    }
    const size_t piece = std::min(pending_.size(), kBytes - end_);
    std::memcpy(data_ + end_, pending_.data(), piece);
    pending_ = pending_.subspan(piece);
    end_ += piece;
  }
  return end_ - pos_ >= wanted;
}

void TextWindow::Discard(size_t count) {
  // Lines read at once may already be counted. With discarded_ 100, count 50 and counted_ 120,
  // only data_[20] to data_[49] are searched.
  if (counted_ < discarded_ + count) {
    const auto from = static_cast<size_t>(counted_ - discarded_);
    linesCounted_ += NewlineCount(data_ + from, count - from);
    counted_ = discarded_ + count;
  }
  size_t lineStart = count;
  while (lineStart > 0 && data_[lineStart - 1] != '\n') --lineStart;
  // Without an LF in the leaving bytes their line began earlier, so its carry goes on: "ab\ncd"
  // leaves 2, and "ef" after it makes 4.
  columnCarry_ = (lineStart == 0 ? columnCarry_ : 0) +
                 Utf8CharacterCount(data_ + lineStart, count - lineStart);
  discarded_ += count;
}

DecodeMismatch TextWindow::PlaceOf(size_t at) const {
  const auto from = static_cast<size_t>(counted_ - discarded_);
  const uint64_t lines = linesCounted_ + NewlineCount(data_ + from, at - from);
  size_t lineStart = at;
  while (lineStart > 0 && data_[lineStart - 1] != '\n') --lineStart;
  uint64_t column = (lineStart == 0 ? columnCarry_ : 0) +
                    Utf8CharacterCount(data_ + lineStart, at - lineStart) + 1;
  // The skipped mark is still in the count as a character of the first line, so it is taken off
  // there.
  if (skippedMark_ && lines == 0) --column;
  DecodeMismatch mismatch;
  mismatch.line = lines + 1;
  mismatch.column = column;
  return mismatch;
}

void TextWindow::Fail(size_t offset, Text expected, size_t chars, bool token) {
  chars = std::clamp<size_t>(chars, 1, kShownChars);
  // A UTF-8 character takes up to 4 bytes, so 40 characters ask for 162. This may move the window,
  // hence pos_ + offset is worked out afterwards.
  Fill(offset + chars * 4 + 2);
  FailWith(offset, std::move(expected), FoundAt(pos_ + offset, chars, token));
}

void TextWindow::FailWith(size_t offset, Text expected, Text found) {
  DecodeMismatch mismatch = PlaceOf(pos_ + offset);
  mismatch.expected = std::move(expected);
  mismatch.found = std::move(found);
  throw MismatchFound{std::move(mismatch), discarded_ + pos_ + offset};
}

Text TextWindow::FoundAt(size_t at, size_t chars, bool token) const {
  if (at >= end_) return u"the end of the text";
  const uint8_t* data = data_;
  if (data[at] == '\n' || (data[at] == '\r' && at + 1 < end_ && data[at + 1] == '\n')) {
    return u"a line end";
  }
  size_t stop = at;
  size_t taken = 0;
  while (stop < end_ && (stop == at || (data[stop] != '\n' && data[stop] != '\r'))) {
    const uint8_t c = data[stop];
    // Continuation bytes are not counted, so the loop stops before a new character and not inside
    // one.
    if ((c & 0xC0) != 0x80) {
      if (taken == chars) break;
      if (token && taken > 0 && (c == ',' || c == ';' || c == ' ' || c == '\t')) break;
      ++taken;
    }
    ++stop;
  }
  return QuotedUtf8(std::string_view(reinterpret_cast<const char*>(data + at), stop - at));
}

void TextWindow::MatchLiteral(std::string_view literal) {
  if (literal.size() <= kWholeLiteral) {
    Fill(literal.size());
    if (Available() < literal.size() ||
        std::memcmp(data_ + pos_, literal.data(), literal.size()) != 0) {
      Fail(0, QuotedUtf8(literal), Utf8CharacterCount(AsBytes(literal), literal.size()), false);
    }
    pos_ += literal.size();
    return;
  }
  for (size_t done = 0; done < literal.size();) {
    const size_t piece = std::min(literal.size() - done, kPiece);
    Fill(piece);
    const size_t compared = std::min(piece, Available());
    const uint8_t* here = data_ + pos_;
    size_t same = 0;
    while (same < compared && here[same] == static_cast<uint8_t>(literal[done + same])) ++same;
    // Also taken when the text ends early, since same then stops at compared, below piece.
    if (same < piece) {
      // Report from the start of the character that differs.
      while (same > 0 && (static_cast<uint8_t>(literal[done + same]) & 0xC0) == 0x80) --same;
      const std::string_view rest = literal.substr(done + same, kShownChars);
      Fail(same, QuotedUtf8(rest) + (rest.size() < literal.size() - done - same ? u"..." : u""),
           kShownChars, false);
    }
    pos_ += piece;
    done += piece;
  }
}

void TextWindow::MatchLineEnd(const char16_t* expected) {
  const size_t length = LineEndHere();
  if (length == 0) Fail(0, expected, 1, false);
  pos_ += length;
}

}  // namespace vx
