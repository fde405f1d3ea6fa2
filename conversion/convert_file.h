// One conversion run of one file: the input read, its include text shown, the ".inc" file
// written beside it when autosave is on, and every failure reported.
#pragma once

#include <cstdint>

#include "core/conversion_options.h"
#include "core/text.h"
#include "platform/environment.h"
#include "platform/file_system.h"

namespace vx {

// Where a run shows its result and its failures.
class ConversionView {
 public:
  virtual ~ConversionView() = default;
  // Replaces the whole text shown.
  virtual void ShowText(const Text& text) = 0;
  // Tells the user about a failure and returns when the user has seen it.
  virtual void ShowError(const Text& message) = 0;
};

// The modes an output file is opened with when it must be written in place (no temporary file
// can be made beside it): first created afresh, then, when that is refused (an existing hidden
// file), the existing file truncated. Either way its previous content is lost.
inline constexpr FileOpenMode kCreateOutput = kCreateShared;
inline constexpr FileOpenMode kTruncateOutput = kTruncateShared;

// The longest include text a run builds, in UTF-16 code units (2 GiB of memory).
inline constexpr uint64_t kMaxTextLength = uint64_t{1} << 30;

// The messages of a failed run. They are the desktop program's own texts, word for word: the
// spelling "parametr" and "cannot write" without the colon of "cannot read:" are kept on purpose,
// not slips to be mended.
Text ZeroBytesPerLineMessage();              // "Wrong parametr 'bytes per line':0"
Text CannotReadMessage(const Text& path);    // "cannot read:" CR LF path
Text CannotWriteMessage(const Text& path);   // "cannot write" CR LF base name ".inc"
Text TextTooLargeMessage(const Text& path);  // "text too large:" CR LF path

// Writes the UTF-8 form of text (no byte order mark) at the file's position, in pieces of
// bounded size that never split a surrogate pair. An empty text writes nothing. False when a
// write failed or fell short; the file then holds only part of the text.
bool WriteUtf8Text(File& file, TextView text);

// Converts the file at path under options, which the caller read from the controls when the
// run began. In order: a bytesPerLine of 0 is refused; the input is opened for reading (others
// may read it too) and read whole; its text is shown; the input is closed; with autosave the
// text replaces the content of OutputPath(path). Each failure is shown through view and ends the
// run: an input that cannot be opened or read to its end (nothing is shown or written), a text
// longer than maxTextLength (refused before it is built when the input's size is known; nothing
// is shown or written), an output that cannot be created or written (the new text stays shown;
// an existing output keeps its old bytes, as the text goes to a temporary file beside it that
// replaces it in one step once complete).
void ConvertFile(const Text& path, const ConversionOptions& options, FileSystem& files,
                 Environment& environment, ConversionView& view,
                 uint64_t maxTextLength = kMaxTextLength);

}  // namespace vx
