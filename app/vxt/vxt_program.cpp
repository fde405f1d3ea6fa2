/*
 * Turns a command line into conversion options, runs the conversions and answers with the exit
 * code. RunVxt parses first, lets a usage error, help or version end the run, then picks the
 * settings file, loads its options and lays the flags over them before it converts the inputs in
 * order. That order is what makes a flag win over a stored setting. Files, environment and console
 * are reached through the VxtSystem passed in, so the code here names no platform.
 */
#include "app/vxt/vxt_program.h"

#include <optional>

#include "app/vxt/vxt_arguments.h"
#include "app/vxt/vxt_options.h"
#include "run/convert_file.h"
#include "run/output_name.h"
#include "ui/controls.h"
#include "ui/stored_settings.h"

namespace vx {
namespace {

constexpr char16_t kHelpHint[] = u"Try 'vxt --help' for more information.";

// Returns the exit code so that the caller can report and leave in one statement. The message goes
// through ConsoleMessage, which adds "vxt: " and folds line breaks into blanks; the hint is
// written as it stands.
int UsageError(VxtSystem& system, const Text& message) {
  system.console.WriteErrorLine(ConsoleMessage(message));
  system.console.WriteErrorLine(kHelpHint);
  return kExitUsage;
}

// The settings file a run loads.
struct SettingsChoice {
  bool readable = true;      // false: a file named by --settings cannot be read (reported)
  std::optional<Text> path;  // the file to load; none with --no-settings
};

SettingsChoice ChooseSettings(VxtSystem& system, const VxtArguments& arguments) {
  switch (arguments.settingsSource) {
    case SettingsSource::None:
      // The defaults mean readable without a path, so RunVxt goes on and passes a null path to
      // StoredOptions.
      return {};
    case SettingsSource::CurrentFolder:
      // Used when it exists; LoadSettings leaves the controls alone when it cannot be opened.
      return {true, Text(kSettingsFileName)};
    case SettingsSource::GivenPath:
      break;
  }
  // A file named on purpose must be there: converting with other options than asked for would
  // be a quiet wrong result.
  if (!system.files.Open(arguments.settingsPath, kReadShared)) {
    system.console.WriteErrorLine(ConsoleMessage(CannotReadMessage(arguments.settingsPath)));
    return {false, std::nullopt};
  }
  // The handle opened for the test above is already gone; just the path is handed on.
  return {true, arguments.settingsPath};
}

// The order of the tests decides: an explicit path wins even for standard input, then "-" maps to
// "-", and other names are derived from the input. An explicit path comes back for every input
// alike, which is why --output goes with one FILE only.
Text OutputOf(VxtSystem& system, const VxtArguments& arguments, const Text& input) {
  if (arguments.outputPath) return *arguments.outputPath;
  if (input == kStandardStream) return kStandardStream;
  return OutputPath(input, system.environment);
}

}  // namespace

// Kept by hand in step with the flags and with the kExit values. The raw string ends in a line
// feed, so the last line is complete when printed.
Text VxtHelpText() {
  return uR"(Usage: vxt [OPTIONS] FILE...
Converts each FILE into include text: one number per byte, a fixed number per line, each line
opened by a data directive. FILE "-" is standard input. By default the text of FILE goes beside
it, named after it with ".inc" (standard input goes to standard output).

Options override the settings file, which overrides the built-in defaults:
  -b, --base bin|dec|hex       how each byte is written
  -n, --per-line N             values per line (0 is refused, below 1 means 1)
  -p, --prefix TEXT            the data directive opening each line, used exactly (blanks too)
  -x, --hex-format TEMPLATE    hexadecimal template, "%s" standing for the two digits ("0x%s")
      --binary-prefix TEXT     written before the eight binary digits
  -w, --decimal-width N        decimal values zero-filled (or cut) to N digits; 0: as they are
  -l, --line-numbers none|first|after
                               line numbers before the directive, or after ";" at the line end
      --start N                number of the first line
      --step N                 added to the line number after each line
  -a, --array / --no-array     a comma also after the last value of each line
  -s, --settings PATH          read the settings from PATH instead of "vxt.ini"
      --no-settings            ignore "vxt.ini"
  -o, --output PATH            write to PATH (one FILE only); "-" is standard output
  -h, --help                   show this help
  -V, --version                show the version
Numbers are decimal, "$" hexadecimal or "%" binary, optionally signed, 32 bits.
The settings file "vxt.ini" in the current directory is used when it exists; it is never changed.

Exit status: 0 all converted, 1 a file could not be read or written (the others were
converted), 2 the command line is unusable.
)";
}

int RunVxt(std::span<const Text> rawArguments, VxtSystem& system) {
  const ParsedArguments parsed = ParseVxtArguments(rawArguments);
  if (!parsed.ok()) return UsageError(system, parsed.error);
  const VxtArguments& arguments = parsed.arguments;
  if (arguments.help) {
    // A failed write of the help is reported through the exit code alone.
    return system.console.WriteOutputText(VxtHelpText()) ? kExitSuccess : kExitFileFailed;
  }
  if (arguments.version) {
    // The version is the desktop window's title.
    return system.console.WriteOutputText(Text(kWindowTitle) + u"\n") ? kExitSuccess
                                                                      : kExitFileFailed;
  }

  const SettingsChoice settings = ChooseSettings(system, arguments);
  // ChooseSettings has already written the message, so just the code is left to return.
  if (!settings.readable) return kExitFileFailed;
  ConversionOptions options =
      StoredOptions(system.files, settings.path ? &*settings.path : nullptr);
  ApplyOverrides(arguments.overrides, options);
  options.autosave = true;  // vxt always writes its output
  // Tested after the overrides, so a zero is caught whether it came from the settings file or from
  // a flag, and before the loop, so no input is converted with it.
  if (options.bytesPerLine == 0) {
    system.console.WriteErrorLine(ConsoleMessage(ZeroBytesPerLineMessage()));
    return kExitFileFailed;
  }

  int exitCode = kExitSuccess;
  for (const Text& input : arguments.inputs) {
    // The code can go from success to failure but not back: if the second of three inputs fails,
    // the third is still converted and the run returns 1.
    if (!ConvertOne(system, input, OutputOf(system, arguments, input), options)) {
      exitCode = kExitFileFailed;
    }
  }
  return exitCode;
}

}  // namespace vx
