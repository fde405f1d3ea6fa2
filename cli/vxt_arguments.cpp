/*
 * Turns the words of a command line into a VxtArguments or a Failure with a message. A constant
 * table holds a row for each flag with its names, help and setter; ParseVxtArguments finds the
 * row, gathers the value and runs the setter, and CheckWhole judges the combination after the last
 * word. Setters run in command-line order, so a later flag can overwrite what an earlier one
 * stored. The help text and the suggestions for mistyped names come from the same table, so a new
 * row reaches them too.
 */
#include "cli/vxt_arguments.h"

#include <iterator>
#include <string_view>
#include <vector>

#include "cli/byte_count.h"
#include "cli/nearest_name.h"

namespace vx {
namespace {

Text DisplayName(const VxtFlag& flag) { return u"--" + Text(flag.longName); }

// The position of value among the flag's words, or a Failure that names the choices, such as
// "invalid base 'oct' (choose bin, dec or hex)".
Result<int32_t> WordOf(const VxtFlag& flag, const Text& value, TextView what) {
  // The match is exact, with no abbreviations and no folding of case. The position matters beyond
  // this function: the setters cast it to an enum.
  for (size_t i = 0; i < flag.words.size(); ++i) {
    if (flag.words[i] == value) return static_cast<int32_t>(i);
  }
  Text choices;
  for (size_t i = 0; i < flag.words.size(); ++i) {
    // The last joint is " or ", the earlier ones are commas. For bin, dec and hex, i = 1 adds ", "
    // and i = 2, where i + 1 is the size 3, adds " or ".
    if (i > 0) choices += i + 1 == flag.words.size() ? u" or " : u", ";
    choices += flag.words[i];
  }
  return Failure{u"invalid " + Text(what) + u" " + QuotedText(value) + u" (choose " + choices +
                 u")"};
}

// Uses the long name whichever form was typed, so a bad value after -n is reported for --per-line.
Failure InvalidNumber(const VxtFlag& flag, const Text& value) {
  return Failure{u"invalid number " + QuotedText(value) + u" for " + DisplayName(flag)};
}

// A count of bytes that ParseByteCount does not read, with the forms it reads and more.
Failure InvalidCount(const VxtFlag& flag, const Text& value, TextView more) {
  // Extends InvalidNumber's message, so both kinds of number errors begin alike; more lands inside
  // the parenthesis, after the common forms.
  return Failure{InvalidNumber(flag, value).message + u" (write a count such as " +
                 Text(ByteCountForms()) + Text(more) + u")"};
}

// Reads a 32-bit number into field.
Status SetNumber(const VxtFlag& flag, const Text& value, std::optional<int32_t>& field) {
  // field is assigned before the test, so a refused text also erases an earlier value. That does
  // no harm here, because the Failure ends the parse and the arguments are not returned. Only the
  // 32-bit range is judged, not whether the number suits the flag.
  field = ParseStrictInteger(value);
  if (!field) return InvalidNumber(flag, value);
  return Ok();
}

// Chooses the inverse run of the flag; the two cannot be combined.
Status SetMode(VxtMode mode, VxtArguments& out) {
  // Convert stands for no mode chosen yet, so the first of these flags passes, and so does the
  // same flag given twice.
  if (out.mode != VxtMode::Convert && out.mode != mode) {
    return Failure{u"--decode and --check cannot be combined"};
  }
  out.mode = mode;
  return Ok();
}

// The order within each of these lists is part of the contract: a setter casts the word's position
// straight to its enum, so hex becomes the NumberBase with the value 2. A word that is added or
// moved needs the same change in the enum, or the flag silently selects something else.
constexpr std::u16string_view kBaseWords[] = {u"bin", u"dec", u"hex"};
constexpr std::u16string_view kLineNumberWords[] = {u"none", u"first", u"after"};
constexpr std::u16string_view kLineEndWords[] = {u"crlf", u"lf"};
constexpr std::u16string_view kSeparatorWords[] = {u"comma", u"none"};
constexpr std::u16string_view kFormWords[] = {u"array", u"string", u"incbin", u"embed"};
constexpr std::u16string_view kObjectFormatWords[] = {u"elf", u"coff"};

using Out = VxtArguments;

// The rows of the flags. A setter that only stores its value has no failure to report.
constexpr VxtFlag kFlags[] = {
    {.longName = u"decode",
     .shortName = u'd',
     .group = u"Reading back:",
     .help = u"read include text written under the options (and style) back\n"
             u"into its bytes, by default into FILE without \".inc\"; options\n"
             u"under which the text does not tell the bytes apart are refused",
     .apply = [](const VxtFlag&, const Text&, Out& out) { return SetMode(VxtMode::Decode, out); }},
    {.longName = u"check",
     .help = u"exit 0 when INCLUDE (by default INPUT's output name) holds\n"
             u"exactly what converting INPUT gives now, else 1 with the\n"
             u"first line that differs; writes nothing",
     .apply = [](const VxtFlag&, const Text&, Out& out) { return SetMode(VxtMode::Check, out); }},
    {.longName = u"base",
     .shortName = u'b',
     .words = kBaseWords,
     .group = u"\nValues:",
     .help = u"how each byte is written",
     .apply = [](const VxtFlag& flag, const Text& value, Out& out) -> Status {
       const Result<int32_t> word = WordOf(flag, value, u"base");
       // The setter returns a Status, not a Result, so the message is carried over into a new
       // Failure. The other flags with a word list do the same.
       if (!word) return Failure{word.error()};
       out.overrides.numberBase = static_cast<NumberBase>(*word);
       return Ok();
     }},
    {.longName = u"hex-format",
     .shortName = u'x',
     .valueName = u"TEMPLATE",
     .help = u"hexadecimal template, \"%s\" standing for the two digits (\"0x%s\")",
     .apply = [](const VxtFlag&, const Text& value, Out& out) -> Status {
       // The bar separates the templates of a list, so a template cannot hold one: it would
       // be cut silently.
       if (value.find(u'|') != Text::npos) return Failure{u"a hex format cannot contain '|'"};
       out.overrides.hexTemplate = value;
       return Ok();
     }},
    {.longName = u"lowercase",
     .help = u"hexadecimal digits in lower case",
     .apply = [](const VxtFlag&, const Text&, Out& out) -> Status {
       out.overrides.lowercaseHex = true;
       return Ok();
     }},
    {.longName = u"binary-prefix",
     .valueName = u"TEXT",
     .help = u"written before the eight binary digits",
     .apply = [](const VxtFlag&, const Text& value, Out& out) -> Status {
       out.overrides.binaryPrefix = value;
       return Ok();
     }},
    {.longName = u"decimal-width",
     .shortName = u'w',
     .valueName = u"N",
     .help = u"decimal values zero-filled (or cut) to N digits; 0: as they are",
     .apply = [](const VxtFlag& flag, const Text& value,
                 Out& out) { return SetNumber(flag, value, out.overrides.decimalWidth); }},
    {.longName = u"per-line",
     .shortName = u'n',
     .valueName = u"N",
     .group = u"Lines:",
     .help = u"values per line (0 is refused, below 1 means 1)",
     .apply = [](const VxtFlag& flag, const Text& value,
                 Out& out) { return SetNumber(flag, value, out.overrides.bytesPerLine); }},
    {.longName = u"prefix",
     .shortName = u'p',
     .valueName = u"TEXT",
     .help = u"the data directive opening each line, used exactly (blanks too)",
     .apply = [](const VxtFlag&, const Text& value, Out& out) -> Status {
       out.overrides.dataPrefix = value;
       return Ok();
     }},
    {.longName = u"array",
     .shortName = u'a',
     .help = u"a comma also after the last value of each line",
     .apply = [](const VxtFlag&, const Text&, Out& out) -> Status {
       out.overrides.arrayMode = true;
       return Ok();
     }},
    {.longName = u"no-array",
     .apply = [](const VxtFlag&, const Text&, Out& out) -> Status {
       // This row has no help of its own, so VxtFlagHelp shows it on the line of the row before
       // it; it has to stay directly after --array. Of the two flags, the later one on the command
       // line wins.
       out.overrides.arrayMode = false;
       return Ok();
     }},
    {.longName = u"separator",
     .words = kSeparatorWords,
     .help = u"between the values of a line: a comma, or none at all",
     .apply = [](const VxtFlag& flag, const Text& value, Out& out) -> Status {
       const Result<int32_t> word = WordOf(flag, value, u"separator");
       if (!word) return Failure{word.error()};
       out.overrides.separator = static_cast<ValueSeparator>(*word);
       return Ok();
     }},
    {.longName = u"line-numbers",
     .shortName = u'l',
     .words = kLineNumberWords,
     .help = u"line numbers before the directive, or after \";\" at the line end",
     .apply = [](const VxtFlag& flag, const Text& value, Out& out) -> Status {
       const Result<int32_t> word = WordOf(flag, value, u"line numbering");
       if (!word) return Failure{word.error()};
       out.overrides.lineNumberMode = static_cast<LineNumberMode>(*word);
       return Ok();
     }},
    {.longName = u"start",
     .valueName = u"N",
     .help = u"number of the first line",
     .apply = [](const VxtFlag& flag, const Text& value,
                 Out& out) { return SetNumber(flag, value, out.overrides.lineStart); }},
    {.longName = u"step",
     .valueName = u"N",
     .help = u"added to the line number after each line",
     .apply = [](const VxtFlag& flag, const Text& value,
                 Out& out) { return SetNumber(flag, value, out.overrides.lineStep); }},
    {.longName = u"eol",
     .words = kLineEndWords,
     .help = u"line ends (default crlf; lf with a style)",
     .apply = [](const VxtFlag& flag, const Text& value, Out& out) -> Status {
       const Result<int32_t> word = WordOf(flag, value, u"line end");
       if (!word) return Failure{word.error()};
       out.overrides.lineEnd = static_cast<LineEnd>(*word);
       return Ok();
     }},
    {.longName = u"max-line",
     .valueName = u"N",
     .help = u"no line longer than N characters: fewer values where needed",
     .apply = [](const VxtFlag& flag, const Text& value, Out& out) -> Status {
       const std::optional<int32_t> limit = ParseStrictInteger(value);
       if (!limit) return InvalidNumber(flag, value);
       // The number is read into a local first, so maxLine is set only once the range is known to
       // be good. Zero and negative values are readable numbers and therefore get a message of
       // their own.
       if (*limit < 1) return Failure{u"--max-line must be at least 1, not " + QuotedText(value)};
       out.around.maxLine = limit;
       return Ok();
     }},
    {.longName = u"style",
     .valueName = u"NAME",
     .group = u"Styles and declarations:",
     .help = u"a whole source for one target (below), or a group\n"
             u"\"[style NAME]\" of the settings file",
     .apply = [](const VxtFlag&, const Text& value, Out& out) -> Status {
       out.around.style = value;
       return Ok();
     }},
    {.longName = u"name",
     .valueName = u"NAME",
     .help = u"the declaration's name (default: from the file name)",
     .apply = [](const VxtFlag&, const Text& value, Out& out) -> Status {
       out.around.name = value;
       return Ok();
     }},
    // The explanation of the two templates runs over both lines.
    {.longName = u"header",
     .valueName = u"TEXT",
     .help = u"text before the first line; ${name}, ${size} (bytes),",
     .apply = [](const VxtFlag&, const Text& value, Out& out) -> Status {
       out.around.header = value;
       return Ok();
     }},
    {.longName = u"footer",
     .valueName = u"TEXT",
     .help = u"${last} (size - 1) and $$ (\"$\") are replaced",
     .apply = [](const VxtFlag&, const Text& value, Out& out) -> Status {
       out.around.footer = value;
       return Ok();
     }},
    {.longName = u"form",
     .words = kFormWords,
     .help = u"how the style carries the bytes: the array of values (the\n"
             u"default), string literals (c, cpp, rust), the assembler's or\n"
             u"compiler's include of FILE by its absolute path (c, cpp, rust,\n"
             u"gas, nasm, ca65, z80), or #embed (c, cpp)",
     .apply = [](const VxtFlag& flag, const Text& value, Out& out) -> Status {
       const Result<int32_t> word = WordOf(flag, value, u"form");
       if (!word) return Failure{word.error()};
       out.around.form = static_cast<ByteForm>(*word);
       return Ok();
     }},
    {.longName = u"object-format",
     .words = kObjectFormatWords,
     .help = u"gas --form incbin: the sections and symbols of ELF (the\n"
             u"default) or of PE/COFF (mingw-w64)",
     .apply = [](const VxtFlag& flag, const Text& value, Out& out) -> Status {
       const Result<int32_t> word = WordOf(flag, value, u"object format");
       if (!word) return Failure{word.error()};
       out.around.objectFormat = static_cast<ObjectFormat>(*word);
       return Ok();
     }},
    {.longName = u"table-only",
     .help = u"nasm, gas, ca65: the table without sections and exports",
     .apply = [](const VxtFlag&, const Text&, Out& out) -> Status {
       out.around.bare = true;
       return Ok();
     }},
    {.longName = u"zero-terminated",
     .help = u"one more value, 0, after the data; ${size} does not count it",
     .apply = [](const VxtFlag&, const Text&, Out& out) -> Status {
       out.around.zeroTerminated = true;
       return Ok();
     }},
    {.longName = u"offset",
     .valueName = u"N",
     .group = u"Part of the input:",
     .help = u"start N bytes in; a negative N counts from the end",
     .apply = [](const VxtFlag& flag, const Text& value, Out& out) -> Status {
       const std::optional<int64_t> offset = ParseByteCount(value);
       if (!offset) return InvalidCount(flag, value, u"");
       // The sign is kept, because the input's size is not known here and a negative offset can
       // only be resolved against it. CheckWhole and CheckInverse compare the offset with 0, so an
       // explicit --offset 0 counts as not given.
       out.around.offset = *offset;
       return Ok();
     }},
    {.longName = u"length",
     .valueName = u"N|end",
     .help = u"convert N bytes, which the input must hold; end: the rest",
     .apply = [](const VxtFlag& flag, const Text& value, Out& out) -> Status {
       if (value == u"end") {  // the rest of the input, however long
         // Resetting matters when the flag is repeated: after --length 10, a later --length end
         // removes the limit again. The checks of the whole line then see no length at all, so
         // --length end is also accepted with --decode.
         out.around.length.reset();
         return Ok();
       }
       const std::optional<int64_t> length = ParseByteCount(value);
       if (!length) return InvalidCount(flag, value, u", or end for the rest");
       // Has to come before the cast to unsigned, which would turn -1 into 18446744073709551615.
       if (*length < 0) return Failure{u"--length cannot be negative, not " + QuotedText(value)};
       out.around.length = static_cast<uint64_t>(*length);
       return Ok();
     }},
    {.longName = u"bundle",
     .group = u"Many files in one source:",
     .help = u"FILEs and the files in FOLDERs (walked recursively) in one source\n"
             u"(-o) with a table of their paths, data and sizes, sorted by path",
     .apply = [](const VxtFlag&, const Text&, Out& out) -> Status {
       if (out.mode != VxtMode::Convert)
         return Failure{u"--bundle cannot be combined with --decode or --check"};
       out.mode = VxtMode::Bundle;
       return Ok();
     }},
    {.longName = u"root",
     .valueName = u"FOLDER",
     .help = u"the folder the table's paths are relative to (default: the current one)",
     .apply = [](const VxtFlag&, const Text& value, Out& out) -> Status {
       out.bundle.root = value;
       return Ok();
     }},
    {.longName = u"include",
     .valueName = u"PATTERN",
     .help = u"bundle only files whose path matches one such pattern (* and ?\n"
             u"within a folder's name, ** across folders)",
     .apply = [](const VxtFlag&, const Text& value, Out& out) -> Status {
       // Each use adds a pattern, where most flags with a value replace the earlier one.
       out.bundle.includes.push_back(value);
       return Ok();
     }},
    {.longName = u"exclude",
     .valueName = u"PATTERN",
     .help = u"leave out the files whose path matches the pattern",
     .apply = [](const VxtFlag&, const Text& value, Out& out) -> Status {
       out.bundle.excludes.push_back(value);
       return Ok();
     }},
    {.longName = u"settings",
     .shortName = u's',
     .valueName = u"PATH",
     .group = u"Settings and output:",
     .help = u"read the settings from PATH instead of \"vxt.ini\"",
     .apply = [](const VxtFlag& flag, const Text& value, Out& out) -> Status {
       if (value.empty()) return Failure{u"an empty file name for " + DisplayName(flag)};
       // Source and path are set together, and --no-settings resets both, so the last of the two
       // flags on the command line decides and no stale path stays behind.
       out.settingsSource = SettingsSource::GivenPath;
       out.settingsPath = value;
       return Ok();
     }},
    {.longName = u"no-settings",
     .help = u"ignore \"vxt.ini\"",
     .apply = [](const VxtFlag&, const Text&, Out& out) -> Status {
       out.settingsSource = SettingsSource::None;
       out.settingsPath.clear();
       return Ok();
     }},
    {.longName = u"output",
     .shortName = u'o',
     .valueName = u"PATH",
     .help = u"write to PATH (one FILE only); \"-\" is standard output",
     .apply = [](const VxtFlag& flag, const Text& value, Out& out) -> Status {
       if (value.empty()) return Failure{u"an empty output name for " + DisplayName(flag)};
       out.outputPath = value;
       return Ok();
     }},
    {.longName = u"fsync",
     .help = u"put each output on the disk before it replaces the old one",
     .apply = [](const VxtFlag&, const Text&, Out& out) -> Status {
       out.flushOutputs = true;
       return Ok();
     }},
    {.longName = u"if-changed",
     .help = u"leave an output file that already holds the text untouched",
     .apply = [](const VxtFlag&, const Text&, Out& out) -> Status {
       out.ifChanged = true;
       return Ok();
     }},
    {.longName = u"depfile",
     .valueName = u"PATH",
     .help = u"also write a Make-style dependency file: each output with\n"
             u"its FILE and the settings file read",
     .apply = [](const VxtFlag&, const Text& value, Out& out) -> Status {
       // Only the name of the dependency file itself is judged here. Whether the output is a file
       // depends on flags and inputs that may still follow, so CheckWhole tests that.
       if (value.empty() || value == kStandardStream) {
         return Failure{u"--depfile needs a file name"};
       }
       out.depfilePath = value;
       return Ok();
     }},
    {.longName = u"help",
     .shortName = u'h',
     .help = u"show this help",
     .apply = [](const VxtFlag&, const Text&, Out& out) -> Status {
       // Only noted here: parsing goes on, so a bad flag after --help still fails. CheckWhole then
       // skips its checks, which lets --help stand without an input.
       out.help = true;
       return Ok();
     }},
    {.longName = u"version",
     .shortName = u'V',
     .help = u"show the version",
     .apply = [](const VxtFlag&, const Text&, Out& out) -> Status {
       out.version = true;
       return Ok();
     }},
};

// Gives null when no row has exactly this name. An empty name, as in "--=x", finds nothing, since
// each row has a long name. The pointer leads into the constant table and stays valid for the
// whole run.
const VxtFlag* FindLong(TextView name) {
  for (const VxtFlag& flag : kFlags) {
    if (flag.longName == name) return &flag;
  }
  return nullptr;
}

// "; did you mean '--NAME'?" for the long flag that an unknown one (as shown, with its "--") most
// likely meant, else nothing.
Text SuggestionFor(TextView shown) {
  // Something must follow the two dashes to be compared. An unknown short flag is shown as two
  // characters, such as "-q", and so gets no suggestion.
  if (shown.size() < 3 || shown.substr(0, 2) != u"--") return {};
  std::vector<TextView> names;
  for (const VxtFlag& flag : kFlags) {
    if (!flag.longName.empty()) names.push_back(flag.longName);
  }
  const std::optional<Text> nearest = NearestName(shown.substr(2), names);
  if (!nearest) return {};
  return u"; did you mean " + QuotedText(u"--" + *nearest) + u"?";
}

const VxtFlag* FindShort(char16_t letter) {
  for (const VxtFlag& flag : kFlags) {
    // A row without a short name holds 0 there; the first test keeps a zero character from
    // matching such a row.
    if (flag.shortName != 0 && flag.shortName == letter) return &flag;
  }
  return nullptr;
}

// The checks of the inverse runs' inputs and outputs.
Status CheckInverse(const VxtArguments& a) {
  // CheckWhole calls this for the inverse modes only, after it has made sure that there is at
  // least one input and that none is empty. The checks below rely on that and test only what is
  // left.
  if (a.depfilePath) return Failure{u"--depfile applies to conversions only"};
  if (a.ifChanged) return Failure{u"--if-changed applies to conversions only"};
  if (a.mode == VxtMode::Decode) {
    // An explicit --form array passes, since it names the form that is read anyway.
    if (a.around.form && *a.around.form != ByteForm::Array) {
      return Failure{u"--decode reads the array form only"};
    }
    if (a.around.offset != 0 || a.around.length) {
      return Failure{u"--offset and --length apply to conversions only"};
    }
    if (a.inputs.size() != 1) return Failure{u"--decode takes one include file"};
    return Ok();
  }
  // Decode has returned by now, so the rest concerns --check.
  if (a.outputPath) return Failure{u"--check writes nothing: -o does not apply"};
  if (a.inputs.size() > 2) return Failure{u"--check takes an input and at most one include file"};
  // Only the second name, the include file, must be a file; the input before it may be "-".
  if (a.inputs.size() == 2 && a.inputs[1] == kStandardStream) {
    return Failure{u"--check compares with a file, not standard input"};
  }
  return Ok();
}

// The checks that concern the command line as a whole.
Status CheckWhole(const VxtArguments& a) {
  // Help and version need no input, so they come before the test for one.
  if (a.help || a.version) return Ok();
  if (a.inputs.empty()) return Failure{u"no input file"};
  for (const Text& input : a.inputs) {
    if (input.empty()) return Failure{u"an empty input file name"};
  }
  // Bundle is settled before the checks for conversions, because it may take several inputs
  // together with -o, which a conversion refuses below.
  if (a.mode == VxtMode::Bundle) {
    if (a.around.offset != 0 || a.around.length) {
      return Failure{u"--offset and --length do not apply to --bundle"};
    }
    if (a.depfilePath && a.outputPath && *a.outputPath == kStandardStream) {
      return Failure{u"--depfile needs an output file, not standard output"};
    }
    for (const Text& input : a.inputs) {
      if (input == kStandardStream) return Failure{u"--bundle takes files and folders, not '-'"};
    }
    return Ok();
  }
  if (a.mode != VxtMode::Convert) return CheckInverse(a);
  if (a.outputPath && a.inputs.size() > 1) return Failure{u"-o takes one input file only"};
  // Standard input can be read through only once, so a second "-" would find nothing left.
  size_t standardInputs = 0;
  for (const Text& input : a.inputs) {
    if (input == kStandardStream) ++standardInputs;
  }
  if (standardInputs > 1) return Failure{u"standard input '-' can be named once only"};
  // A dependency file names each output as a target: standard output is none.
  const bool toStandardOutput =
      a.outputPath ? *a.outputPath == kStandardStream : standardInputs > 0;
  // When -o is given it alone decides; without it, an input "-" sends the result to standard
  // output. So "- --depfile d" is refused, while "- -o out.inc --depfile d" passes.
  if (a.depfilePath && toStandardOutput) {
    return Failure{u"--depfile needs an output file, not standard output"};
  }
  return Ok();
}

// The column of --help where the explanations start.
constexpr size_t kHelpColumn = 31;

// A flag's names and value as --help shows them: "-b, --base bin|dec|hex".
Text FlagUsage(const VxtFlag& flag) {
  // The four blanks are as wide as "-b, ", so the long names line up whether or not a flag has a
  // short one.
  Text usage = flag.shortName != 0 ? Text(u"-") + flag.shortName + u", " : Text(u"    ");
  usage += DisplayName(flag);
  if (!flag.valueName.empty()) usage += u" " + Text(flag.valueName);
  for (size_t i = 0; i < flag.words.size(); ++i) {
    usage += i == 0 ? u" " : u"|";
    usage += flag.words[i];
  }
  return usage;
}

// Reads a whole text in the strict notation into a signed number of the given bits (32 or 64).
// Hand-written beside ParseInteger: it refuses what that one wraps or stops at, and std::from_chars
// reads neither "$" nor "%".
std::optional<int64_t> ParseStrictBits(TextView text, unsigned bits) {
  const NumberNotation notation = ReadNumberNotation(text, 0);
  // Without this test a text that has no digits, such as an empty one, would skip the loop and be
  // read as 0.
  if (notation.digitsAt == text.size()) return std::nullopt;
  // The largest magnitude that fits: 2^(bits-1) for a negative value, one less otherwise.
  const uint64_t limit = (uint64_t{1} << (bits - 1)) - (notation.negative ? 0 : 1);
  // For 32 bits the limit is 2147483647, or 2147483648 after a minus sign, so the lowest value can
  // be read too.
  uint64_t magnitude = 0;
  for (size_t i = notation.digitsAt; i < text.size(); ++i) {
    const int digit = DigitValue(text[i], notation.base);
    // One character that is no digit of the base refuses the whole text, so a number with a stray
    // tail is not read as its beginning.
    if (digit < 0) return std::nullopt;
    // Checked before multiplying, so that the magnitude never wraps.
    if (magnitude > (limit - static_cast<uint64_t>(digit)) / notation.base) return std::nullopt;
    // Traced for 32 bits in base 10 with "2147483648": before the last digit the magnitude is
    // 214748364, and (2147483647 - 8) / 10 is 214748363, so the text is refused above. With a
    // minus sign the limit is one higher, the quotient is 214748364, and the value is accepted.
    magnitude = magnitude * notation.base + static_cast<uint64_t>(digit);
  }
  // Negate in unsigned arithmetic, then read the pattern as signed.
  return static_cast<int64_t>(notation.negative ? 0 - magnitude : magnitude);
}

}  // namespace

std::optional<int32_t> ParseStrictInteger(TextView text) {
  const std::optional<int64_t> value = ParseStrictBits(text, 32);
  if (!value) return std::nullopt;
  // Nothing is lost in the cast, because ParseStrictBits has already held the value to the 32-bit
  // range.
  return static_cast<int32_t>(*value);
}

std::optional<int64_t> ParseStrictInteger64(TextView text) { return ParseStrictBits(text, 64); }

// The span views the constant table, so callers may keep it, and pointers to its rows, for the
// whole run.
std::span<const VxtFlag> VxtFlags() { return kFlags; }

// Prints the rows in table order, so moving a row moves it in the help. A group's title stands
// above the row that carries it, and rows without one continue that group. A title that starts
// with a line break puts a blank line before itself.
Text VxtFlagHelp() {
  Text help;
  for (size_t i = 0; i < std::size(kFlags); ++i) {
    const VxtFlag& flag = kFlags[i];
    if (!flag.group.empty()) help += Text(flag.group) + u"\n";
    Text usage = u"  " + FlagUsage(flag);
    // The flags after it that are shown on its line, by their long names.
    while (i + 1 < std::size(kFlags) && kFlags[i + 1].help.empty()) {
      // Advancing i here consumes the row, so the outer loop does not print it again. The result
      // is "-a, --array / --no-array"; the bound tested in the loop condition keeps the last row
      // from reading past the table.
      usage += u" / " + DisplayName(kFlags[++i]);
    }
    // "  -b, --base bin|dec|hex" has 24 characters and is filled with 7 blanks to column 31. A
    // usage of 31 or more, such as the 37 of --line-numbers with its words, would leave no gap, so
    // its explanation starts on the next line at the same column.
    if (usage.size() < kHelpColumn) {
      usage.resize(kHelpColumn, u' ');
    } else {
      usage += u"\n" + Text(kHelpColumn, u' ');
    }
    help += usage;
    for (const char16_t c : flag.help) {
      help += c;
      // A help text breaks its own lines, and each continuation is indented to the column here. It
      // must not end with a line break, or a line of blanks would follow it.
      if (c == u'\n') help += Text(kHelpColumn, u' ');
    }
    help += u"\n";
  }
  return help;
}

// Reads the arguments once from left to right and stops at the first Failure. Inputs and flags may
// be mixed in any order, which is why the checks of combinations wait until the loop is done. out
// is returned only when everything passed, so a caller never sees half-filled arguments.
Result<VxtArguments> ParseVxtArguments(std::span<const Text> arguments) {
  VxtArguments out;
  bool flagsEnded = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const Text& argument = arguments[i];
    // A lone "-" is too short to be a flag and becomes an input, the standard stream. An empty
    // argument becomes an input as well and is refused later by CheckWhole. After "--" even a word
    // such as "-x" is an input.
    const bool isFlag = !flagsEnded && argument.size() > 1 && argument[0] == u'-';
    if (!isFlag) {
      out.inputs.push_back(argument);
      continue;
    }
    if (argument == u"--") {
      flagsEnded = true;
      continue;
    }
    const VxtFlag* flag = nullptr;
    std::optional<Text> attached;  // a value given within the same argument
    Text shown = argument;         // how the flag is named in messages
    // Reading the second character is within bounds, because a flag has at least two.
    if (argument[1] == u'-') {
      TextView body = TextView(argument).substr(2);
      // The first equals sign ends the name and later ones belong to the value: "--header=a=b"
      // gives header the value "a=b". "--header=" gives an empty value, which is not the same as
      // none, so the next argument is left alone.
      const size_t equals = body.find(u'=');
      if (equals != TextView::npos) {
        attached = Text(body.substr(equals + 1));
        body = body.substr(0, equals);
        shown = u"--" + Text(body);
      }
      flag = FindLong(body);
    } else {
      // Short flags cannot be grouped: what follows the letter is its value. "-n8" gives n the
      // value "8", while "-ab" is refused because a takes no value. An equals sign is not removed
      // here, so "-p=x" gives "=x".
      flag = FindShort(argument[1]);
      shown = argument.substr(0, 2);
      if (argument.size() > 2) attached = argument.substr(2);
    }
    if (flag == nullptr)
      return Failure{u"unknown option " + QuotedText(shown) + SuggestionFor(shown)};
    if (!flag->takesValue()) {
      if (attached) return Failure{u"option " + QuotedText(shown) + u" takes no value"};
      // The setter is passed the value by dereferencing, so a flag without one needs an empty text
      // in its place.
      attached.emplace();
    } else if (!attached) {
      if (i + 1 == arguments.size()) {
        return Failure{u"option " + QuotedText(shown) + u" needs a value"};
      }
      // The next argument is taken whatever it looks like, so "--offset -4" works and "--prefix
      // --" uses the two dashes as the value. Advancing i keeps the value from being read again as
      // an input or a flag.
      attached = arguments[++i];
    }
    // The row is handed to its own setter, so that shared helpers such as WordOf and SetNumber can
    // use its words and name it in their messages.
    if (Status applied = flag->apply(*flag, *attached, out); !applied)
      return Failure{applied.error()};
  }
  if (Status whole = CheckWhole(out); !whole) return Failure{whole.error()};
  return out;
}

}  // namespace vx
