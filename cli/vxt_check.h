// The check run of vxt (--check): an include file compared with what converting its input gives
// now, without writing anything.
#pragma once

#include <functional>

#include "cli/vxt_convert.h"
#include "core/text.h"

namespace vx {

// What comparing an include file with the conversion of its input found.
enum class CheckOutcome {
  Same,     // the file holds exactly the conversion's text
  Differs,  // reported: the first line that differs, with both versions
  Failed,   // reported: the input or the include file cannot be read
};

// Converts input as ConvertOne would (convert: that conversion with its output standing for
// standard output) and compares the text with the file include, byte for byte, without writing
// anything. A difference is reported as "INCLUDE:LINE: differs from the conversion of INPUT"
// followed by the line as the conversion writes it and as the file has it.
CheckOutcome CheckOne(VxtSystem& system, const Text& input, const Text& include,
                      const std::function<bool(VxtSystem&)>& convert);

}  // namespace vx
