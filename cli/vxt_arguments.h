// The command line of vxt: flags that override the stored options, where the settings come
// from, the inputs and the output.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/byte_form.h"
#include "core/conversion_options.h"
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
};

// What a style or the flags put around the values, and which part of the input is converted.
struct TextAroundOverrides {
  std::optional<Text> style;   // --style: a built-in style or a settings file group "style NAME"
  std::optional<Text> name;    // --name: the declaration's name
  std::optional<Text> header;  // templates with ${name}, ${size}, ${last} and $$
  std::optional<Text> footer;
  std::optional<int32_t> maxLine;  // at least 1
  int64_t offset = 0;              // negative: from the end
  std::optional<uint64_t> length;
  std::optional<ByteForm> form;  // --form: how the style carries the bytes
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
};

// The parsed command line, or the reason it is unusable (a one-line message without the
// program's name).
struct ParsedArguments {
  VxtArguments arguments;
  Text error;  // empty when the command line is usable
  bool ok() const { return error.empty(); }
};

// Parses the arguments after the program's name. Flags and inputs may be mixed; "--" ends the
// flags; a flag's value is always the next argument (or follows "=" in the long form, or the
// letter in the short form). The last of repeated flags wins. Without --help or --version, at
// least one input is required, -o allows only one, and standard input may be named once; an
// empty input name or an empty -o is refused; --depfile needs every output to be a file.
// --decode takes one input; --check takes the input and optionally the include file, and no -o
// or --depfile.
ParsedArguments ParseVxtArguments(std::span<const Text> arguments);

// Reads a whole text as a 32-bit number: an optional "+" or "-", then decimal digits, or "$"
// and hexadecimal digits, or "%" and binary digits, and nothing else. Nullopt when the text is
// malformed or the value lies outside the signed 32-bit range.
std::optional<int32_t> ParseStrictInteger(TextView text);

// The same notation read into 64 bits: nullopt outside the signed 64-bit range.
std::optional<int64_t> ParseStrictInteger64(TextView text);

}  // namespace vx
