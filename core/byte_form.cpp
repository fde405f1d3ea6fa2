#include "core/byte_form.h"

#include <array>
#include <initializer_list>

#include "core/byte_string.h"

namespace vx {
namespace {

struct FormWord {
  ByteForm form;
  TextView word;
};
constexpr FormWord kForms[] = {{ByteForm::Array, u"array"},
                               {ByteForm::String, u"string"},
                               {ByteForm::Incbin, u"incbin"},
                               {ByteForm::Embed, u"embed"}};

// The forms of each built-in style besides the array.
struct StyleForms {
  TextView style;
  std::initializer_list<ByteForm> forms;
};
const StyleForms kStyleForms[] = {
    {u"c", {ByteForm::String, ByteForm::Incbin, ByteForm::Embed}},
    {u"cpp", {ByteForm::String, ByteForm::Incbin, ByteForm::Embed}},
    {u"rust", {ByteForm::String, ByteForm::Incbin}},
    {u"gas", {ByteForm::Incbin}},
    {u"nasm", {ByteForm::Incbin}},
    {u"ca65", {ByteForm::Incbin}},
    {u"z80", {ByteForm::Incbin}},
};

const StyleForms* FormsOf(TextView style) {
  for (const StyleForms& entry : kStyleForms) {
    if (entry.style == style) return &entry;
  }
  return nullptr;
}

std::string Number(uint64_t value) { return std::to_string(value); }

// A text in GNU as's string syntax, quotes included.
std::string GasString(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

// A text as the inside of a C string literal (for the assembler text of inline asm): '"' and
// '\' with a backslash, a line end as \n and '?' as an octal escape, which no trigraph reads.
std::string CStringInside(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '?') {
      out += "\\077";
    } else {
      out += c;
    }
  }
  return out;
}

// A text in NASM's string syntax: double quotes, else single ones, else backquotes with escapes.
std::string NasmString(std::string_view text) {
  if (text.find('"') == std::string_view::npos) return '"' + std::string(text) + '"';
  if (text.find('\'') == std::string_view::npos) return '\'' + std::string(text) + '\'';
  std::string out = "`";
  for (char c : text) {
    if (c == '`' || c == '\\') out += '\\';
    out += c;
  }
  return out + '`';
}

// A text in Rust's string syntax, quotes included.
std::string RustString(std::string_view text) { return GasString(text); }

// Lines joined, each ended by the line end.
class Lines {
 public:
  explicit Lines(std::string_view lineEnd) : lineEnd_(lineEnd) {}
  Lines& operator<<(std::string_view line) {
    text_ += line;
    text_ += lineEnd_;
    return *this;
  }
  std::string text() && { return std::move(text_); }

