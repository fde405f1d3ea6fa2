#include "conversion/convert_file.h"

#include <new>
#include <string>

#include "conversion/input_reader.h"
#include "conversion/output_name.h"
#include "core/include_text.h"
#include "core/utf8.h"

namespace vx {
namespace {

constexpr char16_t kLineEnd[] = u"\r\n";
// UTF-16 code units encoded and written at a time: bounds the memory of the UTF-8 copy.
constexpr size_t kWritePiece = size_t{1} << 20;

void Reserve(Text& text, uint64_t length) {
  if (length > text.max_size()) return;
  try {
    text.reserve(static_cast<size_t>(length));
  } catch (const std::bad_alloc&) {
  }
}

// Hands out the input's blocks while the text they make stays within a length; a block that would
// go beyond it ends the input early and marks it too large.
class BoundedSource final : public ByteSource {
 public:
  BoundedSource(ByteSource& input, const ConversionOptions& options, uint64_t maxTextLength)
      : input_(input), options_(options), maxTextLength_(maxTextLength) {}

  std::span<const uint8_t> NextBlock() override {
    if (tooLarge_) return {};
    const std::span<const uint8_t> block = input_.NextBlock();
    const uint64_t total = bytes_ + block.size();
    if (IncludeTextLengthBound(total, options_) > maxTextLength_) {
      tooLarge_ = true;
      return {};
    }
    bytes_ = total;
    return block;
  }

  bool tooLarge() const { return tooLarge_; }

 private:
  ByteSource& input_;
  const ConversionOptions& options_;
  uint64_t maxTextLength_;
  uint64_t bytes_ = 0;
  bool tooLarge_ = false;
};

// The text replaces the output's content in one step, so that a failed write (a full disk)
// leaves the old file as it was rather than a text cut short. Only where no temporary file can
// be made beside it is the output written in place, with the modes kCreateOutput and then
// kTruncateOutput.
void WriteOutput(const Text& path, const Text& text, FileSystem& files, Environment& environment,
                 ConversionView& view) {
  const auto write = [&text](File& output) {
    try {
      return WriteUtf8Text(output, text);
    } catch (const std::bad_alloc&) {
      return false;
    }
  };
  const ReplaceOptions options{.flush = false, .inPlaceWithoutTemporary = true};
  if (!ReplaceFileContent(files, OutputPath(path, environment), write, options).ok) {
    view.ShowError(CannotWriteMessage(path));
  }
}

}  // namespace

Text ZeroBytesPerLineMessage() { return u"Wrong parametr 'bytes per line':" + DecimalText(0); }

Text CannotReadMessage(const Text& path) { return u"cannot read:" + (kLineEnd + path); }

Text CannotWriteMessage(const Text& path) {
  return u"cannot write" + (kLineEnd + OutputFileName(path));
}

Text TextTooLargeMessage(const Text& path) { return u"text too large:" + (kLineEnd + path); }

bool WriteUtf8Text(File& file, TextView text) {
  std::string bytes;
  while (!text.empty()) {
    size_t piece = text.size() < kWritePiece ? text.size() : kWritePiece;
    if (piece < text.size() && IsHighSurrogate(text[piece - 1])) ++piece;
    bytes.clear();
    AppendUtf8(text.substr(0, piece), bytes);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    if (!file.Write(std::span<const uint8_t>(data, bytes.size()))) return false;
    text.remove_prefix(piece);
  }
  return true;
}

void ConvertFile(const Text& path, const ConversionOptions& options, FileSystem& files,
                 Environment& environment, ConversionView& view, uint64_t maxTextLength) {
  if (options.bytesPerLine == 0) {
    view.ShowError(ZeroBytesPerLineMessage());
    return;
  }
  FileHandle input = files.Open(path, kReadShared);
  if (!input) {
    view.ShowError(CannotReadMessage(path));
    return;
  }
  const std::optional<uint64_t> size = input->Size();
  if (size.has_value() && IncludeTextLengthBound(*size, options) > maxTextLength) {
    view.ShowError(TextTooLargeMessage(path));
    return;
  }

  InputReader reader(*input);
  BoundedSource source(reader, options, maxTextLength);
  TextSink sink;
  bool built = true;
  try {
    // Room for the whole text at once spares the copies of a growing text; the bound is close to
    // the real length, and without the room the text still grows as it needs.
    if (size.has_value()) Reserve(sink.text(), IncludeTextLengthBound(*size, options));
    BuildIncludeText(source, options, sink);
  } catch (const std::bad_alloc&) {
    built = false;
  }
  // A read that fails part-way must not pass a shortened text off as the file's.
  if (reader.failed()) {
    view.ShowError(CannotReadMessage(path));
    return;
  }
  if (!built || source.tooLarge()) {
    view.ShowError(TextTooLargeMessage(path));
    return;
  }
  try {
    view.ShowText(sink.text());
  } catch (const std::bad_alloc&) {
    view.ShowError(TextTooLargeMessage(path));
    return;
  }

  // The input is closed before the output is created: an input named like its output is read
  // whole before it is replaced.
  input->Close();
  input.reset();
  if (options.autosave) WriteOutput(path, sink.text(), files, environment, view);
}

}  // namespace vx
