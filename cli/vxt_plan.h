// What a vxt run converts with, decided from the flags, the style and the settings before the
// first input is touched, so that every unusable value is a usage error with nothing written.
#pragma once

#include <optional>
#include <vector>

#include "cli/vxt_arguments.h"
#include "cli/vxt_convert.h"
#include "core/conversion_options.h"
#include "core/result.h"
#include "core/style.h"
#include "core/text.h"
#include "platform/file_system.h"

namespace vx {

// The options of the whole run: the style's (or the stored ones without --style) with the flags
// on top, and the text around the values.
struct RunPlan {
  ConversionOptions options;
  std::optional<Style> style;
  Text header;  // templates
  Text footer;
  int32_t maxLine = 0;  // 0: no limit
  ByteForm form = ByteForm::Array;
};

// Chooses the style (see ChooseStyle) and puts the flags over its options, or over the stored
// options read from settingsPath (none: no settings file) when no style is named; then checks
// that the style's target reads the options back. The plan, or a Failure with the usage error.
[[nodiscard]] Result<RunPlan> PlanRun(const VxtArguments& arguments, FileSystem& files,
                                      const std::optional<Text>& settingsPath);

// The first flag given that shapes the array form's values or lines ("--base"), or null: the
// other forms write a text of their own.
const char16_t* ArrayFlagGiven(const VxtArguments& arguments);

// The path a build opens from any folder: path itself when absolute (a "/" or "\" first, or a
// drive letter's), else currentFolder (ending in a separator) followed by path.
Text AbsolutePath(const Text& currentFolder, const Text& path);

// One input's conversion: the options with the values per line that keep within the line limit,
// and the text around them with the input's declaration name.
struct InputPlan {
  ConversionOptions options;
  TextAround around;
};

// The values per line within the plan's line limit for an input whose declaration is named
// name (the limit counts what the header leaves on the first line); at most the options' values
// per line. Nullopt when not even one value fits.
std::optional<int32_t> ValuesPerLineFor(const RunPlan& plan, const Text& name);

// The input's plan, or a Failure with the usage error: a name the style's target cannot use (given
// or derived from the input's path), a name longer than decoding reads back
// (kLongestReadName), a line limit too short for one value, a negative offset on standard
// input. A text to decode without --name is planned with the name that leaves the most room,
// as the decoder plans its lines with the name it reads. A style whose line numbers can number
// only so many bytes sets around.mostBytes; one that cannot declare an empty array sets
// around.emptyRefusal. A form that includes the input file refuses standard input, a path its
// target cannot write and, where it takes whole files only, a slice; the path it writes is the
// input's made absolute from currentFolder.
[[nodiscard]] Result<InputPlan> PlanInput(const RunPlan& plan, const VxtArguments& arguments,
                                          const Text& input, const Text& currentFolder);

// A Failure when input, a regular file, holds a slice that the style cannot declare (see
// CheckSliceSize; a one-line usage error); done when it can or its size is unknown (the
// conversion then stops before it writes anything). Only looks at the file's size.
[[nodiscard]] Status CheckInputSize(const RunPlan& plan, const InputPlan& input_plan,
                                    FileSystem& files, const Text& input);

}  // namespace vx
