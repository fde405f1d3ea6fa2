/*
 * Turns a style name into a complete set of conversion options. Built-in names are tried first,
 * then a group of the settings file, which is opened through a read-only wrapper. A group is read
 * in layers: default options or a copy of a built-in style, then the desktop keys, then the keys
 * only styles have. A missing key leaves the layer below in place, so the base must be set before
 * any key is read. The first unusable value ends the reading with a Failure.
 */
#include "cli/vxt_style.h"

#include "cli/read_only_file_system.h"
#include "ui/settings_keys.h"

namespace vx {
namespace {

// A field's number as the desktop program reads its text fields.
void ReadField(const SettingsFile& settings, const char16_t* key, int32_t& field) {
  if (const std::optional<Text> value = settings.Find(key)) {
    // Only the low 32 bits of the parsed number are kept; a missing key never gets here, so the
    // field keeps its earlier value.
    field = LowBits32(ParseInteger(*value));
  }
}

// "\n" a line end, "\t" a tab, "\\" a backslash; any other text as it is.
Text Unescaped(TextView text) {
  Text out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A backslash at the very end sees u'\0' here, which matches no escape, and so stays as it is.
    const char16_t next = i + 1 < text.size() ? text[i + 1] : u'\0';
    if (text[i] == u'\\' && (next == u'n' || next == u't' || next == u'\\')) {
      out.push_back(next == u'n' ? u'\n' : next == u't' ? u'\t' : u'\\');
      // Skipping the second character keeps it from starting another escape: two backslashes and
      // an n become one backslash and an n, not a line end.
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// The desktop program's keys: a list with the position of its selected item, the positions of
// the fixed lists, the fields and the array box.
void ReadDesktopKeys(const SettingsFile& settings, ConversionOptions& o) {
  // The position counts only together with its list: dprefix without dbstyle changes nothing.
  if (const std::optional<Text> prefixes = settings.Find(kDataPrefixesKey.name)) {
    o.dataPrefix = SelectedItem(*prefixes, settings.ReadInteger(kDataPrefixKey.name, 0));
  }
  // A group that brings its own templates also drops the base style's position: without hexf the
  // first template, position 0, is selected.
  if (const std::optional<Text> templates = settings.Find(kHexTemplatesKey.name)) {
    o.hexTemplates = *templates;
    o.hexFormatIndex = settings.ReadInteger(kHexFormatKey.name, 0);
  }
  if (const std::optional<Text> prefix = settings.Find(kBinaryPrefixKey.name))
    o.binaryPrefix = *prefix;
  // The current value is the default, so a missing key keeps what the base style set.
  o.numberBase = static_cast<NumberBase>(
      settings.ReadInteger(kNumberBaseKey.name, static_cast<int32_t>(o.numberBase)));
  o.lineNumberMode = static_cast<LineNumberMode>(
      settings.ReadInteger(kLineNumberKey.name, static_cast<int32_t>(o.lineNumberMode)));
  ReadField(settings, kBytesPerLineKey.name, o.bytesPerLine);
  ReadField(settings, kLineStartKey.name, o.lineStart);
  ReadField(settings, kLineStepKey.name, o.lineStep);
  ReadField(settings, kDecimalWidthKey.name, o.decimalWidth);
  o.arrayMode = settings.ReadInteger(kArrayModeKey.name, o.arrayMode ? 1 : 0) != 0;
}

// The key's value, one of the two words, as the position of that word in field; a Failure that
// names the words when it is neither.
template <class Choice>
Status ReadChoice(const SettingsFile& settings, const char16_t* key,
                  const std::u16string_view (&words)[2], const Style& style, Choice& field) {
  // A missing key is no error. The comparison is exact, so "LF" is refused where "lf" is accepted.
  const std::optional<Text> value = settings.Find(key);
  if (!value) return Ok();
  for (size_t i = 0; i < 2; ++i) {
    if (*value == words[i]) {
      // The word's position becomes the enum's value, so each word list must stand in the order of
      // its enum: "lf" at position 1 gives LineEnd::Lf.
      field = static_cast<Choice>(i);
      return Ok();
    }
  }
  return Failure{u"invalid " + Text(key) + u" " + QuotedText(*value) + u" in style " + style.name +
                 u" (choose " + Text(words[0]) + u" or " + Text(words[1]) + u")"};
}

// The keys that only styles have; a Failure when a value is unusable.
Status ReadStyleKeys(const SettingsFile& settings, Style& style) {
  if (const std::optional<Text> header = settings.Find(u"header")) {
    style.header = Unescaped(*header);
  }
  if (const std::optional<Text> footer = settings.Find(u"footer")) {
    style.footer = Unescaped(*footer);
  }
  style.options.lowercaseHex =
      settings.ReadInteger(u"lowercase", style.options.lowercaseHex ? 1 : 0) != 0;
  constexpr std::u16string_view kLineEnds[] = {u"crlf", u"lf"};
  constexpr std::u16string_view kSeparators[] = {u"comma", u"none"};
  // A Failure here leaves style partly filled; ReadUserStyle then returns the error and drops it.
  if (Status eol = ReadChoice(settings, u"eol", kLineEnds, style, style.options.lineEnd); !eol) {
    return eol;
  }
  if (Status separator =
          ReadChoice(settings, u"separator", kSeparators, style, style.options.separator);
      !separator) {
    return separator;
  }
  ReadField(settings, u"maxline", style.maxLine);
  return Ok();
}

}  // namespace

Result<std::optional<Style>> ReadUserStyle(SettingsFile& settings, const Text& name) {
  // A missing group is an empty result, not a Failure, so that the caller can report the name as
  // unknown.
  if (!settings.SelectGroup(u"style " + name)) return std::optional<Style>();
  Style style;
  style.options = ConversionOptions{};
  // These two hold only for a group without "from"; the copy of a base below overwrites both with
  // the target's own rules.
  style.nameRule.needed = false;
  style.limits.checked = false;
  if (const std::optional<Text> from = settings.Find(u"from")) {
    const Style* base = FindBuiltInStyle(*from);
    if (base == nullptr) {
      return Failure{u"style " + name + u" is made from unknown style " + QuotedText(*from)};
    }
    style = *base;
  }
  // Set after the copy, which brought the base's name along, so that messages name the user's
  // style.
  style.name = name;
  style.description = u"from the settings file";
  ReadDesktopKeys(settings, style.options);
  if (Status keys = ReadStyleKeys(settings, style); !keys) return Failure{keys.error()};
  return std::optional<Style>(std::move(style));
}

Result<Style> ChooseStyle(FileSystem& files, const std::optional<Text>& settingsPath,
                          const Text& name) {
  // Returning here means a settings group named like a built-in style is never looked at.
  if (const Style* style = FindBuiltInStyle(name)) return *style;
  if (settingsPath) {
    ReadOnlyFileSystem readOnly(files);
    SettingsFile settings(readOnly);
    // Starts as "no such group", so a settings file that does not open ends in the same
    // unknown-style message.
    Result<std::optional<Style>> user = std::optional<Style>();
    if (settings.Open(*settingsPath)) user = ReadUserStyle(settings, name);
    settings.Close();
    if (!user) return Failure{user.error()};
    if (*user) return std::move(**user);
  }
  Text known;
  for (const Style& style : BuiltInStyles()) {
    // The separator precedes every name but the first: "c, c-declare".
    known += (known.empty() ? u"" : u", ") + style.name;
  }
  return Failure{u"unknown style " + QuotedText(name) + u" (built in: " + known + u")"};
}

}  // namespace vx
