#include "core/style.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/char_classes.h"
#include "core/path_names.h"
#include "core/reserved_words.h"
#include "core/utf8.h"
#include "core/value_text.h"

namespace vx {
namespace {

using Words = std::u16string_view;

constexpr uint32_t Bit(NumberBase base) { return 1u << static_cast<int32_t>(base); }
constexpr uint32_t Bit(LineNumberMode mode) { return 1u << static_cast<int32_t>(mode); }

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
constexpr Words kBareHex[] = {u"%s"};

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

// NASM keeps 4095 characters of a name and MASM 247; the names leave room for "_len".
NameRule X86Name(std::u16string_view alsoFirst, std::u16string_view alsoInside,
                 size_t longestName) {
  return {.alsoFirst = alsoFirst,
          .alsoInside = alsoInside,
          .ignoresCase = true,
          .maxLength = longestName - 4,
          .reserved = X86ReservedWords(),
          .reservesDoubleUnderscores = true};
}

std::vector<Style> MakeBuiltInStyles() {
  // Made here, as the tables of reserved words are another file's.
  // C and C++ also refuse the C library's names and the compilers' own macros, which the
  // program's other files may declare or define beside the text.
  const NameRule kCName{.reservesUnderscoreCapital = true,
                        .reserved = CReservedWords(),
                        .reservedByTools = CLibraryNames()};
  const NameRule kCppName{.reservesUnderscoreCapital = true,
                          .reserved = CppReservedWords(),
                          .reservedByTools = CLibraryNames()};
  const NameRule kRustName{.reserved = RustReservedWords()};
  const NameRule kPascalName{.ignoresCase = true,
                             .maxLength = 127,
                             .reserved = PascalReservedWords(),
                             .reservedByTools = FreePascalModeWords()};
  // A leading "." would make names such as ".text" or ".data" directives or sections.
  constexpr NameRule kGasName{.alsoInside = u".$"};
  const NameRule kCa65Name{
      .ignoresCase = true, .reserved = Ca65ReservedWords(), .reservedByTools = Ca65CpuWords()};
  const NameRule kZ80Name{
      .ignoresCase = true, .reserved = Z80ReservedWords(), .reservedByTools = Z80AssemblerWords()};
  constexpr NameRule kNoName{.needed = false};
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
  // Hex dump readers take the digit pairs of any line length; a comma or a line number would
  // be read as more digits or break a pair, and blanks are all a prefix may hold.
  constexpr StyleLimits kPlainHex{.bases = Bit(kHex),
                                  .lineNumberModes = kNoLineNumbers,
                                  .hexTemplates = kBareHex,
                                  .separator = ValueSeparator::None};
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
      u"};\nstatic const size_t ${name}_len = ${size};\n#endif\n", 0, kCName, kCLike);
  // The pair for data that must exist once: a header that declares, a source that defines.
  add(u"c-declare", u"C: a header declaring what c-define defines, for data kept once",
      {kHex, 12, u"  ", u"0x%s", u"", true},
      u"#ifndef ${name}_H\n#define ${name}_H\n#include <stddef.h>\n#ifdef __cplusplus\n"
      u"extern \"C\" {\n#endif\nextern const unsigned char ${name}[];\n"
      u"extern const size_t ${name}_len;\n#ifdef __cplusplus\n}\n#endif\n#endif\n",
      u"", 0, kCName, kCLike);
  styles.back().writesValues = false;
  add(u"c-define", u"C: the one definition of the array and length c-declare declares",
      {kHex, 12, u"  ", u"0x%s", u"", true},
      u"#include <stddef.h>\nextern const unsigned char ${name}[];\n"
      u"extern const size_t ${name}_len;\nconst unsigned char ${name}[] = {\n",
      u"};\nconst size_t ${name}_len = ${size};\n", 0, kCName, kCLike);
  // ${name}_size is the length's earlier name, kept for the sources that use it.
  add(u"cpp", u"C++17: a header of an aligned constexpr array and its length",
      {kHex, 12, u"  ", u"0x%s", u"0b", true},
      u"#ifndef ${name}_H\n#define ${name}_H\n#include <cstddef>\n"
      u"alignas(16) inline constexpr unsigned char ${name}[] = {\n",
      u"};\ninline constexpr std::size_t ${name}_len = ${size};\n"
      u"inline constexpr std::size_t ${name}_size = ${name}_len;\n#endif\n",
      0, kCppName, kCppLike);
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
      u");\n", 1023, kPascalName, kPascal);
  add(u"fpc", u"Free Pascal's own modes: the pascal style, and % binary too",
      {kHex, 16, u"  ", u"$%s", u"%", true}, u"const ${name}: array[0..${last}] of Byte = (\n",
      u");\n", 1023, kPascalName, kFreePascal);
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
      u"${name}_len = ${size}\n", 0, kCa65Name, kCa65);
  styles.back().bareHeader = u"${name}:\n";
  styles.back().bareFooter = u"${name}_len = ${size}\n";
  add(u"z80", u"Z80 assemblers (z80asm, pasmo): a label, defb lines and the length",
      {kHex, 16, u"  defb ", u"0%sh", u"%", false}, u"${name}:\n", u"${name}_len: equ ${size}\n", 0,
      kZ80Name, kZ80);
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
  // The text of hex dump tools' plain form: 30 lowercase pairs a line, nothing between them.
  add(u"plain-hex", u"plain hexadecimal: 30 lowercase digit pairs a line, no separators",
      {kHex, 30, u"", u"%s", u"", false}, u"", u"", 0, kNoName, kPlainHex);
  styles.back().options.lowercaseHex = true;
  styles.back().options.separator = ValueSeparator::None;
  return styles;
}

