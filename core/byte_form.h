// How a style carries the bytes: as the array of values (the engine's lines), as string
// literals, as the assembler's or compiler's own include of the input file (incbin,
// include_bytes!), or as C23's #embed. Only the array depends on the value options; the other
// forms write one fixed shape of text per target.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/text.h"

namespace vx {

enum class ByteForm { Array, String, Incbin, Embed };

// The object format that the GNU as text of the incbin form is spelled for: ELF, or PE/COFF
// (mingw-w64).
enum class ObjectFormat { Elf, Coff };

// The form a word names (array, string, incbin, embed), or nullopt.
std::optional<ByteForm> ByteFormNamed(TextView word);

// The word of a form.
TextView ByteFormWord(ByteForm form);

// Why the built-in style named style cannot write form (a one-line message naming the forms it
// has), or the empty text when it can. Every style has the array form.
Text CheckStyleForm(TextView style, ByteForm form);

// True when the form reads the input file at build time (incbin, embed): the text names the
// file instead of holding its bytes.
bool IncludesInputFile(ByteForm form);

// Why path cannot be written into the style's text of form (a one-line message), or the empty
// text when it can: a control character anywhere, a '"' where the target's strings have no
// escape for it (ca65, the Z80 assemblers, #embed). Only for forms that include the input file.
Text CheckFormPath(TextView style, ByteForm form, TextView path);

// Why the style's form cannot take a slice that skips bytes or leaves some out (the Z80
// assemblers' incbin takes whole files), or the empty text when it can.
Text CheckFormSlice(TextView style, ByteForm form);

// What a form's text is made of, in UTF-8.
struct FormedBytes {
  std::string name;       // the declaration's name
  uint64_t size = 0;      // the bytes of the slice
  uint64_t skip = 0;      // where the slice starts in the file (included forms)
  uint64_t fileSize = 0;  // the whole file's bytes (included forms)
  std::string path;       // the input file as the build opens it (included forms)
  std::string lineEnd = "\r\n";
  ObjectFormat objectFormat = ObjectFormat::Elf;  // of the GNU as text
};

// The whole text of a form that includes the input file (incbin, embed) in the style's target,
// the path written in the target's string syntax. The C and C++ texts declare the bytes (an
// array of their size, and the size) wherever they are included; C's definitions, and the
// assembler's include of C++, are made where VOXTREL_DEFINE is defined before the include, once a
// program.
std::string IncludingText(TextView style, ByteForm form, const FormedBytes& bytes);

// The text around the string literal pieces of the string form (c, cpp, rust), and how the
// pieces are written.
struct StringFrame {
  std::string before;  // ends where the first piece begins
  std::string after;
  std::string indent;     // before each piece
  bool rust = false;      // RustByteStringWriter, else CStringWriter
  uint64_t rowBytes = 0;  // CStringWriter's rows, 0 for one literal
};
StringFrame StringFrameOf(TextView style, const FormedBytes& bytes);

}  // namespace vx
