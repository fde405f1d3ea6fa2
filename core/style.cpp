#include "core/style.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/reserved_names.h"
#include "core/value_text.h"
#include "core/x86_words.h"

namespace vx {
namespace {

using Words = std::u16string_view;

constexpr uint32_t Bit(NumberBase base) { return 1u << static_cast<int32_t>(base); }
constexpr uint32_t Bit(LineNumberMode mode) { return 1u << static_cast<int32_t>(mode); }

// Keywords of C89 to C23.
constexpr Words kCWords[] = {
    u"auto",     u"break",     u"case",         u"char",    u"const",         u"continue",
    u"default",  u"do",        u"double",       u"else",    u"enum",          u"extern",
    u"float",    u"for",       u"goto",         u"if",      u"inline",        u"int",
    u"long",     u"register",  u"restrict",     u"return",  u"short",         u"signed",
    u"sizeof",   u"static",    u"struct",       u"switch",  u"typedef",       u"union",
    u"unsigned", u"void",      u"volatile",     u"while",   u"alignas",       u"alignof",
    u"bool",     u"constexpr", u"false",        u"nullptr", u"static_assert", u"thread_local",
    u"true",     u"typeof",    u"typeof_unqual"};

// Keywords and alternative tokens of C++20.
constexpr Words kCppWords[] = {u"alignas",       u"alignof",     u"and",
                               u"and_eq",        u"asm",         u"auto",
                               u"bitand",        u"bitor",       u"bool",
                               u"break",         u"case",        u"catch",
                               u"char",          u"char8_t",     u"char16_t",
                               u"char32_t",      u"class",       u"compl",
                               u"concept",       u"const",       u"consteval",
                               u"constexpr",     u"constinit",   u"const_cast",
                               u"continue",      u"co_await",    u"co_return",
                               u"co_yield",      u"decltype",    u"default",
                               u"delete",        u"do",          u"double",
                               u"dynamic_cast",  u"else",        u"enum",
                               u"explicit",      u"export",      u"extern",
                               u"false",         u"float",       u"for",
                               u"friend",        u"goto",        u"if",
                               u"inline",        u"int",         u"long",
                               u"mutable",       u"namespace",   u"new",
                               u"noexcept",      u"not",         u"not_eq",
                               u"nullptr",       u"operator",    u"or",
                               u"or_eq",         u"private",     u"protected",
                               u"public",        u"register",    u"reinterpret_cast",
                               u"requires",      u"return",      u"short",
                               u"signed",        u"sizeof",      u"static",
                               u"static_assert", u"static_cast", u"struct",
                               u"switch",        u"template",    u"this",
                               u"thread_local",  u"throw",       u"true",
                               u"try",           u"typedef",     u"typeid",
                               u"typename",      u"union",       u"unsigned",
                               u"using",         u"virtual",     u"void",
                               u"volatile",      u"wchar_t",     u"while",
                               u"xor",           u"xor_eq",
                               // What the style's own #include <cstddef> declares.
                               u"std",           u"size_t",      u"ptrdiff_t",
                               u"nullptr_t",     u"max_align_t", u"NULL",
                               u"offsetof"};

// Strict and reserved keywords of Rust 2021, "gen" (reserved from the 2024 edition) and "_".
constexpr Words kRustWords[] = {
    u"_",       u"as",      u"async",  u"await",  u"break", u"const",    u"continue", u"crate",
    u"dyn",     u"else",    u"enum",   u"extern", u"false", u"fn",       u"for",      u"if",
    u"impl",    u"in",      u"let",    u"loop",   u"match", u"mod",      u"move",     u"mut",
    u"pub",     u"ref",     u"return", u"self",   u"Self",  u"static",   u"struct",   u"super",
    u"trait",   u"true",    u"type",   u"unsafe", u"use",   u"where",    u"while",    u"abstract",
    u"become",  u"box",     u"do",     u"final",  u"macro", u"override", u"priv",     u"typeof",
    u"unsized", u"virtual", u"yield",  u"try",    u"gen"};

// Reserved words of Free Pascal's and Delphi's modes, and the type the declaration names.
constexpr Words kPascalWords[] = {u"and",
                                  u"array",
                                  u"as",
                                  u"asm",
                                  u"begin",
                                  u"byte",
                                  u"case",
                                  u"class",
                                  u"const",
                                  u"constructor",
                                  u"destructor",
                                  u"dispinterface",
                                  u"div",
                                  u"do",
                                  u"downto",
                                  u"else",
                                  u"end",
                                  u"except",
                                  u"exports",
                                  u"false",
                                  u"file",
                                  u"finalization",
                                  u"finally",
                                  u"for",
                                  u"function",
                                  u"goto",
                                  u"if",
                                  u"implementation",
                                  u"in",
                                  u"inherited",
                                  u"initialization",
                                  u"inline",
                                  u"interface",
                                  u"is",
                                  u"label",
                                  u"library",
                                  u"mod",
                                  u"nil",
                                  u"not",
                                  u"object",
                                  u"of",
                                  u"on",
                                  u"operator",
                                  u"or",
                                  u"out",
                                  u"packed",
                                  u"procedure",
                                  u"program",
                                  u"property",
                                  u"raise",
                                  u"record",
                                  u"reintroduce",
                                  u"repeat",
                                  u"resourcestring",
                                  u"self",
                                  u"set",
                                  u"shl",
                                  u"shr",
                                  u"string",
                                  u"then",
                                  u"threadvar",
                                  u"to",
                                  u"true",
                                  u"try",
                                  u"type",
                                  u"unit",
                                  u"until",
                                  u"uses",
                                  u"var",
                                  u"while",
                                  u"with",
                                  u"xor"};

// x86 registers, the data and symbol directives of NASM-like and MASM-like assemblers, and "?"
// (an uninitialised value); X86ReservedWords adds every mnemonic and register.
constexpr Words kX86Words[] = {
    u"al",     u"ah",     u"ax",       u"eax",     u"rax",      u"bl",        u"bh",
    u"bx",     u"ebx",    u"rbx",      u"cl",      u"ch",       u"cx",        u"ecx",
    u"rcx",    u"dl",     u"dh",       u"dx",      u"edx",      u"rdx",       u"si",
    u"esi",    u"rsi",    u"sil",      u"di",      u"edi",      u"rdi",       u"dil",
    u"bp",     u"ebp",    u"rbp",      u"bpl",     u"sp",       u"esp",       u"rsp",
    u"spl",    u"r8",     u"r9",       u"r10",     u"r11",      u"r12",       u"r13",
    u"r14",    u"r15",    u"cs",       u"ds",      u"es",       u"fs",        u"gs",
    u"ss",     u"ip",     u"eip",      u"rip",     u"st",       u"db",        u"dw",
    u"dd",     u"dq",     u"dt",       u"do",      u"dy",       u"dz",        u"resb",
    u"resw",   u"resd",   u"resq",     u"rest",    u"reso",     u"resy",      u"resz",
    u"incbin", u"equ",    u"times",    u"byte",    u"word",     u"dword",     u"qword",
    u"tword",  u"oword",  u"yword",    u"zword",   u"ptr",      u"offset",    u"seg",
    u"wrt",    u"near",   u"far",      u"short",   u"strict",   u"section",   u"segment",
    u"global", u"extern", u"common",   u"align",   u"alignb",   u"bits",      u"use16",
    u"use32",  u"use64",  u"org",      u"default", u"absolute", u"struc",     u"endstruc",
    u"istruc", u"iend",   u"at",       u"cpu",     u"float",    u"label",     u"end",
    u"proc",   u"endp",   u"ends",     u"include", u"public",   u"externdef", u"assume",
    u"model",  u"length", u"lengthof", u"size",    u"sizeof",   u"type",      u"this",
    u"high",   u"low",    u"mod",      u"shl",     u"shr",      u"and",       u"or",
    u"xor",    u"not",    u"eq",       u"ne",      u"lt",       u"le",        u"gt",
    u"ge",     u"dup",    u"sbyte",    u"sword",   u"sdword",   u"fword",     u"real4",
    u"real8",  u"real10", u"if",       u"else",    u"endif",    u"macro",     u"endm",
    u"rept",   u"irp",    u"name",     u"title",   u"page",     u"comment",   u"record",
    u"struct", u"union",  u"typedef",  u"option",  u"invoke",   u"proto",     u"local",
    u"uses",   u"mov",    u"nop",      u"ret",     u"call",     u"jmp",       u"push",
    u"pop",    u"int",    u"add",      u"sub",     u"inc",      u"dec",       u"lea",
    u"cmp",    u"?"};

// 6502 registers, mnemonics and ca65's words that stand where a label may.
constexpr Words kCa65Words[] = {
    u"a",   u"x",   u"y",   u"s",   u"adc", u"and", u"asl", u"bcc", u"bcs", u"beq", u"bit", u"bmi",
    u"bne", u"bpl", u"brk", u"bvc", u"bvs", u"clc", u"cld", u"cli", u"clv", u"cmp", u"cpx", u"cpy",
    u"dec", u"dex", u"dey", u"eor", u"inc", u"inx", u"iny", u"jmp", u"jsr", u"lda", u"ldx", u"ldy",
    u"lsr", u"nop", u"ora", u"pha", u"php", u"pla", u"plp", u"rol", u"ror", u"rti", u"rts", u"sbc",
    u"sec", u"sed", u"sei", u"sta", u"stx", u"sty", u"tax", u"tay", u"tsx", u"txa", u"txs", u"tya",
    u"bra", u"phx", u"phy", u"plx", u"ply", u"stz", u"trb", u"tsb", u"z"};

// Z80 registers, conditions, mnemonics and the directives of z80asm and pasmo.
constexpr Words kZ80Words[] = {
    u"a",       u"b",      u"c",     u"d",    u"e",     u"h",     u"l",    u"f",    u"i",
    u"r",       u"af",     u"bc",    u"de",   u"hl",    u"sp",    u"ix",   u"iy",   u"ixh",
    u"ixl",     u"iyh",    u"iyl",   u"pc",   u"nz",    u"z",     u"nc",   u"po",   u"pe",
    u"p",       u"m",      u"adc",   u"add",  u"and",   u"bit",   u"call", u"ccf",  u"cp",
    u"cpd",     u"cpdr",   u"cpi",   u"cpir", u"cpl",   u"daa",   u"dec",  u"di",   u"djnz",
    u"ei",      u"ex",     u"exx",   u"halt", u"im",    u"in",    u"inc",  u"ind",  u"indr",
    u"ini",     u"inir",   u"jp",    u"jr",   u"ld",    u"ldd",   u"lddr", u"ldi",  u"ldir",
    u"neg",     u"nop",    u"or",    u"otdr", u"otir",  u"out",   u"outd", u"outi", u"pop",
    u"push",    u"res",    u"ret",   u"reti", u"retn",  u"rl",    u"rla",  u"rlc",  u"rlca",
    u"rld",     u"rr",     u"rra",   u"rrc",  u"rrca",  u"rrd",   u"rst",  u"sbc",  u"scf",
    u"set",     u"sla",    u"sll",   u"sra",  u"srl",   u"sub",   u"xor",  u"db",   u"dw",
    u"ds",      u"dm",     u"defb",  u"defw", u"defs",  u"defm",  u"equ",  u"org",  u"end",
    u"include", u"incbin", u"if",    u"else", u"endif", u"macro", u"endm", u"rept", u"public",
    u"proc",    u"endp",   u"local", u"defl", u"seek"};

// C and C++ also refuse the C library's names and the compilers' own macros, which the
// program's files may declare or define beside the text.
NameRule CName() {
  return {
      .reservesUnderscoreCapital = true, .reserved = kCWords, .reservedByTools = CLibraryNames()};
}
NameRule CppName() {
  return {
      .reservesUnderscoreCapital = true, .reserved = kCppWords, .reservedByTools = CLibraryNames()};
}
constexpr NameRule kRustName{.reserved = kRustWords};
NameRule PascalName() {
  return {.ignoresCase = true,
          .maxLength = 127,
          .reserved = kPascalWords,
          .reservedByTools = FreePascalWords()};
}
// NASM keeps 4095 characters of a name and MASM 247; the names leave room for "_len".
NameRule X86Name(std::u16string_view alsoFirst, std::u16string_view alsoInside,
                 size_t longestName) {
  return {.alsoFirst = alsoFirst,
          .alsoInside = alsoInside,
          .ignoresCase = true,
          .maxLength = longestName - 4,
          .reserved = kX86Words,
          .reservedToo = X86ReservedWords(),
          .reservesDoubleUnderscores = true};
}
// A leading "." would make names such as ".text" or ".data" directives or sections.
constexpr NameRule kGasName{.alsoInside = u".$"};
NameRule Ca65Name() {
  return {.ignoresCase = true, .reserved = kCa65Words, .reservedByTools = Ca65CpuWords()};
}
NameRule Z80Name() {
  return {.ignoresCase = true, .reserved = kZ80Words, .reservedByTools = Z80AssemblerWords()};
}
constexpr NameRule kNoName{.needed = false};

// The hexadecimal and binary literals of each target (as templates and prefixes).
constexpr Words kCHex[] = {u"0x%s", u"0X%s"};
constexpr Words kCBinary[] = {u"0b", u"0B"};
constexpr Words kRustHex[] = {u"0x%s", u"0x%su8"};
constexpr Words kRustBinary[] = {u"0b"};
constexpr Words kDollarHex[] = {u"$%s"};
constexpr Words kPercentBinary[] = {u"%"};
constexpr Words kNasmHex[] = {u"0x%s", u"0X%s", u"0%sh", u"0%sH", u"$0%s"};
constexpr Words kSuffixHex[] = {u"0%sh", u"0%sH"};
constexpr Words kCa65Hex[] = {u"$%s", u"0%sh", u"0%sH"};
constexpr Words kZ80Hex[] = {u"0%sh", u"0%sH", u"$%s", u"0x%s"};

constexpr uint32_t kNoLineNumbers = Bit(LineNumberMode::NoLineNumber);
constexpr uint32_t kCommentLineNumbers =
    Bit(LineNumberMode::NoLineNumber) | Bit(LineNumberMode::NumberAfter);

// The parts of a built-in style's options that differ between styles.
struct Shape {
  NumberBase base;
  int32_t perLine;
  Text prefix;
  Text hexTemplate;
  Text binaryPrefix;
  bool arrayMode;
  LineNumberMode lineNumbers = LineNumberMode::NoLineNumber;
  int32_t lineStart = 0;
  int32_t lineStep = 1;
};

ConversionOptions OptionsOf(const Shape& shape) {
  ConversionOptions o;
  o.numberBase = shape.base;
  o.bytesPerLine = shape.perLine;
  o.dataPrefix = shape.prefix;
  o.hexTemplates = shape.hexTemplate;
  o.hexFormatIndex = 0;
  o.binaryPrefix = shape.binaryPrefix;
  o.decimalWidth = 0;
  o.arrayMode = shape.arrayMode;
  o.lineNumberMode = shape.lineNumbers;
  o.lineStart = shape.lineStart;
  o.lineStep = shape.lineStep;
  o.lineEnd = LineEnd::Lf;  // every compiler and assembler reads LF line ends
  return o;
}

std::vector<Style> MakeBuiltInStyles() {
  constexpr auto kHex = NumberBase::Hexadecimal;
  constexpr uint32_t kHexDec = Bit(kHex) | Bit(NumberBase::Decimal);
  constexpr uint32_t kEvery = kHexDec | Bit(NumberBase::Binary);
  // Initialisers take commas between lines; assemblers would read a line's last comma as one
  // more value. A leading zero means octal in C, C++ and GNU as.
  // Only these forms read as the intended byte: bare digits or another target's prefix are
  // names, other numbers or errors there. z80asm reads no zero-filled decimals.
  // C, C++ and Pascal have no array of no elements; MASM reads a name alone as no label.
  constexpr StyleLimits kCLike{.bases = kHexDec,
                               .lineNumberModes = kNoLineNumbers,
                               .arrayMode = true,
                               .zeroFilledDecimal = false,
                               .hexTemplates = kCHex,
                               .emptyArray = false};
  constexpr StyleLimits kCppLike{.lineNumberModes = kNoLineNumbers,
                                 .arrayMode = true,
                                 .zeroFilledDecimal = false,
                                 .hexTemplates = kCHex,
                                 .binaryPrefixes = kCBinary,
                                 .emptyArray = false};
  // clippy refuses zero-filled decimals (zero_prefixed_literal).
  constexpr StyleLimits kRust{.lineNumberModes = kNoLineNumbers,
                              .arrayMode = true,
                              .zeroFilledDecimal = false,
                              .hexTemplates = kRustHex,
                              .binaryPrefixes = kRustBinary};
  // "%" binary is read only by Free Pascal's own modes, not by its Delphi, TP, MacPas or ISO
  // modes: "pascal" is for any of them, "fpc" for Free Pascal's own.
  constexpr StyleLimits kPascal{.bases = kHexDec,
                                .lineNumberModes = kNoLineNumbers,
                                .arrayMode = true,
                                .hexTemplates = kDollarHex,
                                .emptyArray = false};
  constexpr StyleLimits kFreePascal{.lineNumberModes = kNoLineNumbers,
                                    .arrayMode = true,
                                    .hexTemplates = kDollarHex,
                                    .binaryPrefixes = kPercentBinary,
                                    .emptyArray = false};
  // YASM reads no binary prefix (only a "b" after the digits), so NASM's "0b" is refused.
  constexpr StyleLimits kNasm{.bases = kHexDec,
                              .lineNumberModes = kCommentLineNumbers,
                              .arrayMode = false,
                              .hexTemplates = kNasmHex};
  constexpr StyleLimits kGnuAs{.lineNumberModes = kNoLineNumbers,
                               .arrayMode = false,
                               .zeroFilledDecimal = false,
                               .hexTemplates = kCHex,
                               .binaryPrefixes = kCBinary};
  constexpr StyleLimits kMasm{.bases = kHexDec,
                              .lineNumberModes = kCommentLineNumbers,
                              .arrayMode = false,
                              .hexTemplates = kSuffixHex,
                              .emptyArray = false};
  constexpr StyleLimits kCa65{.lineNumberModes = kCommentLineNumbers,
                              .arrayMode = false,
                              .hexTemplates = kCa65Hex,
                              .binaryPrefixes = kPercentBinary};
  constexpr StyleLimits kZ80{.lineNumberModes = kCommentLineNumbers,
                             .arrayMode = false,
                             .zeroFilledDecimal = false,
                             .hexTemplates = kZ80Hex,
                             .binaryPrefixes = kPercentBinary};
  // Each BASIC's highest line number: bwbasic 32766, Commodore and Applesoft 63999, BBC BASIC
  // 32767. Their DATA statements read decimal numbers.
  constexpr StyleLimits kBasic{.bases = Bit(NumberBase::Decimal),
                               .lineNumberModes = Bit(LineNumberMode::NumberFirst),
                               .arrayMode = false,
                               .highestLineNumber = 32766};
  constexpr StyleLimits kCommodoreBasic = [&] {
    StyleLimits limits = kBasic;
    limits.highestLineNumber = 63999;
    return limits;
  }();
  constexpr StyleLimits kBbcBasic = [&] {
    StyleLimits limits = kBasic;
    limits.highestLineNumber = 32767;
    return limits;
  }();
  static_assert(kEvery == StyleLimits{}.bases);

  std::vector<Style> styles;
  auto add = [&](const char16_t* name, const char16_t* description, const Shape& shape,
                 const char16_t* header, const char16_t* footer, int32_t maxLine,
                 const NameRule& rule, StyleLimits limits) {
    styles.push_back(
        Style{name, OptionsOf(shape), header, footer, maxLine, rule, limits, description});
  };
  add(u"c", u"C89 and later: a header of a static const array, its size_t length",
      {kHex, 12, u"  ", u"0x%s", u"", true},
      u"#ifndef ${name}_H\n#define ${name}_H\n#include <stddef.h>\n"
      u"static const unsigned char ${name}[] = {\n",
      u"};\nstatic const size_t ${name}_len = ${size};\n#endif\n", 0, CName(), kCLike);
  // The pair for data that must exist once: a header that declares, a source that defines.
  add(u"c-declare", u"C: a header declaring what c-define defines, for data kept once",
      {kHex, 12, u"  ", u"0x%s", u"", true},
      u"#ifndef ${name}_H\n#define ${name}_H\n#include <stddef.h>\n#ifdef __cplusplus\n"
      u"extern \"C\" {\n#endif\nextern const unsigned char ${name}[];\n"
      u"extern const size_t ${name}_len;\n#ifdef __cplusplus\n}\n#endif\n#endif\n",
      u"", 0, CName(), kCLike);
  styles.back().writesValues = false;
  add(u"c-define", u"C: the one definition of the array and length c-declare declares",
      {kHex, 12, u"  ", u"0x%s", u"", true},
      u"#include <stddef.h>\nextern const unsigned char ${name}[];\n"
      u"extern const size_t ${name}_len;\nconst unsigned char ${name}[] = {\n",
      u"};\nconst size_t ${name}_len = ${size};\n", 0, CName(), kCLike);
  // ${name}_size is the length's earlier name, kept for the sources that use it.
  add(u"cpp", u"C++17: a header of an aligned constexpr array and its length",
      {kHex, 12, u"  ", u"0x%s", u"0b", true},
      u"#ifndef ${name}_H\n#define ${name}_H\n#include <cstddef>\n"
      u"alignas(16) inline constexpr unsigned char ${name}[] = {\n",
      u"};\ninline constexpr std::size_t ${name}_len = ${size};\n"
      u"inline constexpr std::size_t ${name}_size = ${name}_len;\n#endif\n",
      0, CppName(), kCppLike);
  // The array sits in a 16-byte aligned static of a type of its own; the name refers to it.
  add(u"rust", u"Rust: a documented reference to an aligned static byte array",
      {kHex, 12, u"        ", u"0x%s", u"0b", true},
      u"/// The ${size} bytes of ${name}, aligned to 16 bytes.\n#[rustfmt::skip]\n"
      u"#[allow(non_upper_case_globals)]\npub static ${name}: &[u8; ${size}] = {\n"
      u"    #[repr(C, align(16))]\n    struct Aligned<T>(T);\n"
      u"    static ALIGNED: Aligned<[u8; ${size}]> = Aligned([\n",
      u"    ]);\n    &ALIGNED.0\n};\n", 0, kRustName, kRust);
  add(u"pascal", u"Pascal in any mode (Delphi, TP, ISO, MacPas, FPC): a typed constant",
      {kHex, 16, u"  ", u"$%s", u"%", true}, u"const ${name}: array[0..${last}] of Byte = (\n",
      u");\n", 1023, PascalName(), kPascal);
  add(u"fpc", u"Free Pascal's own modes: the pascal style, and % binary too",
      {kHex, 16, u"  ", u"$%s", u"%", true}, u"const ${name}: array[0..${last}] of Byte = (\n",
      u");\n", 1023, PascalName(), kFreePascal);
  add(u"nasm", u"NASM, YASM: an exported label in ELF .rodata, db lines, the length",
      {kHex, 16, u"  db ", u"0x%s", u"0b", false},
      u"  section .note.GNU-stack noalloc noexec nowrite progbits\n  section .rodata\n"
      u"  global ${name}\n  global ${name}_end\n  global ${name}_len\n${name}:\n",
      u"${name}_end:\n${name}_len equ ${size}\n", 0, X86Name(u"?", u"$#@~.?", 4095), kNasm);
  styles.back().bareHeader = u"${name}:\n";
  styles.back().bareFooter = u"${name}_len equ ${size}\n";
  add(u"gas", u"GNU as: an exported object in .rodata, .byte lines and the length",
      {kHex, 16, u"  .byte ", u"0x%s", u"0b", false},
      u"  .section .note.GNU-stack,\"\",%progbits\n  .section .rodata\n  .globl ${name}\n"
      u"  .type ${name}, %object\n${name}:\n",
      u"  .size ${name}, . - ${name}\n  .globl ${name}_end\n${name}_end:\n"
      u"  .globl ${name}_len\n  .set ${name}_len, ${size}\n",
      0, kGasName, kGnuAs);
  styles.back().bareHeader = u"${name}:\n";
  styles.back().bareFooter = u"  .set ${name}_len, ${size}\n";
  // The name begins the first db line, which makes it a byte label.
  add(u"masm", u"MASM-style assemblers: a byte label on db lines and the length",
      {kHex, 16, u"  db ", u"0%sh", u"", false}, u"${name}", u"${name}_len equ ${size}\n", 512,
      X86Name(u"?@", u"?@$", 247), kMasm);
  add(u"ca65", u"cc65's assembler: an exported label in RODATA, .byte lines, length",
      {kHex, 16, u"  .byte ", u"$%s", u"%", false},
      u".export ${name}, ${name}_len: absolute\n.segment \"RODATA\"\n${name}:\n",
      u"${name}_len = ${size}\n", 0, Ca65Name(), kCa65);
  styles.back().bareHeader = u"${name}:\n";
  styles.back().bareFooter = u"${name}_len = ${size}\n";
  add(u"z80", u"Z80 assemblers (z80asm, pasmo): a label, defb lines and the length",
      {kHex, 16, u"  defb ", u"0%sh", u"%", false}, u"${name}:\n", u"${name}_len: equ ${size}\n", 0,
      Z80Name(), kZ80);
  const Shape kDataLines{NumberBase::Decimal,         16,   u" DATA ", u"", u"", false,
                         LineNumberMode::NumberFirst, 1000, 10};
  add(u"basic", u"line-numbered BASIC (bwbasic): DATA lines from 1000, step 10", kDataLines, u"",
      u"", 80, kNoName, kBasic);
  // The C64's screen editor takes a line of two screen rows, 80 characters.
  add(u"c64", u"Commodore BASIC: DATA lines numbered to 63999, 80 characters", kDataLines, u"", u"",
      80, kNoName, kCommodoreBasic);
  // Applesoft's input line holds 239 characters.
  add(u"applesoft", u"Applesoft BASIC: DATA lines numbered to 63999, 239 characters", kDataLines,
      u"", u"", 239, kNoName, kCommodoreBasic);
  // BBC BASIC reads a typed line of at most 238 characters.
  add(u"bbc", u"BBC BASIC: DATA lines numbered to 32767, 238 characters", kDataLines, u"", u"", 238,
      kNoName, kBbcBasic);
  return styles;
}

char16_t FoldedAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; }

bool SameWord(TextView a, TextView b, bool ignoresCase) {
  if (!ignoresCase) return a == b;
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char16_t x, char16_t y) { return FoldedAscii(x) == FoldedAscii(y); });
}

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsWordChar(char16_t c) { return IsAsciiLetter(c) || IsAsciiDigit(c) || c == u'_'; }

