// The command line of vxt: flags that override the stored options, where the settings come
// from, the inputs and the output.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/byte_form.h"
#include "core/conversion_options.h"
#include "core/result.h"
#include "core/text.h"

namespace vx {

// The options given by flags; each one that is set replaces the stored value.
struct OptionOverrides {
  std::optional<NumberBase> numberBase;
  std::optional<int32_t> bytesPerLine;
  std::optional<Text> dataPrefix;
  std::optional<Text> hexTemplate;  // one template; "%s" stands for the two digits
  std::optional<Text> binaryPrefix;
  std::optional<int32_t> decimalWidth;
  std::optional<LineNumberMode> lineNumberMode;
  std::optional<int32_t> lineStart;
  std::optional<int32_t> lineStep;
  std::optional<bool> arrayMode;
  std::optional<bool> lowercaseHex;
  std::optional<LineEnd> lineEnd;
  std::optional<ValueSeparator> separator;
};

// What a style or the flags put around the values, and which part of the input is converted.
struct TextAroundOverrides {
  std::optional<Text> style;   // --style: a built-in style or a settings file group "style NAME"
  std::optional<Text> name;    // --name: the declaration's name
  std::optional<Text> header;  // templates with ${name}, ${size}, ${last} and $$
  std::optional<Text> footer;
  std::optional<int32_t> maxLine;  // at least 1
  bool bare = false;               // --table-only: the style's table without sections and exports
  bool zeroTerminated = false;     // --zero-terminated: a 0 after the data, not in its length
  int64_t offset = 0;              // negative: from the end
  std::optional<uint64_t> length;
  std::optional<ByteForm> form;              // --form: how the style carries the bytes
  std::optional<ObjectFormat> objectFormat;  // --object-format: of gas's incbin text
};

// Where the stored options are read from.
enum class SettingsSource {
  CurrentFolder,  // "vxt.ini" in the current directory, when it exists
  GivenPath,      // the file named by --settings, which must exist
  None,           // --no-settings: the controls' initial values
};

// The name that stands for standard input as an input and for standard output as the output.
inline constexpr char16_t kStandardStream[] = u"-";

// What a run does with its inputs.
enum class VxtMode {
  Convert,  // bytes into include text
  Decode,   // --decode: include text back into bytes
  Check,    // --check: compare an include file with the conversion of its input
  Bundle,   // --bundle: many files (and folders) in one source with a table of their paths
};

// Which files a bundle takes and how it names their paths.
struct BundleArguments {
  Text root{};                   // --root: the paths in the table are relative to it; "": "."
  std::vector<Text> includes{};  // --include: only files whose relative path matches one
  std::vector<Text> excludes{};  // --exclude: no file whose relative path matches one
};

struct VxtArguments {
  VxtMode mode = VxtMode::Convert;
  OptionOverrides overrides;
  TextAroundOverrides around;
  SettingsSource settingsSource = SettingsSource::CurrentFolder;
  Text settingsPath;                // with GivenPath
  std::optional<Text> outputPath;   // -o; "-" for standard output
  std::optional<Text> depfilePath;  // --depfile: where the dependency file goes
  std::vector<Text> inputs;         // "-" for standard input
  bool flushOutputs = false;        // --fsync: each output is put on the disk before it is done
  bool ifChanged = false;           // --if-changed: an output already holding its text is kept
  bool help = false;
  bool version = false;
  BundleArguments bundle;
};

// Parses the arguments after the program's name: the command line, or a Failure with the reason
// it is unusable (a one-line message without the program's name). Flags and inputs may be
// mixed; "--" ends the flags; a flag's value is always the next argument (or follows "=" in the
// long form, or the letter in the short form). The last of repeated flags wins. Without --help
// or --version, at least one input is required, -o allows only one, and standard input may be
// named once; an empty input name or an empty -o is refused; --depfile needs every output to be
// a file. --decode takes one input; --check takes the input and optionally the include file,
// and no -o or --depfile.
[[nodiscard]] Result<VxtArguments> ParseVxtArguments(std::span<const Text> arguments);

// One flag of vxt, the only place that says what the flag is: its names, its value, its lines in
// --help and what it sets. The manual page and the bash completion are tested against the rows.
struct VxtFlag {
  std::u16string_view longName = {};  // without the leading "--"
  char16_t shortName = 0;             // 0 when the flag has no short form
  // How --help names the value ("N", "PATH"); empty when the flag takes no value or takes one
  // of its words.
  std::u16string_view valueName = {};
  // The only values the flag takes, in the order of their enumeration; empty for a free value.
  std::span<const std::u16string_view> words = {};
  // The heading --help shows above this flag, on the first flag of each group; a leading "\n"
  // leaves a blank line before it.
  std::u16string_view group = {};
  // The explanation in --help; each "\n" starts a continuation line. Empty: the flag is shown
  // on the line of the flag before it, as its opposite ("-a, --array / --no-array").
  std::u16string_view help = {};
  // Stores the value (empty for a flag without one); a Failure with the message when the value
  // is unusable or the flag conflicts with one given before.
  Status (*apply)(const VxtFlag& flag, const Text& value, VxtArguments& out) = nullptr;

  bool takesValue() const { return !valueName.empty() || !words.empty(); }
};

// Every flag of vxt, in the order --help lists them.
std::span<const VxtFlag> VxtFlags();

// The lines of --help that list the flags, generated from VxtFlags(): a group's heading, then
// for each flag its names and value in a column and its explanation beside it.
Text VxtFlagHelp();

// Reads a whole text as a 32-bit number: an optional "+" or "-", then decimal digits, or "$"
// and hexadecimal digits, or "%" and binary digits, and nothing else. Nullopt when the text is
// malformed or the value lies outside the signed 32-bit range.
std::optional<int32_t> ParseStrictInteger(TextView text);

// The same notation read into 64 bits: nullopt outside the signed 64-bit range.
std::optional<int64_t> ParseStrictInteger64(TextView text);

}  // namespace vx
