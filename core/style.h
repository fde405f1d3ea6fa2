// Styles: named sets of conversion options plus the text around the values (a declaration before
// the first line, a closing part after the last), so that the text is a whole source for one
// target. A style is data; the built-in ones are a table, a user's come from the settings file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/conversion_options.h"
#include "core/result.h"
#include "core/text.h"
#include "core/text_template.h"

namespace vx {

// Which names a target accepts for its declarations.
struct NameRule {
  bool needed = true;                // false: the target declares no name (any name is accepted)
  std::u16string_view alsoFirst{};   // characters besides A-Z, a-z and "_" that may begin a name
  std::u16string_view alsoInside{};  // characters besides A-Z, a-z, 0-9 and "_" inside a name
  bool ignoresCase = false;          // reserved words match without regard to the case of A to Z
  bool reservesUnderscoreCapital = false;           // "__..." and "_X..." are the implementation's
  size_t maxLength = 0;                             // 0: no limit
  std::span<const std::u16string_view> reserved{};  // words that cannot be names
  std::span<const std::u16string_view> reservedToo{};      // more of them (lower case)
  std::span<const std::u16string_view> reservedByTools{};  // the tools' own (see reserved_words.h)
  bool reservesDoubleUnderscores = false;  // "__...__" is the assembler's own (NASM's macros)
};

// What a target reads back as the same bytes. A run whose options leave these is refused, so
// that a style never silently gives a source that corrupts the data.
struct StyleLimits {
  bool checked = true;  // false: a user's dialect, whose options are taken as they are
  // One bit per NumberBase (1 << position) and per LineNumberMode that the target reads.
  uint32_t bases = 0b111;
  uint32_t lineNumberModes = 0b111;
  std::optional<bool> arrayMode{};  // the comma rule the target needs, if it needs one
  bool zeroFilledDecimal = true;    // a decimal value with leading zeros is still decimal
  // The hexadecimal templates and binary prefixes that the target reads as the intended byte,
  // whatever the digits; empty: any.
  std::span<const std::u16string_view> hexTemplates{};
  std::span<const std::u16string_view> binaryPrefixes{};
  // Line numbers must rise from 0 or more to at most this; 0: any numbers.
  int32_t highestLineNumber = 0;
  bool emptyArray = true;                            // the target declares an array of no bytes
  ValueSeparator separator = ValueSeparator::Comma;  // what the target reads between values
};

// A named style. Header and footer are templates (see ExpandTemplate); a line end in them is
// written as the run's line end.
struct Style {
  Text name;
  ConversionOptions options;  // lowercaseHex and lineEnd included
  Text header;                // before the first line
  Text footer;                // after the last line, which vxt ends first if it is incomplete
  int32_t maxLine = 0;        // no line longer than this many characters; 0: no limit
  NameRule nameRule;
  StyleLimits limits;
  Text description;  // one line for --help and the README: what the style is for
  // Templates for the table alone, without the sections and exports around it (--table-only); an
  // empty bareHeader: the style has no other form.
  Text bareHeader{};
  Text bareFooter{};
  bool writesValues = true;  // false: the text declares the data that another text defines
};

// The built-in styles in the order --help lists them: c, c-declare, c-define, cpp, rust,
// pascal, fpc, nasm, gas, masm, ca65, z80, basic, c64, applesoft, bbc, plain-hex.
std::span<const Style> BuiltInStyles();

// The built-in style of that name (exact, lower case), or null.
const Style* FindBuiltInStyle(TextView name);

// The declaration's name where nothing else gives one: an input path without a file part, or
// standard input.
inline constexpr char16_t kDefaultName[] = u"data";

// The declaration name derived from an input path: its file part (after the last "/" or "\"),
// every character that is not an ASCII letter, digit or "_" turned into "_", and a "_" put
// before a leading digit. An empty file part gives "data".
Text DerivedName(TextView path);

// Whether the target can use name; the Failure says why not in one line, such as "name 'int'
// is a reserved word in style c".
Status CheckName(const Style& style, TextView name);

// Whether the options read back as the same bytes in the style's target; the Failure names the
// option that would not, in one line. Checked: the base and the line
// numbers the target reads, its comma rule, decimal widths that cut values or that the target
// does not read as decimals, hexadecimal values without a template (bare digits read as names),
// hexadecimal templates and binary prefixes that are not among the target's own, and line
// numbers that start outside the target's range or do not rise.
Status CheckStyleOptions(const Style& style, const ConversionOptions& options);

// The most bytes whose lines the style's line numbers can number under options (checked with
// CheckStyleOptions), or nullopt when there is no such limit.
[[nodiscard]] std::optional<uint64_t> MostBytesNumbered(const Style& style,
                                                        const ConversionOptions& options);

// Whether a slice of size bytes can be declared in the style's target; the Failure says in one
// line that it has more bytes than its line numbers can number, or none where the target has no
// empty arrays.
Status CheckSliceSize(const Style& style, const ConversionOptions& options, uint64_t size);

// True when the style's target cannot declare an array of no bytes (see EmptySliceRefusal).
bool NeedsAByte(const Style& style);

// The one-line message for an empty slice in such a style.
Text EmptySliceRefusal(const Style& style);

// The values per line that keep every line within maxLine characters, at most
// options.bytesPerLine (below 1 counts as 1); firstLineHead is the text that the header leaves
// on the first line, before its data prefix. Line numbers count at the widest that the options
// can write whatever the input: the start's when the step is 0, at most highestLineNumber's
// when not 0 (a style's limit), else the widest 32-bit number. A maxLine of 0 or less keeps
// bytesPerLine. Nullopt when not even one value fits.
[[nodiscard]] std::optional<int32_t> ValuesPerLineWithin(const ConversionOptions& options,
                                                         int32_t maxLine, size_t firstLineHead,
                                                         int32_t highestLineNumber = 0);

// The characters that the header leaves on the first line of values: the expanded header's
// text after its last line end (all of it when it has none).
size_t FirstLineHead(TextView expandedHeader);

}  // namespace vx
