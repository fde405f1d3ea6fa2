// The inverse runs of vxt: include text read back into its bytes (--decode), and an include
// file compared with what converting its input gives now (--check).
#pragma once

#include <functional>
#include <optional>

#include "cli/vxt_convert.h"
#include "core/include_decoder.h"
#include "core/text.h"

namespace vx {

// The file that decoding path writes by default: path without its ".inc" ending; nullopt when
// path has no such ending (or names standard input).
std::optional<Text> DecodedOutputPath(const Text& path);

// Decodes the include text in input ("-": standard input) under layout into output ("-":
// standard output), in constant memory. A file output is replaced only when the whole text
// matched (put in place as replace says). A text from a regular file that goes to standard
// output or a device is read twice, first to check it, so that nothing is written when it does
// not match; from standard input or a pipe it is streamed, and what came before a mismatch has
// been written. Converted on success; OutputClosed, without a message, when the reader of the
// output went away; otherwise Failed, the failure reported on standard error: "INPUT:LINE:COLUMN:
// expected ..., found ...", "cannot read: INPUT", "cannot write OUTPUT" or "INPUT: input file is
// output file" (a stream or device written in place that is the input). An existing output file
// is then as it was and no temporary file is left.
ConvertResult DecodeOne(VxtSystem& system, const Text& input, const Text& output,
                        const DecodeLayout& layout, const ReplaceOptions& replace = {});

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