 private:
  std::string_view lineEnd_;
  std::string text_;
};

bool IsCpp(TextView style) { return style == u"cpp"; }

// The rows of C's string form, or 0 when one literal holds the bytes.
uint64_t CStringRows(const FormedBytes& b) {
  return b.size <= kCStringRowBytes ? 0 : (b.size + kCStringRowBytes - 1) / kCStringRowBytes;
}

// The two-dimensional array of C's string form in rows, and the bounds of its declarations.
std::string CStringRowsName(const FormedBytes& b) { return b.name + "_rows"; }
std::string CStringRowsBounds(const FormedBytes& b) {
  std::string bounds = "[";
  bounds += Number(CStringRows(b));
  bounds += "][";
  bounds += Number(kCStringRowBytes);
  return bounds + "]";
}

// The declarations that every translation unit sees, and the opening of the part that one of
// them defines. Rows: the bytes are C's string form in rows, and the name stands for their
// address.
void CDeclarations(Lines& lines, TextView style, const FormedBytes& b, bool asmLabel,
                   bool rows = false) {
  const std::string& n = b.name;
  const std::string label = asmLabel ? " __asm__(\"" + n + "\")" : "";
  // A complete type, so that sizeof works where only the declaration is seen.
  const std::string bounds = b.size == 0 ? "[]" : "[" + Number(b.size) + "]";
  const std::string declared = rows ? CStringRowsName(b) + CStringRowsBounds(b) : n + bounds;
  if (IsCpp(style)) {
    lines << "#ifndef VOXTREL_INCLUDED_" + n << "#define VOXTREL_INCLUDED_" + n
          << "#include <cstddef>";
    lines << "extern const unsigned char " + n + bounds + label + ";"
          << "inline constexpr std::size_t " + n + "_len = " + Number(b.size) + ";"
          << "inline constexpr std::size_t " + n + "_size = " + n + "_len;"
          << "#endif";
  } else {
    // A C++ translation unit that includes the C text links with the C definitions.
    lines << "#include <stddef.h>"
          << "#ifdef __cplusplus"
          << "extern \"C\" {"
          << "#endif"
          << "extern const unsigned char " + declared + label + ";"
          << "extern const size_t " + n + "_len;"
          << "#ifdef __cplusplus"
          << "}"
          << "#endif";
    // The rows lie one after the other with nothing between them: the bytes are contiguous.
    if (rows) lines << "#define " + n + " ((const unsigned char *)" + CStringRowsName(b) + ")";
  }
  lines << "#if defined(VOXTREL_DEFINE) && !defined(VOXTREL_DEFINED_" + n + ")"
        << "#define VOXTREL_DEFINED_" + n;
}

void CLengthDefinition(Lines& lines, TextView style, const FormedBytes& b) {
  if (!IsCpp(style)) lines << "const size_t " + b.name + "_len = " + Number(b.size) + ";";
}

// The assembler text of inline asm for each object format: its read-only section, the global
// label, alignment, the ELF symbol's type and size, the included bytes.
void InlineIncbin(Lines& lines, const FormedBytes& b) {
  const std::string& n = b.name;
  const std::string incbin = b.size == 0
                                 ? std::string()
                                 : "        \"\\t.incbin " + CStringInside(GasString(b.path)) +
                                       ", " + Number(b.skip) + ", " + Number(b.size) + "\\n\"";
  auto block = [&](std::initializer_list<std::string> opening, const std::string& closing) {
    bool first = true;
    for (const std::string& line : opening) {
      lines << (first ? "__asm__(\"" : "        \"") + line + "\\n\"";
      first = false;
    }
    if (!incbin.empty()) lines << incbin;
    lines << "        \"" + closing + "\\n\");";
  };
  lines << "#if defined(__APPLE__)";
  block({"\\t.pushsection __TEXT,__const", "\\t.globl " + n, "\\t.p2align 4", n + ":"},
        "\\t.popsection");
  // COFF has no section stack; the compiler's own text ends in .text before a top-level asm.
  lines << "#elif defined(_WIN32) || defined(__CYGWIN__)";
  block({"\\t.section .rdata,\\\"dr\\\"", "\\t.globl " + n, "\\t.balign 16", n + ":"}, "\\t.text");
  lines << "#else";
  block({"\\t.pushsection .rodata", "\\t.globl " + n, "\\t.type " + n + ", %object",
         "\\t.size " + n + ", " + Number(b.size), "\\t.balign 16", n + ":"},
        "\\t.popsection");
  lines << "#endif";
}

std::string CIncbin(TextView style, const FormedBytes& b) {
  Lines lines(b.lineEnd);
  CDeclarations(lines, style, b, true);
  InlineIncbin(lines, b);
  CLengthDefinition(lines, style, b);
  lines << "#endif";
  return std::move(lines).text();
}

// The #embed line: gcc and clang each spell the vendor parameter that skips bytes their way.
void EmbedLines(Lines& lines, const FormedBytes& b) {
  const std::string path = "#embed \"" + b.path + "\"";
  const std::string limit = " limit(" + Number(b.size) + ")";
  if (b.skip == 0) {
    lines << path + limit;
    return;
  }
  const std::string skip = Number(b.skip);
  lines << "#if defined(__clang__)" << path + " clang::offset(" + skip + ")" + limit << "#else"
        << path + " gnu::offset(" + skip + ")" + limit << "#endif";
}

std::string CEmbed(TextView style, const FormedBytes& b) {
  Lines lines(b.lineEnd);
  const std::string& n = b.name;
  if (IsCpp(style)) {
    lines << "#ifndef VOXTREL_INCLUDED_" + n << "#define VOXTREL_INCLUDED_" + n
          << "#include <cstddef>"
          << "alignas(16) inline constexpr unsigned char " + n + "[" + Number(b.size) + "] = {";
    EmbedLines(lines, b);
    lines << "};"
          << "inline constexpr std::size_t " + n + "_len = " + Number(b.size) + ";"
          << "inline constexpr std::size_t " + n + "_size = " + n + "_len;"
          << "#endif";
    return std::move(lines).text();
  }
  CDeclarations(lines, style, b, false);
  lines << "const unsigned char " + n + "[" + Number(b.size) + "] = {";
  EmbedLines(lines, b);
  lines << "};";
  CLengthDefinition(lines, style, b);
  lines << "#endif";
  return std::move(lines).text();
}

// ELF: .rodata, the symbol's type and size, and the note that the stack is not executable.
// PE/COFF has none of those: its read-only data is .rdata, and x86-64 C names have no prefix.
std::string GasIncbin(const FormedBytes& b) {
  const std::string& n = b.name;
  const bool elf = b.objectFormat == ObjectFormat::Elf;
  Lines lines(b.lineEnd);
  if (elf) {
    lines << "  .section .rodata"
          << "  .globl " + n << "  .type " + n + ", %object"
          << "  .size " + n + ", " + Number(b.size);
  } else {
    lines << "  .section .rdata,\"dr\""
          << "  .globl " + n;
  }
  lines << "  .balign 16" << n + ":";
  if (b.size > 0) {
    lines << "  .incbin " + GasString(b.path) + ", " + Number(b.skip) + ", " + Number(b.size);
  }
  lines << "  .set " + n + "_len, " + Number(b.size);
  if (elf) lines << "  .section .note.GNU-stack,\"\",%progbits";
  return std::move(lines).text();
}

std::string AssemblerIncbin(TextView style, const FormedBytes& b) {
  const std::string& n = b.name;
  const std::string count = ", " + Number(b.skip) + ", " + Number(b.size);
  Lines lines(b.lineEnd);
  lines << n + ":";
  if (style == u"nasm") {
    if (b.size > 0) lines << "  incbin " + NasmString(b.path) + count;
    lines << n + "_len equ " + Number(b.size);
  } else if (style == u"ca65") {
    if (b.size > 0) lines << "  .incbin \"" + b.path + "\"" + count;
    lines << n + "_len = " + Number(b.size);
  } else {
    if (b.size > 0) lines << "  incbin \"" + b.path + "\"";
    lines << n + "_len: equ " + Number(b.size);
  }
  return std::move(lines).text();
}

// The whole file, or the slice of it: the file's bytes split in three by a C-like struct, whose
// u8 arrays have no padding between them.
std::string RustIncbin(const FormedBytes& b) {
  const std::string& n = b.name;
  const std::string size = Number(b.size);
  Lines lines(b.lineEnd);
  lines << "#[allow(non_upper_case_globals)]";
  const std::string include = "include_bytes!(" + RustString(b.path) + ")";
  if (b.skip == 0 && b.size == b.fileSize) {
    lines << "pub static " + n + ": &[u8; " + size + "] = " + include + ";";
    return std::move(lines).text();
  }
  const std::string rest = Number(b.fileSize - b.skip - b.size);
  lines << "pub static " + n + ": &[u8; " + size + "] = {"
        << "    #[repr(C)]"
        << "    struct Parts([u8; " + Number(b.skip) + "], [u8; " + size + "], [u8; " + rest + "]);"
        << "    const PARTS: Parts = unsafe { core::mem::transmute(*" + include + ") };"
        << "    &PARTS.1"
        << "};";
  return std::move(lines).text();
}

}  // namespace

