// The check that a run of several inputs writes each output once and never over an input, made
// before anything is written.
#pragma once

#include <optional>
#include <span>

#include "core/result.h"
#include "core/text.h"
#include "platform/file_system.h"

namespace vx {

// Checks the outputs that inputs would write (outputs[i] is the output of inputs[i]; "-" stands
// for the standard streams and is left out). Two names stand for one file when they are equal
// once repeated separators and "." folders are dropped, or when both name one existing file
// (links, folders given two ways). A Failure with the first of these, as a message for the
// user, or done when there is none:
//   two inputs would write one output:   "a.bin and a.dat would both write a.inc"
//   an output would replace another input: "a.bin would write a.inc, which is also an input"
//   an output would replace the settings file read (settings, when one is read):
//                                          "a.bin would write vxt.ini, which is the settings file"
//   the dependency file (depfile, when one is written) is an input, an output or the settings
//   file:                                  "the dependency file a.bin is also an input",
//                                          "the dependency file a.inc is also the output of a.bin",
//                                          "the dependency file vxt.ini is the settings file"
// An input that is its own output alone is fine: it is read whole before it is replaced.
[[nodiscard]] Status OutputCollision(FileSystem& files, std::span<const Text> inputs,
                                     std::span<const Text> outputs,
                                     const std::optional<Text>& depfile = std::nullopt,
                                     const std::optional<Text>& settings = std::nullopt);

// Whether a and b stand for one file, by the rules above.
bool NameOneFile(FileSystem& files, const Text& a, const Text& b);

}  // namespace vx
