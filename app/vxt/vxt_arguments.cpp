#include "app/vxt/vxt_arguments.h"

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
  Settings,
  NoSettings,
  Output,
  Depfile,
  Fsync,
  Help,
  Version,
};

struct FlagEntry {
  Flag flag;
  std::u16string_view longName;  // without the leading "--"
  char16_t shortName;            // 0 when the flag has no short form
  bool takesValue;
};

constexpr std::array<FlagEntry, 18> kFlags{{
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
    {Flag::Settings, u"settings", u's', true},
    {Flag::NoSettings, u"no-settings", 0, false},
    {Flag::Output, u"output", u'o', true},
    {Flag::Depfile, u"depfile", 0, true},
    {Flag::Fsync, u"fsync", 0, false},
    {Flag::Help, u"help", u'h', false},
    {Flag::Version, u"version", u'V', false},
}};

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

Text Quoted(TextView text) {
  // Appended piece by piece: "literal" + Text trips a false -Wrestrict warning of GCC 12.
  Text quoted(u"'");
  quoted.append(text);
  quoted.push_back(u'\'');
  return quoted;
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

// Stores the value of one flag; returns the error message, empty when the value is usable.
Text ApplyFlag(const FlagEntry& entry, const Text& value, VxtArguments& out) {
  OptionOverrides& o = out.overrides;
  auto number = [&](std::optional<int32_t>& field) -> Text {
    field = ParseStrictInteger(value);
    if (field) return {};
    return u"invalid number " + Quoted(value) + u" for " + DisplayName(entry);
  };
  switch (entry.flag) {
    case Flag::Base:
      if (auto position = WordPosition(value, kBaseWords)) {
        o.numberBase = static_cast<NumberBase>(*position);
        return {};
      }
      return u"invalid base " + Quoted(value) + u" (choose bin, dec or hex)";
    case Flag::LineNumbers:
      if (auto position = WordPosition(value, kLineNumberWords)) {
        o.lineNumberMode = static_cast<LineNumberMode>(*position);
        return {};
      }
      return u"invalid line numbering " + Quoted(value) + u" (choose none, first or after)";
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
    case Flag::Help:
      out.help = true;
      return {};
    case Flag::Version:
      out.version = true;
      return {};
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

}  // namespace

std::optional<int32_t> ParseStrictInteger(TextView text) {
  const NumberNotation notation = ReadNumberNotation(text, 0);
  if (notation.digitsAt == text.size()) return std::nullopt;
  // The largest magnitude that fits: 2^31 for a negative value, 2^31 - 1 otherwise.
  const uint64_t limit = notation.negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
  uint64_t magnitude = 0;
  for (size_t i = notation.digitsAt; i < text.size(); ++i) {
    const int digit = DigitValue(text[i], notation.base);
    if (digit < 0) return std::nullopt;
    magnitude = magnitude * notation.base + static_cast<uint64_t>(digit);
    if (magnitude > limit) return std::nullopt;
  }
  // Negate in unsigned arithmetic, then read the pattern as signed.
  const uint32_t bits = static_cast<uint32_t>(magnitude);
  return static_cast<int32_t>(notation.negative ? 0u - bits : bits);
}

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
      parsed.error = u"unknown option " + Quoted(shown);
      return parsed;
    }
    if (!entry->takesValue) {
      if (attached) {
        parsed.error = u"option " + Quoted(shown) + u" takes no value";
        return parsed;
      }
      ApplyFlag(*entry, {}, out);
      continue;
    }
    if (!attached) {
      if (i + 1 == arguments.size()) {
        parsed.error = u"option " + Quoted(shown) + u" needs a value";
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