// The characters of a text: UTF-16 code units less the second halves of surrogate pairs.
size_t CharacterCount(TextView text) {
  size_t count = 0;
  for (char16_t unit : text) {
    if (unit < 0xDC00 || unit > 0xDFFF) ++count;
  }
  return count;
}

// Decimal digits of any 64-bit size.
Text UnsignedText(uint64_t value) {
  Text digits;
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
    value /= 10;
  } while (value != 0);
  return digits;
}

// The placeholder that starts at text[at], if any, with its length.
enum class Placeholder { None, Name, Size, Last, Dollar };

Placeholder PlaceholderAt(TextView text, size_t at, size_t* length) {
  const TextView rest = text.substr(at);
  struct Entry {
    TextView spelling;
    Placeholder kind;
  };
  constexpr Entry kEntries[] = {{u"$$", Placeholder::Dollar},
                                {u"${name}", Placeholder::Name},
                                {u"${size}", Placeholder::Size},
                                {u"${last}", Placeholder::Last}};
  for (const Entry& entry : kEntries) {
    if (rest.starts_with(entry.spelling)) {
      *length = entry.spelling.size();
      return entry.kind;
    }
  }
  return Placeholder::None;
}

// True when forms is empty (anything goes) or holds text.
bool IsOneOf(TextView text, std::span<const std::u16string_view> forms) {
  return forms.empty() || std::find(forms.begin(), forms.end(), text) != forms.end();
}

