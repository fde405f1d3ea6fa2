#include "app/vxt/vxt_convert.h"

#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "app/vxt/vxt_arguments.h"
#include "app/vxt/vxt_messages.h"
#include "core/include_text.h"

namespace vx {
namespace {

constexpr char16_t kStandardInputName[] = u"standard input";
constexpr char16_t kStandardOutputName[] = u"standard output";

using ReadFunction = std::function<std::optional<size_t>(std::span<uint8_t>)>;
using WriteFunction = std::function<bool(std::string_view)>;

// Hands out the input in blocks until it ends, a read fails, or the output has failed (there is
// no point in reading on then).
class BlockReader final : public ByteSource {
 public:
  BlockReader(ReadFunction read, const bool& outputFailed)
      : read_(std::move(read)), outputFailed_(outputFailed), buffer_(kVxtBlockSize) {}

  std::span<const uint8_t> NextBlock() override {
    if (ended_ || outputFailed_) return {};
    const std::optional<size_t> count = read_(buffer_);
    if (!count || *count == 0) {
      ended_ = true;
      failed_ = !count;
      return {};
    }
    return std::span<const uint8_t>(buffer_.data(), *count);
  }

  bool failed() const { return failed_; }

 private:
  ReadFunction read_;
  const bool& outputFailed_;
  std::vector<uint8_t> buffer_;
  bool ended_ = false;
  bool failed_ = false;
};

struct StreamResult {
  bool readFailed = false;
  bool writeFailed = false;
  bool ok() const { return !readFailed && !writeFailed; }
};

// carried: how the options' texts give back the bytes of arguments that were not UTF-8.
StreamResult Stream(ReadFunction read, const WriteFunction& write, const ConversionOptions& options,
                    CarriedBytes carried) {
  StreamResult result;
  BlockReader reader(std::move(read), result.writeFailed);
  Utf8ChunkSink sink(
      [&](std::string_view chunk) {
        if (write(chunk)) return true;
        result.writeFailed = true;
        return false;
      },
      kVxtChunkSize, carried);
  BuildIncludeText(reader, options, sink);
  if (!sink.Finish()) result.writeFailed = true;
  result.readFailed = reader.failed();
  return result;
}

WriteFunction WriterOf(File& file) {
  return [&file](std::string_view chunk) {
    const auto* data = reinterpret_cast<const uint8_t*>(chunk.data());
    return file.Write(std::span<const uint8_t>(data, chunk.size()));
  };
}

class Conversion {
 public:
  Conversion(VxtSystem& system, const Text& input, const Text& output,
             const ConversionOptions& options, bool flushOutput)
      : system_(system),
        input_(input),
        output_(output),
        options_(options),
        flushOutput_(flushOutput) {}

  ConvertResult Run() {
    if (!OpenInput()) return CannotRead(system_.files.LastError());
    if (output_ == kStandardStream) return ToStandardOutput();
    switch (system_.files.KindOf(output_)) {
      case PathKind::Folder:
        return CannotWrite(FileErrorOf(FileErrorKind::IsFolder));
      case PathKind::Other:
        return InPlace();
      case PathKind::Missing:
      case PathKind::RegularFile:
        break;
    }
    return Replacing();
  }

 private:
  bool OpenInput() {
    if (input_ == kStandardStream) return true;
    inputFile_ = system_.files.Open(input_, kReadShared);
    return inputFile_ != nullptr;
  }

  ReadFunction Reader() {
    if (!inputFile_) {
      return [this](std::span<uint8_t> buffer) { return system_.console.ReadInput(buffer); };
    }
    File& file = *inputFile_;
    return [&file](std::span<uint8_t> buffer) { return file.Read(buffer); };
  }

  FileError InputError() const {
    return inputFile_ ? inputFile_->LastError() : system_.console.LastError();
  }

  // Texts from a command line of bytes give those bytes back in the output.
  CarriedBytes Carried() const {
    return system_.console.ArgumentsCarryBytes() ? CarriedBytes::Restored : CarriedBytes::Replaced;
  }

