/*
 * Turns bytes into the text of C/C++ or Rust string literals, appended to a string the caller
 * owns. On the C side every byte passes through Put, which ends a full row, settles the octal
 * escape still waiting, opens a piece if needed, then writes or defers the byte. Because an escape
 * may be held back across Write calls, the text is complete only after Finish. The Rust writer
 * uses fixed-width escapes, so it holds nothing back and needs no closing call.
 */
#include "core/byte_string.h"

namespace vx {
namespace {

constexpr char kOctalDigits[] = "01234567";
constexpr char kHexDigits[] = "0123456789abcdef";

bool IsPrintable(uint8_t byte) { return byte >= 0x20 && byte <= 0x7E; }
bool IsOctalDigit(uint8_t byte) { return byte >= '0' && byte <= '7'; }

// The letter of a control character's escape, or 0.
char LetterEscape(uint8_t byte) {
  switch (byte) {
    case 7:
      return 'a';
    case 8:
      return 'b';
    case 9:
      return 't';
    case 10:
      return 'n';
    case 11:
      return 'v';
    case 12:
      return 'f';
    case 13:
      return 'r';
    default:
      return 0;
  }
}

// The characters that end a trigraph after "??".
bool EndsTrigraph(uint8_t byte) {
  return std::string_view("=(/)'<!>-").find(static_cast<char>(byte)) != std::string_view::npos;
}

}  // namespace

void CStringWriter::Write(std::span<const uint8_t> bytes) {
  for (uint8_t byte : bytes) Put(byte);
}

// The limit is tested only between characters, so a piece can run slightly over: at 1023
// characters a deferred four-character escape brings it to 1027.
void CStringWriter::OpenPieceIfNeeded() {
  if (open_ && pieceCharacters_ < kStringPieceCharacters) return;
  if (open_) {
    out_ += '"';
    out_ += lineEnd_;
  }
  started_ = true;
  out_ += indent_;
  out_ += '"';
  open_ = true;
  pieceCharacters_ = 0;
  questionMarks_ = 0;
}

void CStringWriter::FlushPendingOctal(bool beforeOctalDigit) {
  if (pendingOctal_ < 0) return;
  const auto value = static_cast<unsigned>(pendingOctal_);
  pendingOctal_ = -1;
  const size_t before = out_.size();
  out_ += '\\';
  // Byte 27 gives \33 before a letter but \033 before a digit such as 7, which would otherwise be
  // read as part of the escape.
  if (beforeOctalDigit || value >= 64) out_ += kOctalDigits[value >> 6];
  if (beforeOctalDigit || value >= 8) out_ += kOctalDigits[(value >> 3) & 7];
  out_ += kOctalDigits[value & 7];
  pieceCharacters_ += out_.size() - before;
}

void CStringWriter::EndRowIfFull() {
  if (rowBytes_ == 0 || bytesInRow_ < rowBytes_) return;
  // An escape never reaches into the next literal, so the pending one takes its fewest digits.
  FlushPendingOctal(false);
  out_ += "\",";
  out_ += lineEnd_;
  open_ = false;
  bytesInRow_ = 0;
  questionMarks_ = 0;
}

void CStringWriter::Put(uint8_t byte) {
  // A row ends only when another byte arrives, so the last row gets no trailing comma.
  EndRowIfFull();
  ++bytesInRow_;
  const bool literal = IsPrintable(byte) && byte != '"' && byte != '\\' &&
                       !(questionMarks_ == 2 && EndsTrigraph(byte));
  // This must precede OpenPieceIfNeeded: the waiting escape belongs to the current piece and
  // counts towards its length.
  FlushPendingOctal(literal && IsOctalDigit(byte));
  OpenPieceIfNeeded();
  if (literal) {
    out_ += static_cast<char>(byte);
    ++pieceCharacters_;
    // The count stops at 2, so a longer run of question marks still guards the character after it.
    questionMarks_ = byte == '?' ? (questionMarks_ < 2 ? questionMarks_ + 1 : 2) : 0;
    return;
  }
  questionMarks_ = 0;
  const char letter = byte == '"' || byte == '\\' ? static_cast<char>(byte) : LetterEscape(byte);
  if (letter != 0) {
    out_ += '\\';
    out_ += letter;
    pieceCharacters_ += 2;
    return;
  }
  pendingOctal_ = byte;
}

void CStringWriter::Finish() {
  FlushPendingOctal(false);
  if (!started_) OpenPieceIfNeeded();
  if (!open_) return;
  out_ += '"';
  open_ = false;
}

void RustByteStringWriter::Write(std::span<const uint8_t> bytes) {
  for (uint8_t byte : bytes) {
    if (lineCharacters_ >= kStringPieceCharacters) {
      out_ += '\\';
      out_ += lineEnd_;
      out_ += indent_;
      lineCharacters_ = 0;
      afterBreak_ = true;
    }
    const size_t before = out_.size();
    // A blank right after a break falls through to the last branch and becomes \x20.
    if (IsPrintable(byte) && byte != '"' && byte != '\\' && !(afterBreak_ && byte == ' ')) {
      out_ += static_cast<char>(byte);
    } else if (byte == '"' || byte == '\\') {
      out_ += '\\';
      out_ += static_cast<char>(byte);
    } else if (byte == '\n' || byte == '\r' || byte == '\t' || byte == 0) {
      out_ += '\\';
      out_ += byte == '\n' ? 'n' : byte == '\r' ? 'r' : byte == '\t' ? 't' : '0';
    } else {
      out_ += "\\x";
      out_ += kHexDigits[byte >> 4];
      out_ += kHexDigits[byte & 15];
    }
    afterBreak_ = false;
    lineCharacters_ += out_.size() - before;
  }
}

}  // namespace vx
