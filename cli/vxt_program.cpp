#include "cli/vxt_program.h"

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "cli/depfile.h"
#include "cli/output_collision.h"
#include "cli/settings_snapshot.h"
#include "cli/vxt_arguments.h"
#include "cli/vxt_bundle.h"
#include "cli/vxt_check.h"
#include "cli/vxt_decode.h"
#include "cli/vxt_messages.h"
#include "cli/vxt_plan.h"
#include "conversion/convert_file.h"
#include "conversion/output_name.h"
#include "core/style.h"
#include "settings/settings_file.h"
#include "ui/controls.h"
#include "ui/stored_settings.h"

namespace vx {
namespace {

constexpr char16_t kHelpHint[] = u"Try 'vxt --help' for more information.";
// The end of --help: one example per common task, each run as it stands by the tests.
constexpr char16_t kHelpExamples[] =
    uR"(
Examples:
  vxt --style c -o font.h font.bin              a C array and its length, in font.h
  vxt -b hex -x 0x%s -n 16 --array font.bin     16 hex values a line, for an array, in font.inc
  vxt --style nasm --offset -512 disk.img       the last 512 bytes as NASM db lines, in disk.inc
  vxt --no-settings -b dec -p '.byte ' - <font.bin >font.s
                                                standard input to standard output
  vxt --style c --depfile font.d -o font.h font.bin
                                                with a dependency file for Make and Ninja
  vxt --style c --if-changed -o font.h font.bin  font.h keeps its time when the text is the same
  vxt --decode --style c -o copy.bin font.h     the bytes back from the text
  vxt --check --style c font.bin font.h         exit 0 when font.h is what font.bin gives now
)";

int UsageError(VxtSystem& system, const Text& message) {
  system.console.WriteErrorLine(ConsoleMessage(message));
  system.console.WriteErrorLine(kHelpHint);
  return kExitUsage;
}

// The settings file a run loads, read whole at the start.
struct SettingsChoice {
  bool readable = true;      // false: the file exists but cannot be read (reported)
  std::optional<Text> path;  // the file to load; none with --no-settings or without vxt.ini
  std::string bytes;         // its content
};

// The settings file the run reads: none with --no-settings or without vxt.ini.
std::optional<Text> SettingsPathOf(VxtSystem& system, const VxtArguments& arguments) {
  switch (arguments.settingsSource) {
    case SettingsSource::None:
      return std::nullopt;
    case SettingsSource::CurrentFolder:
      if (system.files.KindOf(kSettingsFileName) == PathKind::Missing) return std::nullopt;
      return Text(kSettingsFileName);
    case SettingsSource::GivenPath:
      return arguments.settingsPath;
  }
  return std::nullopt;
}

// A settings file that exists must be read whole, the implicit vxt.ini as one named on purpose:
// converting with other options than the stored ones would be a quiet wrong result.
SettingsChoice ChooseSettings(VxtSystem& system, const VxtArguments& arguments) {
  const std::optional<Text> given = SettingsPathOf(system, arguments);
  if (!given) return {};
  Text path = *given;
  const FileHandle file = system.files.Open(path, kReadShared);
  FileError error = system.files.LastError();
  std::optional<std::string> bytes;
  if (file) bytes = ReadFileContent(*file, kMaxStreamedSettingsBytes, &error);
  if (!bytes) {
    system.console.WriteErrorLine(FailureLine(u"cannot read", path, error));
    return {false, std::nullopt, {}};
  }
  return {true, std::move(path), std::move(*bytes)};
}

// The output of input: beside it, named as the desktop program names it. A bare input name
// gives a bare output name, relative to the current directory as the input is.
Text OutputOf(const VxtArguments& arguments, const Text& input) {
  if (arguments.outputPath) return *arguments.outputPath;
  if (input == kStandardStream) return kStandardStream;
  return PathPart(input) + OutputFileName(input);
}

// Prints text on standard output; the exit code.
int PrintOut(VxtSystem& system, const Text& text) {
  if (system.console.WriteOutputText(text)) return kExitSuccess;
  const FileError error = system.console.LastError();
  if (error.kind == FileErrorKind::BrokenPipe) return kExitOutputClosed;
  system.console.WriteErrorLine(FailureLine(u"cannot write", u"standard output", error));
  return kExitFileFailed;
}

// The message for a bytes-per-line of 0; the desktop program's, and where the value came from
// when it was not given by a flag.
Text ZeroBytesPerLineLine(const VxtArguments& arguments, const SettingsChoice& settings) {
  Text line = ConsoleMessage(ZeroBytesPerLineMessage());
  if (!arguments.overrides.bytesPerLine && settings.path) {
    line += u" (read from the settings file " + ShownName(*settings.path) + u")";
  }
  return line;
}

// What a dependency file of the run says: each output with its input and the settings file.
struct Dependencies {
  std::vector<DependencyRule> rules;
  std::vector<Text> settingsFiles;  // the settings file, when one is read
};

Dependencies DependenciesOf(const VxtArguments& arguments, const SettingsChoice& settings) {
  Dependencies dependencies;
  // A built-in style reads no settings file; a style of the user's comes from it.
  const bool builtInStyle = arguments.around.style && FindBuiltInStyle(*arguments.around.style);
  // The settings file was read once already: a FIFO cannot be opened again.
  if (settings.path && !builtInStyle) {
    dependencies.settingsFiles.push_back(*settings.path);
  }
  for (const Text& input : arguments.inputs) {
    // The output as the user named it: for a bare input name, relative to the current folder.
    DependencyRule rule{OutputOf(arguments, input), {}};
    if (input != kStandardStream) rule.prerequisites.push_back(input);
    rule.prerequisites.insert(rule.prerequisites.end(), dependencies.settingsFiles.begin(),
                              dependencies.settingsFiles.end());
    dependencies.rules.push_back(std::move(rule));
  }
  return dependencies;
}

// The dependency file's text, or nullopt after reporting a path that it cannot name.
std::optional<std::string> DepfileTextOf(VxtSystem& system, const Dependencies& dependencies) {
  Result<std::string> text = DepfileText(
      dependencies.rules, dependencies.settingsFiles,
      system.console.ArgumentsCarryBytes() ? CarriedBytes::Restored : CarriedBytes::Replaced);
  if (!text) {
    UsageError(system, text.error());
    return std::nullopt;
  }
  return std::move(*text);
}

// Whether the dependency file can be made where it is named: not a folder. False after
// reporting it, before any output is written.
bool CanWriteDepfileAt(VxtSystem& system, const Text& path) {
  if (system.files.KindOf(path) != PathKind::Folder) return true;
  system.console.WriteErrorLine(
      FailureLine(u"cannot write", path, FileErrorOf(FileErrorKind::IsFolder)));
  return false;
}

// Written as the outputs are: a device or a stream in place, flushed only with --fsync.
bool WriteDepfile(VxtSystem& system, const VxtArguments& arguments, const std::string& text) {
  const std::span<const uint8_t> bytes{reinterpret_cast<const uint8_t*>(text.data()), text.size()};
  const Text& path = *arguments.depfilePath;
  ReplaceOptions how;
  how.flush = arguments.flushOutputs;
  how.inPlaceWithoutTemporary = true;
  const ReplaceResult result = WriteOutputContent(
      system.files, path, [bytes](File& file) { return file.Write(bytes); }, how);
  if (result.ok) return true;
  system.console.WriteErrorLine(FailureLine(u"cannot write", path, result.error));
  return false;
}

// --decode: the refusal of options under which the text does not determine the bytes comes
// before anything is read. The name in the style's text is read from it unless --name gives it.
int RunDecode(VxtSystem& system, const VxtArguments& arguments, const RunPlan& run,
              const InputPlan& input_plan, const std::optional<Text>& settings) {
  DecodeLayout layout;
  layout.options = input_plan.options;
  layout.header = run.header;
  layout.footer = run.footer;
  layout.name = arguments.around.name;
  // The conversion fitted its values per line to the line limit beside the name it wrote.
  if (run.maxLine > 0) {
    layout.bytesPerLineFor = [&run](TextView name) { return ValuesPerLineFor(run, Text(name)); };
  }
  layout.carried =
      system.console.ArgumentsCarryBytes() ? CarriedBytes::Restored : CarriedBytes::Replaced;
  if (const Status decodable = CheckDecodable(layout); !decodable) {
    return UsageError(system, u"cannot decode: " + decodable.error());
  }
  const Text& input = arguments.inputs.front();
  std::optional<Text> output = arguments.outputPath;
  if (!output) output = input == kStandardStream ? Text(kStandardStream) : DecodedOutputPath(input);
  if (!output) {
    return UsageError(system, u"'" + input + u"' does not end in '.inc': name the output with -o");
  }
  if (settings && *output != kStandardStream && NameOneFile(system.files, *output, *settings)) {
    return UsageError(system, ShownName(*output) + u" is the settings file: name another output");
  }
  ReplaceOptions replace;
  replace.flush = arguments.flushOutputs;
  switch (DecodeOne(system, input, *output, layout, replace)) {
    case ConvertResult::Converted:
      return kExitSuccess;
    case ConvertResult::OutputClosed:
      return kExitOutputClosed;
    case ConvertResult::Failed:
      break;
  }
  return kExitFileFailed;
}

// --check: the include file is compared with the conversion of its input; nothing is written.
int RunCheck(VxtSystem& system, const VxtArguments& arguments, const InputPlan& plan) {
  const Text& input = arguments.inputs.front();
  const Text include =
      arguments.inputs.size() > 1 ? arguments.inputs[1] : OutputOf(arguments, input);
  if (include == kStandardStream) {
    return UsageError(system, u"name the include file to compare standard input's text with");
  }
  const CheckOutcome outcome = CheckOne(system, input, include, [&](VxtSystem& checking) {
    return ConvertOne(checking, input, kStandardStream, plan.options, plan.around) ==
           ConvertResult::Converted;
  });
  return outcome == CheckOutcome::Same ? kExitSuccess : kExitFileFailed;
}

}  // namespace

