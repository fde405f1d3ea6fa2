#include "cli/vxt_arguments.h"

#include <array>
#include <string_view>

namespace vx {
namespace {

enum class Flag {
  Base,
  PerLine,
  Prefix,
  HexFormat,
  BinaryPrefix,
  DecimalWidth,
  LineNumbers,
  Start,
  Step,
  Array,
  NoArray,
  Lowercase,
  LineEnd,
  Style,
  Name,
  Header,
  Footer,
  MaxLine,
  Offset,
  Length,
  Settings,
  NoSettings,
  Output,
  Depfile,
  Fsync,
  IfChanged,
  Help,
  Version,
  Decode,
  Check,
  Form,
};

struct FlagEntry {
  Flag flag;
  std::u16string_view longName;  // without the leading "--"
  char16_t shortName;            // 0 when the flag has no short form
  bool takesValue;
};

constexpr FlagEntry kFlags[] = {
    {Flag::Base, u"base", u'b', true},
    {Flag::PerLine, u"per-line", u'n', true},
    {Flag::Prefix, u"prefix", u'p', true},
    {Flag::HexFormat, u"hex-format", u'x', true},
    {Flag::BinaryPrefix, u"binary-prefix", 0, true},
    {Flag::DecimalWidth, u"decimal-width", u'w', true},
    {Flag::LineNumbers, u"line-numbers", u'l', true},
    {Flag::Start, u"start", 0, true},
    {Flag::Step, u"step", 0, true},
    {Flag::Array, u"array", u'a', false},
    {Flag::NoArray, u"no-array", 0, false},
    {Flag::Lowercase, u"lowercase", 0, false},
    {Flag::LineEnd, u"eol", 0, true},
    {Flag::Style, u"style", 0, true},
    {Flag::Name, u"name", 0, true},
    {Flag::Header, u"header", 0, true},
    {Flag::Footer, u"footer", 0, true},
    {Flag::MaxLine, u"max-line", 0, true},
    {Flag::Offset, u"offset", 0, true},
    {Flag::Length, u"length", 0, true},
    {Flag::Settings, u"settings", u's', true},
    {Flag::NoSettings, u"no-settings", 0, false},
    {Flag::Output, u"output", u'o', true},
    {Flag::Depfile, u"depfile", 0, true},
    {Flag::Fsync, u"fsync", 0, false},
    {Flag::IfChanged, u"if-changed", 0, false},
    {Flag::Help, u"help", u'h', false},
    {Flag::Version, u"version", u'V', false},
    {Flag::Decode, u"decode", u'd', false},
    {Flag::Check, u"check", 0, false},
    {Flag::Form, u"form", 0, true},
};

const FlagEntry* FindLong(TextView name) {
  for (const FlagEntry& entry : kFlags) {
    if (!entry.longName.empty() && entry.longName == name) return &entry;
  }
  return nullptr;
}

const FlagEntry* FindShort(char16_t letter) {
  for (const FlagEntry& entry : kFlags) {
    if (entry.shortName != 0 && entry.shortName == letter) return &entry;
  }
  return nullptr;
}

Text DisplayName(const FlagEntry& entry) { return u"--" + Text(entry.longName); }

// Picks one of the words of a list; the position of the word, or nullopt.
template <size_t N>
std::optional<int32_t> WordPosition(TextView value,
                                    const std::array<std::u16string_view, N>& words) {
  for (size_t i = 0; i < N; ++i) {
    if (words[i] == value) return static_cast<int32_t>(i);
  }
  return std::nullopt;
}

constexpr std::array<std::u16string_view, 3> kBaseWords{u"bin", u"dec", u"hex"};
constexpr std::array<std::u16string_view, 3> kLineNumberWords{u"none", u"first", u"after"};
constexpr std::array<std::u16string_view, 2> kLineEndWords{u"crlf", u"lf"};

// Stores the value of one flag; returns the error message, empty when the value is usable.
Text ApplyFlag(const FlagEntry& entry, const Text& value, VxtArguments& out) {
  OptionOverrides& o = out.overrides;
  TextAroundOverrides& around = out.around;
  const Text invalid = u"invalid number " + QuotedText(value) + u" for " + DisplayName(entry);
  auto number = [&](std::optional<int32_t>& field) -> Text {
    field = ParseStrictInteger(value);
    return field ? Text() : invalid;
  };
  switch (entry.flag) {
    case Flag::Base:
      if (auto position = WordPosition(value, kBaseWords)) {
        o.numberBase = static_cast<NumberBase>(*position);
        return {};
      }
      return u"invalid base " + QuotedText(value) + u" (choose bin, dec or hex)";
    case Flag::LineNumbers:
      if (auto position = WordPosition(value, kLineNumberWords)) {
        o.lineNumberMode = static_cast<LineNumberMode>(*position);
        return {};
      }
      return u"invalid line numbering " + QuotedText(value) + u" (choose none, first or after)";
    case Flag::PerLine:
      return number(o.bytesPerLine);
    case Flag::DecimalWidth:
      return number(o.decimalWidth);
    case Flag::Start:
      return number(o.lineStart);
    case Flag::Step:
      return number(o.lineStep);
    case Flag::Prefix:
      o.dataPrefix = value;
      return {};
    case Flag::HexFormat:
      // The bar separates the templates of a list, so a template cannot hold one: it would be
      // cut silently.
      if (value.find(u'|') != Text::npos) return u"a hex format cannot contain '|'";
      o.hexTemplate = value;
      return {};
    case Flag::BinaryPrefix:
      o.binaryPrefix = value;
      return {};
    case Flag::Array:
      o.arrayMode = true;
      return {};
    case Flag::NoArray:
      o.arrayMode = false;
      return {};
    case Flag::Lowercase:
      o.lowercaseHex = true;
      return {};
    case Flag::LineEnd:
      if (auto position = WordPosition(value, kLineEndWords)) {
        o.lineEnd = static_cast<LineEnd>(*position);
        return {};
      }
      return u"invalid line end " + QuotedText(value) + u" (choose crlf or lf)";
    case Flag::Style:
      around.style = value;
      return {};
    case Flag::Name:
      around.name = value;
      return {};
    case Flag::Header:
      around.header = value;
      return {};
    case Flag::Footer:
      around.footer = value;
      return {};
    case Flag::MaxLine: {
      const std::optional<int32_t> limit = ParseStrictInteger(value);
      if (!limit) return invalid;
      if (*limit < 1) return u"--max-line must be at least 1, not " + QuotedText(value);
      around.maxLine = limit;
      return {};
    }
    case Flag::Offset: {
      const std::optional<int64_t> offset = ParseStrictInteger64(value);
      if (!offset) return invalid;
      around.offset = *offset;
      return {};
    }
    case Flag::Length: {
      const std::optional<int64_t> length = ParseStrictInteger64(value);
      if (!length) return invalid;
      if (*length < 0) return u"--length cannot be negative, not " + QuotedText(value);
      around.length = static_cast<uint64_t>(*length);
      return {};
    }
    case Flag::Settings:
      out.settingsSource = SettingsSource::GivenPath;
      out.settingsPath = value;
      return {};
    case Flag::NoSettings:
      out.settingsSource = SettingsSource::None;
      out.settingsPath.clear();
      return {};
    case Flag::Output:
      if (value.empty()) return u"an empty output name for " + DisplayName(entry);
      out.outputPath = value;
      return {};
    case Flag::Depfile:
      if (value == kStandardStream) return u"--depfile needs a file name";
      out.depfilePath = value;
      return {};
    case Flag::Fsync:
      out.flushOutputs = true;
      return {};
    case Flag::IfChanged:
      out.ifChanged = true;
      return {};
    case Flag::Help:
      out.help = true;
      return {};
    case Flag::Version:
      out.version = true;
      return {};
    case Flag::Form:
      around.form = ByteFormNamed(value);
      if (around.form) return {};
      return u"invalid form " + QuotedText(value) + u" (choose array, string, incbin or embed)";
    case Flag::Decode:
    case Flag::Check: {
      const VxtMode mode = entry.flag == Flag::Decode ? VxtMode::Decode : VxtMode::Check;
      if (out.mode != VxtMode::Convert && out.mode != mode) {
        return u"--decode and --check cannot be combined";
      }
      out.mode = mode;
      return {};
    }
  }
  return {};
}

// The checks of the inverse runs' inputs and outputs.
Text CheckInverse(const VxtArguments& a) {
  if (a.depfilePath) return u"--depfile applies to conversions only";
  if (a.ifChanged) return u"--if-changed applies to conversions only";
  if (a.mode == VxtMode::Decode) {
    if (a.around.form && *a.around.form != ByteForm::Array) {
      return u"--decode reads the array form only";
    }
    if (a.around.offset != 0 || a.around.length) {
      return u"--offset and --length apply to conversions only";
    }
    return a.inputs.size() == 1 ? Text() : Text(u"--decode takes one include file");
  }
  if (a.outputPath) return u"--check writes nothing: -o does not apply";
  if (a.inputs.size() > 2) return u"--check takes an input and at most one include file";
  if (a.inputs.size() == 2 && a.inputs[1] == kStandardStream) {
    return u"--check compares with a file, not standard input";
  }
  return {};
}

// The checks that concern the command line as a whole.
Text CheckWhole(const VxtArguments& a) {
  if (a.help || a.version) return {};
  if (a.inputs.empty()) return u"no input file";
  for (const Text& input : a.inputs) {
    if (input.empty()) return u"an empty input file name";
  }
  if (a.mode != VxtMode::Convert) return CheckInverse(a);
  if (a.outputPath && a.inputs.size() > 1) return u"-o takes one input file only";
  size_t standardInputs = 0;
  for (const Text& input : a.inputs) {
    if (input == kStandardStream) ++standardInputs;
  }
  if (standardInputs > 1) return u"standard input '-' can be named once only";
  // A dependency file names each output as a target: standard output is none.
  const bool toStandardOutput =
      a.outputPath ? *a.outputPath == kStandardStream : standardInputs > 0;
  if (a.depfilePath && toStandardOutput)
    return u"--depfile needs an output file, not standard output";
  return {};
}

// Reads a whole text in the strict notation into a signed number of the given bits (32 or 64).
std::optional<int64_t> ParseStrictBits(TextView text, unsigned bits) {
  const NumberNotation notation = ReadNumberNotation(text, 0);
  if (notation.digitsAt == text.size()) return std::nullopt;
  // The largest magnitude that fits: 2^(bits-1) for a negative value, one less otherwise.
  const uint64_t limit = (uint64_t{1} << (bits - 1)) - (notation.negative ? 0 : 1);
  uint64_t magnitude = 0;
  for (size_t i = notation.digitsAt; i < text.size(); ++i) {
    const int digit = DigitValue(text[i], notation.base);
    if (digit < 0) return std::nullopt;
    // Checked before multiplying, so that the magnitude never wraps.
    if (magnitude > (limit - static_cast<uint64_t>(digit)) / notation.base) return std::nullopt;
    magnitude = magnitude * notation.base + static_cast<uint64_t>(digit);
  }
  // Negate in unsigned arithmetic, then read the pattern as signed.
  return static_cast<int64_t>(notation.negative ? 0 - magnitude : magnitude);
}

}  // namespace

std::optional<int32_t> ParseStrictInteger(TextView text) {
  const std::optional<int64_t> value = ParseStrictBits(text, 32);
  if (!value) return std::nullopt;
  return static_cast<int32_t>(*value);
}

std::optional<int64_t> ParseStrictInteger64(TextView text) { return ParseStrictBits(text, 64); }

ParsedArguments ParseVxtArguments(std::span<const Text> arguments) {
  ParsedArguments parsed;
  VxtArguments& out = parsed.arguments;
  bool flagsEnded = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const Text& argument = arguments[i];
    const bool isFlag = !flagsEnded && argument.size() > 1 && argument[0] == u'-';
    if (!isFlag) {
      out.inputs.push_back(argument);
      continue;
    }
    if (argument == u"--") {
      flagsEnded = true;
      continue;
    }
    const FlagEntry* entry = nullptr;
    std::optional<Text> attached;  // a value given within the same argument
    Text shown = argument;         // how the flag is named in messages
    if (argument[1] == u'-') {
      TextView body = TextView(argument).substr(2);
      const size_t equals = body.find(u'=');
      if (equals != TextView::npos) {
        attached = Text(body.substr(equals + 1));
        body = body.substr(0, equals);
        shown = u"--" + Text(body);
      }
      entry = FindLong(body);
    } else {
      entry = FindShort(argument[1]);
      shown = argument.substr(0, 2);
      if (argument.size() > 2) attached = argument.substr(2);
    }
    if (entry == nullptr) {
      parsed.error = u"unknown option " + QuotedText(shown);
      return parsed;
    }
    if (!entry->takesValue) {
      if (attached) {
        parsed.error = u"option " + QuotedText(shown) + u" takes no value";
        return parsed;
      }
      parsed.error = ApplyFlag(*entry, {}, out);
      if (!parsed.ok()) return parsed;
      continue;
    }
    if (!attached) {
      if (i + 1 == arguments.size()) {
        parsed.error = u"option " + QuotedText(shown) + u" needs a value";
        return parsed;
      }
      attached = arguments[++i];
    }
    parsed.error = ApplyFlag(*entry, *attached, out);
    if (!parsed.ok()) return parsed;
  }
  parsed.error = CheckWhole(out);
  return parsed;
}

}  // namespace vx