// "'a' or 'b'", "'a', 'b' or 'c'".
Text Listed(std::span<const std::u16string_view> forms) {
  Text out;
  for (size_t i = 0; i < forms.size(); ++i) {
    if (i > 0) out += i + 1 == forms.size() ? u" or " : u", ";
    out += QuotedText(forms[i]);
  }
  return out;
}

Text CheckHexTemplate(const Style& style, const ConversionOptions& options) {
  const Text target = u" in style " + style.name;
  const Text hexTemplate = options.hexTemplates.empty()
                               ? Text()
                               : FieldOf(options.hexTemplates, options.hexFormatIndex + 1, u"|");
  if (hexTemplate.find(u"%s") == Text::npos) {
    return u"a --hex-format without %s gives no values" + target;
  }
  const auto& forms = style.limits.hexTemplates;
  if (!IsOneOf(hexTemplate, forms)) {
    return u"--hex-format " + QuotedText(hexTemplate) + u" is not read as a hexadecimal number" +
           target + u" (use " + Listed(forms) + u")";
  }
  return {};
}

bool NumbersLines(const ConversionOptions& options) {
  return options.lineNumberMode == LineNumberMode::NumberFirst ||
         options.lineNumberMode == LineNumberMode::NumberAfter;
}

Text CheckLineNumberRange(const Style& style, const ConversionOptions& options) {
  const int32_t highest = style.limits.highestLineNumber;
  if (highest == 0 || !NumbersLines(options)) return {};
  const Text target = u" in style " + style.name;
  if (options.lineStart < 0 || options.lineStart > highest) {
    return u"--start " + DecimalText(options.lineStart) + u" is outside the line numbers 0 to " +
           DecimalText(highest) + target;
  }
  if (options.lineStep <= 0) {
    return u"--step " + DecimalText(options.lineStep) + u" would not make the line numbers rise" +
           target;
  }
  return {};
}