Text VxtHelpText() {
  Text styles;
  for (const Style& style : BuiltInStyles()) {
    Text line = u"  " + style.name;
    line.resize(13, u' ');
    styles += line + style.description + u"\n";
  }
  return uR"(Usage: vxt [OPTIONS] FILE...
       vxt --decode [OPTIONS] FILE.inc [-o OUT]
       vxt --check [OPTIONS] INPUT [INCLUDE]
Converts each FILE into include text: one number per byte, a fixed number per line, each line
opened by a data directive. FILE "-" is standard input. By default the text of FILE goes beside
it, named after it with ".inc" (standard input goes to standard output).
Options override the style or the settings file, which override the built-in defaults.

)" + VxtFlagHelp() +
         uR"(Numbers are decimal, "$" hexadecimal or "%" binary, optionally signed, 32 bits (offset and
length: 64 bits, also 0x8010, 0b1010, 64K, 2M). The settings file "vxt.ini" in the current
directory is used when it exists;
it is never changed.

Styles:
)" + styles +
         uR"(
Exit status: 0 all converted, 1 a file could not be read or written (the others were
converted), a text to decode does not match the options (nothing is written), or a checked file
differs; 2 the command line is unusable.
)" + kHelpExamples;
}

int RunVxt(std::span<const Text> rawArguments, VxtSystem& system) {
  const Result<VxtArguments> parsed = ParseVxtArguments(rawArguments);
  if (!parsed) return UsageError(system, parsed.error());
  const VxtArguments& arguments = *parsed;
  if (arguments.help) return PrintOut(system, VxtHelpText());
  // The version is the desktop window's title.
  if (arguments.version) return PrintOut(system, Text(kWindowTitle) + u"\n");
  if (arguments.mode == VxtMode::Bundle) return RunBundle(system, arguments);

  // A check writes nothing, and a decoding has one input.
  std::vector<Text> outputs;
  for (const Text& input : arguments.inputs) outputs.push_back(OutputOf(arguments, input));
  // vxt never writes its settings file, nor a dependency file over what it names.
  const std::optional<Text> settingsPath = SettingsPathOf(system, arguments);
  if (arguments.mode == VxtMode::Convert) {
    const Status collision = OutputCollision(system.files, arguments.inputs, outputs,
                                             arguments.depfilePath, settingsPath);
    if (!collision) return UsageError(system, collision.error());
  }

  SettingsChoice settings = ChooseSettings(system, arguments);
  if (!settings.readable) return kExitFileFailed;
  // The settings are read from what was read now, however often the run looks at them.
  SettingsSnapshot settingsFiles(system.files, settings.path.value_or(Text()),
                                 std::move(settings.bytes));
  Result<RunPlan> run = PlanRun(arguments, settingsFiles, settings.path);
  if (!run) return UsageError(system, run.error());
  run->options.autosave = true;  // vxt always writes its output
  if (run->options.bytesPerLine == 0) {
    system.console.WriteErrorLine(ZeroBytesPerLineLine(arguments, settings));
    return kExitFileFailed;
  }
  // Every input is planned before the first is converted: an unusable name touches nothing.
  // A text to decode is planned as a conversion of standard input (the name "data"), since
  // the name of the file it was made from is unknown.
  std::vector<InputPlan> inputs;
  const Text currentFolder = system.environment.CurrentFolder();
  for (const Text& input : arguments.inputs) {
    const bool decoding = arguments.mode == VxtMode::Decode && !arguments.around.name;
    Result<InputPlan> planned =
        PlanInput(*run, arguments, decoding ? Text(kStandardStream) : input, currentFolder);
    if (!planned) return UsageError(system, planned.error());
    if (arguments.mode != VxtMode::Decode) {
      const Status size = CheckInputSize(*run, *planned, system.files, input);
      if (!size) return UsageError(system, size.error());
    }
    inputs.push_back(std::move(*planned));
    if (arguments.mode == VxtMode::Check) break;  // the second is the include file
  }

  if (arguments.mode == VxtMode::Decode) {
    return RunDecode(system, arguments, *run, inputs.front(), settings.path);
  }
  if (arguments.mode == VxtMode::Check) return RunCheck(system, arguments, inputs.front());

  // The dependency file's names, and its own, are checked before anything is written.
  std::optional<std::string> depfileText;
  if (arguments.depfilePath) {
    if (!CanWriteDepfileAt(system, *arguments.depfilePath)) return kExitFileFailed;
    depfileText = DepfileTextOf(system, DependenciesOf(arguments, settings));
    if (!depfileText) return kExitUsage;
  }

  int exitCode = kExitSuccess;
  for (size_t i = 0; i < inputs.size(); ++i) {
    switch (ConvertOne(system, arguments.inputs[i], outputs[i], inputs[i].options, inputs[i].around,
                       {arguments.flushOutputs, arguments.ifChanged})) {
      case ConvertResult::Converted:
        break;
      case ConvertResult::Failed:
        exitCode = kExitFileFailed;
        break;
      case ConvertResult::OutputClosed:
        return kExitOutputClosed;
    }
  }
  // Written only after every output was: a build that failed keeps its previous one.
  if (depfileText && exitCode == kExitSuccess && !WriteDepfile(system, arguments, *depfileText)) {
    exitCode = kExitFileFailed;
  }
  return exitCode;
}

}  // namespace vx
