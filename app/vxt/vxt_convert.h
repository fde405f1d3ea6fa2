// One conversion of vxt: an input file or standard input streamed into an output file or
// standard output, in constant memory.
#pragma once

#include <cstddef>

#include "core/conversion_options.h"
#include "core/slice_source.h"
#include "core/text.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "platform/file_system.h"

namespace vx {

// Everything a vxt run touches.
struct VxtSystem {
  FileSystem& files;
  Environment& environment;
  Console& console;
};

// The input read at a time and the UTF-8 handed to the output at a time. Blocks this small
// stay in the processor's cache between the read, the conversion and the write, which measured
// faster than blocks of a mebibyte.
inline constexpr size_t kVxtBlockSize = size_t{1} << 16;
inline constexpr size_t kVxtChunkSize = size_t{1} << 17;

// What goes around the values of one conversion, and which bytes of the input are converted.
struct TextAround {
  Text header;  // templates (see ExpandTemplate); an empty one writes nothing
  Text footer;  // starts on a line of its own
  Text name;    // what ${name} stands for
  SliceRequest slice;
};

// Converts input ("-": standard input) into output ("-": standard output) under options. A file
// output is replaced only when its new content is complete: the text goes to a temporary file
// beside it, which then takes its place, so an input that is its own output is read whole
// first. A device or pipe is written in place. True on success; otherwise the failure has been
// reported on standard error ("cannot read: " and the input, "cannot write " and the output),
// an existing output file is as it was and no temporary file is left. A read that fails part-way
// is a failure too, never a shortened text. Around the values go the header and the footer;
// only the slice of the input is converted. A header that needs the slice's size reads standard
// input whole into memory first; a file that then delivers fewer bytes than its size promised is
// a failed read. A negative offset into an input whose size cannot be had is a failed read.
bool ConvertOne(VxtSystem& system, const Text& input, const Text& output,
                const ConversionOptions& options, const TextAround& around = {});

// The line that reports message on standard error: "vxt: " and the message, its CR LF turned
// into a blank.
Text ConsoleMessage(const Text& message);

// Report on standard error that input ("-": standard input) cannot be read, or that output
// ("-": standard output) cannot be written; both return false.
bool ReportCannotRead(VxtSystem& system, const Text& input);
bool ReportCannotWrite(VxtSystem& system, const Text& output);

}  // namespace vx