char16_t FoldedAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; }

bool SameWord(TextView a, TextView b, bool ignoresCase) {
  if (!ignoresCase) return a == b;
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char16_t x, char16_t y) { return FoldedAscii(x) == FoldedAscii(y); });
}

// The characters of a text: UTF-16 code units less the second halves of surrogate pairs.
size_t CharacterCount(TextView text) {
  size_t count = 0;
  for (char16_t unit : text) {
    if (!IsLowSurrogate(unit)) ++count;
  }
  return count;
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

Status CheckHexTemplate(const Style& style, const ConversionOptions& options) {
  const Text target = u" in style " + style.name;
  const Text hexTemplate = SelectedHexTemplate(options);
  if (hexTemplate.find(u"%s") == Text::npos) {
    return Failure{u"a --hex-format without %s gives no values" + target};
  }
  const auto& forms = style.limits.hexTemplates;
  if (!IsOneOf(hexTemplate, forms)) {
    return Failure{u"--hex-format " + QuotedText(hexTemplate) +
                   u" is not read as a hexadecimal number" + target + u" (use " + Listed(forms) +
                   u")"};
  }
  return Ok();
}

bool NumbersLines(const ConversionOptions& options) {
  return options.lineNumberMode == LineNumberMode::NumberFirst ||
         options.lineNumberMode == LineNumberMode::NumberAfter;
}

Status CheckLineNumberRange(const Style& style, const ConversionOptions& options) {
  const int32_t highest = style.limits.highestLineNumber;
  if (highest == 0 || !NumbersLines(options)) return Ok();
  const Text target = u" in style " + style.name;
  if (options.lineStart < 0 || options.lineStart > highest) {
    return Failure{u"--start " + DecimalText(options.lineStart) +
                   u" is outside the line numbers 0 to " + DecimalText(highest) + target};
  }
  if (options.lineStep <= 0) {
    return Failure{u"--step " + DecimalText(options.lineStep) +
                   u" would not make the line numbers rise" + target};
  }
  return Ok();
}

// The widest line number that options can write; see ValuesPerLineWithin.
uint64_t WidestLineNumber(const ConversionOptions& options, int32_t highestLineNumber) {
  if (options.lineStep == 0) return DecimalLength(options.lineStart);
  if (highestLineNumber > 0 && options.lineStep > 0 && options.lineStart >= 0) {
    return std::max(DecimalLength(options.lineStart), DecimalLength(highestLineNumber));
  }
  return DecimalLength(INT32_MIN);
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

Text DerivedName(TextView path) {
  const TextView file = FilePart(path);
  if (file.empty()) return kDefaultName;
  Text name;
  if (IsAsciiDigit(file.front())) name.push_back(u'_');
  for (size_t i = 0; i < file.size(); ++i) {
    const char16_t unit = file[i];
    // A surrogate pair is one character, so it becomes one "_".
    if (IsLowSurrogate(unit) && i > 0 && IsHighSurrogate(file[i - 1])) continue;
    name.push_back(IsNameChar(unit) ? unit : u'_');
  }
  return name;
}

Status CheckName(const Style& style, TextView name) {
  const NameRule& rule = style.nameRule;
  if (!rule.needed) return Ok();
  const Text shown = QuotedText(name);
  const Text target = u" in style " + style.name;
  if (name.empty()) return Failure{u"the name is empty" + target};
  const char16_t first = name.front();
  if (!(IsAsciiLetter(first) || first == u'_' || rule.alsoFirst.find(first) != TextView::npos)) {
    return Failure{u"name " + shown + u" cannot start with " + QuotedText(name.substr(0, 1)) +
                   target};
  }
  for (char16_t c : name) {
    if (!IsNameChar(c) && rule.alsoFirst.find(c) == TextView::npos &&
        rule.alsoInside.find(c) == TextView::npos) {
      return Failure{u"name " + shown + u" cannot hold " + QuotedText(TextView(&c, 1)) + target};
    }
  }
  if (rule.maxLength != 0 && name.size() > rule.maxLength) {
    return Failure{u"name " + shown + u" is longer than " +
                   DecimalText(static_cast<int64_t>(rule.maxLength)) + u" characters" + target};
  }
  if (rule.reservesUnderscoreCapital && name.size() > 1 && first == u'_' &&
      (name[1] == u'_' || (name[1] >= u'A' && name[1] <= u'Z'))) {
    return Failure{u"name " + shown + u" is reserved for the implementation" + target};
  }
  if (rule.reservesDoubleUnderscores && name.size() > 4 && name.starts_with(u"__") &&
      name.ends_with(u"__")) {
    return Failure{u"name " + shown + u" is reserved for the assembler's own macros" + target};
  }
  for (const auto& words : {rule.reserved, rule.reservedToo, rule.reservedByTools}) {
    for (TextView word : words) {
      if (SameWord(name, word, rule.ignoresCase)) {
        return Failure{u"name " + shown + u" is a reserved word" + target};
      }
    }
  }
  return Ok();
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

Status CheckStyleOptions(const Style& style, const ConversionOptions& options) {
  const StyleLimits& limits = style.limits;
  if (!limits.checked) return Ok();
  const Text target = u" in style " + style.name;
  const auto base = static_cast<int32_t>(options.numberBase);
  if (base < 0 || base > 2 || (limits.bases & (1u << base)) == 0) {
    return Failure{u"this --base cannot be read back" + target};
  }
  const auto mode = static_cast<int32_t>(options.lineNumberMode);
  const int32_t modeBit = mode < 0 || mode > 2 ? 0 : mode;
  if ((limits.lineNumberModes & (1u << modeBit)) == 0) {
    return Failure{u"these --line-numbers cannot be read back" + target};
  }
  if (limits.arrayMode && *limits.arrayMode != options.arrayMode) {
    return Failure{*limits.arrayMode
                       ? u"--no-array would leave out the commas between lines" + target
                       : u"--array would end lines with a comma" + target};
  }
  if (options.separator != limits.separator) {
    return Failure{options.separator == ValueSeparator::None
                       ? u"--separator none would run the values together" + target
                       : u"--separator comma would put commas between the values" + target};
  }
  if (options.numberBase == NumberBase::Decimal && options.decimalWidth != 0 &&
      (options.decimalWidth < 3 || !limits.zeroFilledDecimal)) {
    return Failure{options.decimalWidth < 3
                       ? u"a --decimal-width below 3 cuts values" + target
                       : u"zero-filled decimal values are not read as decimals" + target};
  }
  if (Status range = CheckLineNumberRange(style, options); !range) return range;
  if (!IsStylesDirective(style.options.dataPrefix, options.dataPrefix)) {
    return Failure{u"--prefix " + QuotedText(options.dataPrefix) +
                   u" is not read as the directive" + target + u" (use " +
                   QuotedText(style.options.dataPrefix) + u")"};
  }
  if (options.numberBase == NumberBase::Hexadecimal) return CheckHexTemplate(style, options);
  if (options.numberBase == NumberBase::Binary &&
      !IsOneOf(options.binaryPrefix, limits.binaryPrefixes)) {
    return Failure{u"--binary-prefix " + QuotedText(options.binaryPrefix) +
                   u" is not read as a binary number" + target + u" (use " +
                   Listed(limits.binaryPrefixes) + u")"};
  }
  return Ok();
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
  return lines * ValuesPerLine(options);
}

Status CheckSliceSize(const Style& style, const ConversionOptions& options, uint64_t size) {
  if (size == 0 && NeedsAByte(style)) return Failure{EmptySliceRefusal(style)};
  const std::optional<uint64_t> most = MostBytesNumbered(style, options);
  if (!most || size <= *most) return Ok();
  return Failure{DecimalText(size) + u" bytes need line numbers past " +
                 DecimalText(style.limits.highestLineNumber) + u" in style " + style.name +
                 u" (at most " + DecimalText(*most) +
                 u" bytes with these --start, --step and --per-line)"};
}

bool NeedsAByte(const Style& style) { return style.limits.checked && !style.limits.emptyArray; }

Text EmptySliceRefusal(const Style& style) {
  return u"no bytes to convert, and style " + style.name + u" cannot declare an empty array";
}

std::optional<int32_t> ValuesPerLineWithin(const ConversionOptions& options, int32_t maxLine,
                                           size_t firstLineHead, int32_t highestLineNumber) {
  const auto perLine = static_cast<int32_t>(ValuesPerLine(options));
  if (maxLine <= 0) return perLine;
  // The widest line: the first line's head, the widest line number, the prefix, the values with
  // their commas (a trailing one in array mode) and a number after ";".
  const uint64_t comma = options.separator == ValueSeparator::Comma ? 1 : 0;
  uint64_t fixed = firstLineHead + CharacterCount(options.dataPrefix);
  if (NumbersLines(options)) fixed += WidestLineNumber(options, highestLineNumber);
  if (options.lineNumberMode == LineNumberMode::NumberAfter) fixed += 1;
  if (options.arrayMode) fixed += comma;
  const uint64_t value = ValueRenderer(options).MaxLength();
  const auto limit = static_cast<uint64_t>(maxLine);
  // n values take n * value + (n - 1) commas.
  if (fixed + value > limit) return std::nullopt;
  if (value + comma == 0) return perLine;  // empty values take no room
  const uint64_t fits = (limit - fixed + comma) / (value + comma);
  return static_cast<int32_t>(std::min<uint64_t>(fits, static_cast<uint64_t>(perLine)));
}

size_t FirstLineHead(TextView expandedHeader) {
  const size_t end = expandedHeader.find_last_of(u'\n');
  return CharacterCount(end == TextView::npos ? expandedHeader : expandedHeader.substr(end + 1));
}

}  // namespace vx