// The characters of a line number (a "-" included).
uint64_t NumberWidth(int64_t number) {
  uint64_t width = number < 0 ? 2 : 1;
  for (uint64_t rest = number < 0 ? 0 - static_cast<uint64_t>(number) : number; rest >= 10;
       rest /= 10) {
    ++width;
  }
  return width;
}

// The widest line number that options can write; see ValuesPerLineWithin.
uint64_t WidestLineNumber(const ConversionOptions& options, int32_t highestLineNumber) {
  if (options.lineStep == 0) return NumberWidth(options.lineStart);
  if (highestLineNumber > 0 && options.lineStep > 0 && options.lineStart >= 0) {
    return std::max(NumberWidth(options.lineStart), NumberWidth(highestLineNumber));
  }
  return NumberWidth(INT32_MIN);
}

}  // namespace

std::span<const Style> BuiltInStyles() {
  static const std::vector<Style> styles = MakeBuiltInStyles();
  return styles;
}

const Style* FindBuiltInStyle(TextView name) {
  for (const Style& style : BuiltInStyles()) {
    if (style.name == name) return &style;
  }
  return nullptr;
}

Text ExpandTemplate(TextView text, const TemplateValues& values, LineEnd lineEnd) {
  const TextView eol = lineEnd == LineEnd::Lf ? TextView(u"\n") : TextView(u"\r\n");
  Text out;
  for (size_t at = 0; at < text.size();) {
    if (text[at] == u'\n' || (text[at] == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n')) {
      out.append(eol);
      at += text[at] == u'\r' ? 2 : 1;
      continue;
    }
    size_t length = 1;
    switch (text[at] == u'$' ? PlaceholderAt(text, at, &length) : Placeholder::None) {
      case Placeholder::None:
        out.push_back(text[at]);
        break;
      case Placeholder::Dollar:
        out.push_back(u'$');
        break;
      case Placeholder::Name:
        out.append(values.name);
        break;
      case Placeholder::Size:
        out.append(UnsignedText(values.size));
        break;
      case Placeholder::Last:
        out.append(values.size == 0 ? Text(u"-1") : UnsignedText(values.size - 1));
        break;
    }
    at += length;
  }
  return out;
}

bool UsesSize(TextView text) {
  for (size_t at = 0; at < text.size(); ++at) {
    size_t length = 1;
    const Placeholder kind =
        text[at] == u'$' ? PlaceholderAt(text, at, &length) : Placeholder::None;
    if (kind == Placeholder::Size || kind == Placeholder::Last) return true;
    at += length - 1;
  }
  return false;
}

Text DerivedName(TextView path) {
  const size_t slash = path.find_last_of(u"/\\");
  const TextView file = slash == TextView::npos ? path : path.substr(slash + 1);
  if (file.empty()) return u"data";
  Text name;
  if (IsAsciiDigit(file.front())) name.push_back(u'_');
  for (size_t i = 0; i < file.size(); ++i) {
    const char16_t unit = file[i];
    // A surrogate pair is one character, so it becomes one "_".
    if (unit >= 0xDC00 && unit <= 0xDFFF && i > 0 && file[i - 1] >= 0xD800 && file[i - 1] <= 0xDBFF)
      continue;
    name.push_back(IsWordChar(unit) ? unit : u'_');
  }
  return name;
}

Text CheckName(const Style& style, TextView name) {
  const NameRule& rule = style.nameRule;
  if (!rule.needed) return {};
  const Text shown = QuotedText(name);
  const Text target = u" in style " + style.name;
  if (name.empty()) return u"the name is empty" + target;
  const char16_t first = name.front();
  if (!(IsAsciiLetter(first) || first == u'_' || rule.alsoFirst.find(first) != TextView::npos)) {
    return u"name " + shown + u" cannot start with " + QuotedText(name.substr(0, 1)) + target;
  }
  for (char16_t c : name) {
    if (!IsWordChar(c) && rule.alsoFirst.find(c) == TextView::npos &&
        rule.alsoInside.find(c) == TextView::npos) {
      return u"name " + shown + u" cannot hold " + QuotedText(TextView(&c, 1)) + target;
    }
  }
  if (rule.maxLength != 0 && name.size() > rule.maxLength) {
    return u"name " + shown + u" is longer than " +
           DecimalText(static_cast<int64_t>(rule.maxLength)) + u" characters" + target;
  }
  if (rule.reservesUnderscoreCapital && name.size() > 1 && first == u'_' &&
      (name[1] == u'_' || (name[1] >= u'A' && name[1] <= u'Z'))) {
    return u"name " + shown + u" is reserved for the implementation" + target;
  }
  if (rule.reservesDoubleUnderscores && name.size() > 4 && name.starts_with(u"__") &&
      name.ends_with(u"__")) {
    return u"name " + shown + u" is reserved for the assembler's own macros" + target;
  }
  for (const auto& words : {rule.reserved, rule.reservedToo, rule.reservedByTools}) {
    for (TextView word : words) {
      if (SameWord(name, word, rule.ignoresCase)) {
        return u"name " + shown + u" is a reserved word" + target;
      }
    }
  }
  return {};
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Whether prefix reads as the style's own directive: blanks only where the style has none (C,
// Rust), else blanks where the style's own prefix has them, the same directive word and at least
// one blank before the values. Any other prefix is read as more, or other, bytes.
bool IsStylesDirective(TextView own, TextView prefix) {
  const auto trimmed = [](TextView text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
  };
  const TextView directive = trimmed(own);
  if (directive.empty()) return trimmed(prefix).empty();
  return trimmed(prefix) == directive && IsBlank(prefix.back()) &&
         (!IsBlank(own.front()) || IsBlank(prefix.front()));
}

Text CheckStyleOptions(const Style& style, const ConversionOptions& options) {
  const StyleLimits& limits = style.limits;
  if (!limits.checked) return {};
  const Text target = u" in style " + style.name;
  const auto base = static_cast<int32_t>(options.numberBase);
  if (base < 0 || base > 2 || (limits.bases & (1u << base)) == 0) {
    return u"this --base cannot be read back" + target;
  }
  const auto mode = static_cast<int32_t>(options.lineNumberMode);
  const int32_t modeBit = mode < 0 || mode > 2 ? 0 : mode;
  if ((limits.lineNumberModes & (1u << modeBit)) == 0) {
    return u"these --line-numbers cannot be read back" + target;
  }
  if (limits.arrayMode && *limits.arrayMode != options.arrayMode) {
    return *limits.arrayMode ? u"--no-array would leave out the commas between lines" + target
                             : u"--array would end lines with a comma" + target;
  }
  if (options.numberBase == NumberBase::Decimal && options.decimalWidth != 0 &&
      (options.decimalWidth < 3 || !limits.zeroFilledDecimal)) {
    return options.decimalWidth < 3
               ? u"a --decimal-width below 3 cuts values" + target
               : u"zero-filled decimal values are not read as decimals" + target;
  }
  if (Text problem = CheckLineNumberRange(style, options); !problem.empty()) return problem;
  if (!IsStylesDirective(style.options.dataPrefix, options.dataPrefix)) {
    return u"--prefix " + QuotedText(options.dataPrefix) + u" is not read as the directive" +
           target + u" (use " + QuotedText(style.options.dataPrefix) + u")";
  }
  if (options.numberBase == NumberBase::Hexadecimal) return CheckHexTemplate(style, options);
  if (options.numberBase == NumberBase::Binary &&
      !IsOneOf(options.binaryPrefix, limits.binaryPrefixes)) {
    return u"--binary-prefix " + QuotedText(options.binaryPrefix) +
           u" is not read as a binary number" + target + u" (use " + Listed(limits.binaryPrefixes) +
           u")";
  }
  return {};
}

std::optional<uint64_t> MostBytesNumbered(const Style& style, const ConversionOptions& options) {
  const int32_t highest = style.limits.highestLineNumber;
  if (highest == 0 || !NumbersLines(options) || options.lineStep <= 0 || options.lineStart < 0 ||
      options.lineStart > highest) {
    return std::nullopt;
  }
  const uint64_t lines =
      static_cast<uint64_t>(highest - options.lineStart) / static_cast<uint64_t>(options.lineStep) +
      1;
  const uint64_t perLine =
      options.bytesPerLine < 1 ? 1 : static_cast<uint64_t>(options.bytesPerLine);
  return lines * perLine;
}

Text CheckSliceSize(const Style& style, const ConversionOptions& options, uint64_t size) {
  if (size == 0 && NeedsAByte(style)) return EmptySliceRefusal(style);
  const std::optional<uint64_t> most = MostBytesNumbered(style, options);
  if (!most || size <= *most) return {};
  return UnsignedText(size) + u" bytes need line numbers past " +
         DecimalText(style.limits.highestLineNumber) + u" in style " + style.name + u" (at most " +
         UnsignedText(*most) + u" bytes with these --start, --step and --per-line)";
}

bool NeedsAByte(const Style& style) { return style.limits.checked && !style.limits.emptyArray; }

Text EmptySliceRefusal(const Style& style) {
  return u"no bytes to convert, and style " + style.name + u" cannot declare an empty array";
}

std::optional<int32_t> ValuesPerLineWithin(const ConversionOptions& options, int32_t maxLine,
                                           size_t firstLineHead, int32_t highestLineNumber) {
  const int32_t perLine = options.bytesPerLine < 1 ? 1 : options.bytesPerLine;
  if (maxLine <= 0) return perLine;
  // The widest line: the first line's head, the widest line number, the prefix, the values with
  // their commas (a trailing one in array mode) and a number after ";".
  uint64_t fixed = firstLineHead + CharacterCount(options.dataPrefix);
  if (NumbersLines(options)) fixed += WidestLineNumber(options, highestLineNumber);
  if (options.lineNumberMode == LineNumberMode::NumberAfter) fixed += 1;
  if (options.arrayMode) fixed += 1;
  const uint64_t value = ValueRenderer(options).MaxLength();
  const auto limit = static_cast<uint64_t>(maxLine);
  // n values take n * value + (n - 1) commas.
  if (fixed + value > limit) return std::nullopt;
  const uint64_t fits = (limit - fixed + 1) / (value + 1);
  return static_cast<int32_t>(std::min<uint64_t>(fits, static_cast<uint64_t>(perLine)));
}

size_t FirstLineHead(TextView expandedHeader) {
  const size_t end = expandedHeader.find_last_of(u'\n');
  return CharacterCount(end == TextView::npos ? expandedHeader : expandedHeader.substr(end + 1));
}

}  // namespace vx