std::optional<ByteForm> ByteFormNamed(TextView word) {
  for (const FormWord& entry : kForms) {
    if (entry.word == word) return entry.form;
  }
  return std::nullopt;
}

TextView ByteFormWord(ByteForm form) {
  for (const FormWord& entry : kForms) {
    if (entry.form == form) return entry.word;
  }
  return u"array";
}

Text CheckStyleForm(TextView style, ByteForm form) {
  if (form == ByteForm::Array) return {};
  const StyleForms* forms = FormsOf(style);
  if (forms != nullptr) {
    for (ByteForm own : forms->forms) {
      if (own == form) return {};
    }
  }
  Text message = u"style " + Text(style) + u" has no --form " + Text(ByteFormWord(form)) +
                 u" (its forms: array";
  if (forms != nullptr) {
    for (ByteForm own : forms->forms) message += u", " + Text(ByteFormWord(own));
  }
  return message + u")";
}

bool IncludesInputFile(ByteForm form) {
  return form == ByteForm::Incbin || form == ByteForm::Embed;
}

Text CheckFormPath(TextView style, ByteForm form, TextView path) {
  for (char16_t c : path) {
    if (c < 0x20 || c == 0x7F) {
      return u"the path of the input holds a control character, which --form " +
             Text(ByteFormWord(form)) + u" cannot write";
    }
  }
  const bool quotable = form == ByteForm::Incbin && style != u"ca65" && style != u"z80";
  if (!quotable && path.find(u'"') != TextView::npos) {
    return u"the path of the input holds '\"', which --form " + Text(ByteFormWord(form)) +
           u" cannot write in style " + Text(style);
  }
  return {};
}