  void CloseInput() {
    if (inputFile_) inputFile_->Close();
    inputFile_.reset();
  }

  // The identity of the input file; nullopt for standard input or anything but a regular file.
  std::optional<FileIdentity> InputIdentity() {
    if (input_ == kStandardStream) return std::nullopt;
    return system_.files.IdentityOf(input_);
  }

  // True when output, written in place, would be the input file itself: the text would grow
  // into the bytes still to be read, without end.
  bool WritesIntoInput(const std::optional<FileIdentity>& output) {
    return output.has_value() && InputIdentity() == output;
  }

  ConvertResult ToStandardOutput() {
    Console& console = system_.console;
    if (WritesIntoInput(console.OutputIdentity())) return InputIsOutput();
    const StreamResult result = Stream(
        Reader(), [&console](std::string_view chunk) { return console.WriteOutput(chunk); },
        options_, Carried());
    const FileError readError = InputError();
    CloseInput();
    if (result.readFailed) return CannotRead(readError);
    if (result.writeFailed) return CannotWrite(console.LastError());
    return ConvertResult::Converted;
  }

  ConvertResult InPlace() {
    if (WritesIntoInput(system_.files.IdentityOf(output_))) return InputIsOutput();
    FileHandle out = system_.files.Open(output_, kWriteInPlace);
    if (!out) return CannotWrite(system_.files.LastError());
    const StreamResult result = Stream(Reader(), WriterOf(*out), options_, Carried());
    const FileError readError = InputError();
    CloseInput();
    const bool flushed = !result.ok() || !flushOutput_ || out->Flush();
    const bool closed = out->Close();
    if (result.readFailed) return CannotRead(readError);
    if (result.writeFailed || !flushed || !closed) return CannotWrite(out->LastError());
    return ConvertResult::Converted;
  }

  // The text goes to a temporary file that takes the output's place only when it is complete.
  ConvertResult Replacing() {
    StreamResult streamed;
    FileError readError;
    const ContentWriter write = [&](File& file) {
      streamed = Stream(Reader(), WriterOf(file), options_, Carried());
      readError = InputError();
      // The input is closed before the output is replaced: an input named like its output is
      // read whole by then.
      CloseInput();
      return streamed.ok();
    };
    ReplaceOptions how;
    how.flush = flushOutput_;
    // Written in place, an input that is its own output would be cut before it was read.
    how.inPlaceWithoutTemporary = !WritesIntoInput(system_.files.IdentityOf(output_));
    const ReplaceResult result = ReplaceFileContent(system_.files, output_, write, how);
    CloseInput();
    if (streamed.readFailed) return CannotRead(readError);
    if (!result.ok) return CannotWrite(result.error);
    return ConvertResult::Converted;
  }

  ConvertResult CannotRead(const FileError& error) {
    const Text name = input_ == kStandardStream ? Text(kStandardInputName) : input_;
    system_.console.WriteErrorLine(FailureLine(u"cannot read", name, error));
    return ConvertResult::Failed;
  }

  ConvertResult CannotWrite(const FileError& error) {
    // A reader that went away wants no more, like a "head" after its lines: no message.
    if (error.kind == FileErrorKind::BrokenPipe) return ConvertResult::OutputClosed;
    const Text name = output_ == kStandardStream ? Text(kStandardOutputName) : output_;
    system_.console.WriteErrorLine(FailureLine(u"cannot write", name, error));
    return ConvertResult::Failed;
  }

  ConvertResult InputIsOutput() {
    system_.console.WriteErrorLine(u"vxt: " + ShownName(input_) + u": input file is output file");
    return ConvertResult::Failed;
  }

  VxtSystem& system_;
  const Text& input_;
  const Text& output_;
  const ConversionOptions& options_;
  bool flushOutput_;
  FileHandle inputFile_;
};

}  // namespace

ConvertResult ConvertOne(VxtSystem& system, const Text& input, const Text& output,
                         const ConversionOptions& options, bool flushOutput) {
  return Conversion(system, input, output, options, flushOutput).Run();
}

}  // namespace vx
