// The inverse run of vxt: include text read back into its bytes (--decode).
#pragma once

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

}  // namespace vx
