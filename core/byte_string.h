// Bytes written as string literals that compilers read back exactly: C and C++ concatenated
// literals with the shortest escapes that stay exact, and Rust byte strings. Written in pieces,
// one a line, so that no line or literal piece grows past what every compiler takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vx {

// The source characters of the bytes of one piece at most, before its quotes and line end:
// within C99's 4095 characters a line and MSVC's 16,380 a piece.
inline constexpr size_t kStringPieceCharacters = 1024;

// The most bytes one C or C++ literal carries in MSVC, which refuses longer concatenations.
inline constexpr uint64_t kMsvcLiteralBytes = 65535;

// The bytes of one row of C's string form when the bytes are more than one literal holds in
// MSVC: a literal of this many characters and its terminating zero.
inline constexpr uint64_t kCStringRowBytes = kMsvcLiteralBytes - 1;

// Writes bytes as C and C++ string literal pieces, each on a line of its own: indent, '"', the
// characters, '"', with lineEnd between two pieces (none after the last). Printable ASCII stays as
// it is; '"' and '\' get a backslash; the control characters with a letter escape get it (\a \b \t
// \n \v \f \r); every other byte an octal escape of as few digits as stay exact: three when an
// octal digit follows. A character that would end a trigraph after "??" (C89 to C++14 replace those
// before escapes are read, whatever stands before the "??") is written as an octal escape. Pieces
// are cut between escapes, never inside one. With rowBytes, every rowBytes bytes also end a
// literal: its last piece is followed by "," and lineEnd, and the next bytes start a new one (the
// initialisers of the rows of a two-dimensional array).
class CStringWriter {
 public:
  CStringWriter(std::string& out, std::string_view indent, std::string_view lineEnd,
                uint64_t rowBytes = 0)
      : out_(out), indent_(indent), lineEnd_(lineEnd), rowBytes_(rowBytes) {}

  // Appends the pieces of bytes to the output; the last piece stays open for more.
  void Write(std::span<const uint8_t> bytes);
  // Closes the last piece; with no byte written, writes one empty piece.
  void Finish();

 private:
  void Put(uint8_t byte);
  void FlushPendingOctal(bool beforeOctalDigit);
  void OpenPieceIfNeeded();
  void EndRowIfFull();

  std::string& out_;
  std::string_view indent_;
  std::string_view lineEnd_;
  uint64_t rowBytes_ = 0;
  uint64_t bytesInRow_ = 0;
  bool open_ = false;
  bool started_ = false;
  size_t pieceCharacters_ = 0;
  int pendingOctal_ = -1;  // a byte whose octal escape waits for the next character
  int questionMarks_ = 0;  // "?" written just before, 0 to 2
};

// Writes bytes as the inside of a Rust byte string (b"..."): printable ASCII as it is, '"' and
// '\' with a backslash, \n \r \t \0, every other byte as \xNN (always two digits, so nothing
// that follows changes it). Every kStringPieceCharacters characters it ends the line with "\"
// and lineEnd followed by indent, which Rust skips; a blank after such a break is escaped, since
// Rust would skip it too. The text before the bytes is taken to end in such a break.
class RustByteStringWriter {
 public:
  RustByteStringWriter(std::string& out, std::string_view indent, std::string_view lineEnd)
      : out_(out), indent_(indent), lineEnd_(lineEnd) {}

  void Write(std::span<const uint8_t> bytes);

 private:
  std::string& out_;
  std::string_view indent_;
  std::string_view lineEnd_;
  size_t lineCharacters_ = 0;
  bool afterBreak_ = true;
};

}  // namespace vx
