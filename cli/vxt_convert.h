// One conversion of vxt: an input file or standard input streamed into an output file or
// standard output, in constant memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/byte_form.h"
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

enum class ConvertResult {
  Converted,
  Failed,        // reported on standard error
  OutputClosed,  // the reader of the output went away; nothing was reported
};

// What goes around the values of one conversion, and which bytes of the input are converted.
struct TextAround {
  Text header;  // templates (see ExpandTemplate); an empty one writes nothing
  Text footer;  // starts on a line of its own
  Text name;    // what ${name} stands for
  SliceRequest slice;
  // A slice of more bytes is refused before anything is written (the style's line numbers
  // cannot number more); none: any size.
  std::optional<uint64_t> mostBytes{};
  // Not empty: an empty slice is refused, for this reason, before anything is written.
  Text emptyRefusal{};
  // How the bytes are carried; any form but the array writes the built-in style formStyle's
  // text of its own (header and footer unused), and one that includes the input file names
  // includedPath, reading none of the bytes.
  ByteForm form = ByteForm::Array;
  Text formStyle{};
  Text includedPath{};
  ObjectFormat objectFormat = ObjectFormat::Elf;  // of gas's incbin text
  bool writesValues = true;                       // false: header and footer only, no byte is read
  bool endsWithLineEnd = false;  // the text's last line is ended, the footer's included
  bool zeroTerminated = false;   // one more value, 0, after the slice's, which ${size} leaves out
};

// How a file output is written.
struct OutputPolicy {
  bool flush = false;      // put on the disk before it takes the old file's place
  bool ifChanged = false;  // an output that already holds the text stays untouched
};

// Converts input ("-": standard input) into output ("-": standard output) under options.
//
// A file output is replaced only when its new content is complete: the text goes to a
// temporary file beside it, which then takes its place in one step, so an input that is its own
// output is read whole first. The text is put on the disk first only with policy.flush; with
// policy.ifChanged, an output file that already holds exactly the text is left untouched (its
// bytes and modification time), the temporary file removed. Where no
// temporary file can be made beside it (a folder that may not be written), the output is
// written in place, unless it is the input itself. A device, a pipe or an open stream
// (/dev/stdout) is written in place; an output written in place that is the input file itself
// is refused ("input file is output file"), as is standard output sent to the input file.
//
// Around the values go the header and the footer; only the slice of the input is converted. A
// header that needs the slice's size reads an input without a size (standard input, a pipe, a
// device: see File::Size) whole into memory first; a file that then delivers fewer bytes than
// its size promised is a failed read. A negative offset into an input without a size is a failed
// read. A file moves to the slice's start; what cannot seek skips to it by reading.
//
// On failure the reason has been reported on standard error ("cannot read: " and the input,
// "cannot write: " and the output, then the reason), an existing output file is as it was and
// no temporary file is left. A read that fails part-way is a failure too, never a shortened
// text. An output whose reader went away ends the conversion quietly.
ConvertResult ConvertOne(VxtSystem& system, const Text& input, const Text& output,
                         const ConversionOptions& options, const TextAround& around = {},
                         const OutputPolicy& policy = {});

// True when output (the identity of a stream or device written in place, nullopt for none) is
// the file that input ("-": standard input) reads: the text would grow into the bytes still to
// be read, without end.
bool WritesIntoInputFile(VxtSystem& system, const Text& input,
                         const std::optional<FileIdentity>& output);

// Reports "vxt: INPUT: input file is output file" (standard input named so); returns false.
bool ReportInputIsOutput(VxtSystem& system, const Text& input);

// Report on standard error that input ("-": standard input) cannot be read, or that output
// ("-": standard output) cannot be written, and why ("vxt: cannot read: a.bin: No such file or
// directory"); a reader of the output that went away is not reported. Both return false.
bool ReportCannotRead(VxtSystem& system, const Text& input, const FileError& error);
bool ReportCannotWrite(VxtSystem& system, const Text& output, const FileError& error);

}  // namespace vx
