// The console seam: a console program's arguments and its standard streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/text.h"
#include "platform/file_error.h"
#include "platform/file_identity.h"

namespace vx {

class Console {
 public:
  virtual ~Console() = default;

  // The arguments after the program's name, each as one text.
  virtual std::vector<Text> Arguments() = 0;
  // True when the arguments are bytes (POSIX), whose undecodable ones the texts carry as
  // U+DC80..U+DCFF (TextFromUtf8Escaped); the text written from such arguments gives those
  // bytes back. False when they are UTF-16 from the start (Windows).
  virtual bool ArgumentsCarryBytes() const { return false; }
  // Reads up to buffer.size() bytes of standard input, which may be a pipe: the count, 0 at its
  // end, or nullopt when the read failed.
  virtual std::optional<size_t> ReadInput(std::span<uint8_t> buffer) = 0;
  // Writes all bytes to standard output unchanged (no line-end translation); false when not all
  // of them were written (a closed pipe, a full disk).
  virtual bool WriteOutput(std::string_view bytes) = 0;
  // Writes text to standard output as UTF-8; false as for WriteOutput.
  bool WriteOutputText(TextView text);
  // Writes one line of text to standard error as UTF-8, ended by the platform's line end.
  // A failure is not reported.
  virtual void WriteErrorLine(TextView line) = 0;
  // Why the last ReadInput or WriteOutput that failed did so; kind None while none has.
  virtual FileError LastError() const = 0;
  // The identity of the regular file that standard output was sent to; nullopt for a terminal,
  // a pipe, a device or a closed output.
  virtual std::optional<FileIdentity> OutputIdentity() = 0;
  // The identity of the regular file that standard input reads, as OutputIdentity; the default
  // knows none.
  virtual std::optional<FileIdentity> InputIdentity() { return std::nullopt; }
};

// The process's own console, for a program started with argc and argv (which the platform may
// ignore in favour of its own UTF-16 command line). Standard output is set up for bytes, and a
// closed output pipe makes writes fail instead of ending the process. A standard stream that
// the process was started without (closed) stays closed: reading or writing it fails, and no
// file opened later takes its place. Call it before any file is opened.
std::unique_ptr<Console> OpenProcessConsole(int argc, char** argv);

}  // namespace vx