Text CheckFormSlice(TextView style, ByteForm form) {
  if (form == ByteForm::Incbin && style == u"z80") {
    return u"the Z80 assemblers' incbin takes the whole file: --offset and --length do not "
           u"apply to --form incbin in style z80";
  }
  return {};
}

std::string IncludingText(TextView style, ByteForm form, const FormedBytes& bytes) {
  if (form == ByteForm::Embed) return CEmbed(style, bytes);
  if (style == u"c" || style == u"cpp") return CIncbin(style, bytes);
  if (style == u"gas") return GasIncbin(bytes);
  if (style == u"rust") return RustIncbin(bytes);
  return AssemblerIncbin(style, bytes);
}

StringFrame StringFrameOf(TextView style, const FormedBytes& b) {
  const std::string& n = b.name;
  const std::string size = Number(b.size);
  StringFrame frame;
  frame.indent = "  ";
  if (style == u"rust") {
    frame.rust = true;
    frame.indent = "    ";
    Lines before(b.lineEnd);
    before << "#[allow(non_upper_case_globals)]";
    frame.before = std::move(before).text() + "pub static " + n + ": &[u8; " + size + "] = b\"\\" +
                   b.lineEnd + frame.indent;
    frame.after = "\";" + b.lineEnd;
    return frame;
  }
  // Longer literals than C99 promises are what this form is for.
  const std::string quiet[] = {"#if defined(__GNUC__)", "#pragma GCC diagnostic push",
                               "#pragma GCC diagnostic ignored \"-Woverlength-strings\"", "#endif"};
  const std::string loud[] = {"#if defined(__GNUC__)", "#pragma GCC diagnostic pop", "#endif"};
  Lines before(b.lineEnd);
  Lines after(b.lineEnd);
  after << ";";
  for (const std::string& line : loud) after << line;
  if (IsCpp(style)) {
    before << "#ifndef VOXTREL_INCLUDED_" + n << "#define VOXTREL_INCLUDED_" + n
           << "#include <cstddef>";
    for (const std::string& line : quiet) before << line;
    // C++ keeps room for the literal's terminating zero.
    before << "alignas(16) inline constexpr unsigned char " + n + "[" + Number(b.size + 1) + "] =";
    after << "inline constexpr std::size_t " + n + "_len = " + size + ";"
          << "inline constexpr std::size_t " + n + "_size = " + n + "_len;"
          << "#endif";
  } else {
    // MSVC takes no longer literal than a row: more bytes are a literal a row.
    const bool rows = CStringRows(b) > 0;
    CDeclarations(before, style, b, false, rows);
    for (const std::string& line : quiet) before << line;
    if (rows) {
      frame.rowBytes = kCStringRowBytes;
      before << "const unsigned char " + CStringRowsName(b) + CStringRowsBounds(b) + " = {";
      after = Lines(b.lineEnd);
      after << ""
            << "};";
      for (const std::string& line : loud) after << line;
    } else {
      // C takes a literal without its terminating zero when the array is exactly as long; an
      // array of no elements does not exist, so no bytes keep the zero.
      before << "const unsigned char " + n + "[" + (b.size == 0 ? "1" : size) + "] =";
    }
    CLengthDefinition(after, style, b);
    after << "#endif";
  }
  frame.before = std::move(before).text();
  frame.after = std::move(after).text();
  // The first piece opens on the line after "=".
  return frame;
}

}  // namespace vx
