#include "cli/vxt_decode.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/vxt_arguments.h"
#include "cli/vxt_messages.h"
#include "conversion/convert_file.h"
#include "conversion/input_reader.h"
#include "conversion/output_name.h"
#include "core/utf8.h"

namespace vx {
namespace {

class Decoding {
 public:
  Decoding(VxtSystem& system, const Text& input, const Text& output, const DecodeLayout& layout,
           const ReplaceOptions& replace)
      : system_(system), input_(input), output_(output), layout_(layout), replace_(replace) {}

  ConvertResult Result() {
    if (Run()) return ConvertResult::Converted;
    return outputClosed_ ? ConvertResult::OutputClosed : ConvertResult::Failed;
  }

 private:
  bool Run() {
    if (input_ != kStandardStream) {
      inputFile_ = system_.files.Open(input_, kReadShared);
      if (!inputFile_) return CannotRead(system_.files.LastError());
    }
    // Written in place into the file it reads, the output would grow without end.
    if (output_ == kStandardStream) {
      if (WritesIntoInputFile(system_, input_, system_.console.OutputIdentity())) {
        return ReportInputIsOutput(system_, input_);
      }
      return InPlace(nullptr);
    }
    switch (system_.files.KindOf(output_)) {
      case PathKind::Folder:
        return CannotWrite(FileErrorOf(FileErrorKind::IsFolder));
      case PathKind::Other: {
        if (WritesIntoInputFile(system_, input_, system_.files.IdentityOf(output_))) {
          return ReportInputIsOutput(system_, input_);
        }
        FileHandle out = system_.files.Open(output_, kTruncateShared);
        if (!out) return CannotWrite(system_.files.LastError());
        const bool ok = InPlace(out.get());
        return out->Close() ? ok : ok && CannotWrite(out->LastError());
      }
      case PathKind::Missing:
      case PathKind::RegularFile:
        break;
    }
    return Replacing();
  }

  // One pass over the text into write, which writes to out (null: standard output), or with no
  // write only checking it; false after reporting what went wrong.
  bool Pass(const ByteConsumer* write, File* out) {
    InputReader source(inputFile_.get(), system_.console, kVxtBlockSize);
    const DecodeResult result = write != nullptr ? DecodeIncludeText(source, layout_, *write)
                                                 : CheckIncludeText(source, layout_);
    if (source.failed()) return CannotRead(InputError());
    switch (result.outcome) {
      case DecodeResult::Outcome::Decoded:
        return true;
      case DecodeResult::Outcome::Mismatch:
        system_.console.WriteErrorLine(
            ConsoleMessage(ShownName(InputName(input_)) + u":" + result.mismatch.Message()));
        return false;
      case DecodeResult::Outcome::OutputFailed:
        break;
    }
    return CannotWrite(out != nullptr ? out->LastError() : system_.console.LastError());
  }

  // Standard output (out null) or a device: a regular file's text is checked before anything is
  // written.
  bool InPlace(File* out) {
    if (inputFile_ && system_.files.KindOf(input_) == PathKind::RegularFile) {
      if (!Pass(nullptr, nullptr)) return false;
      if (!inputFile_->Rewind()) return CannotRead(inputFile_->LastError());
    }
    const ByteConsumer write = [&](std::span<const uint8_t> bytes) {
      if (out != nullptr) return out->Write(bytes);
      return system_.console.WriteOutput(
          std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    };
    return Pass(&write, out);
  }

  // The bytes go to a temporary file that takes the output's place only when all is well.
  bool Replacing() {
    bool reported = false;
    const ContentWriter write = [&](File& file) {
      const ByteConsumer toFile = [&](std::span<const uint8_t> bytes) { return file.Write(bytes); };
      const bool passed = Pass(&toFile, &file);
      reported = !passed;
      // The input is closed before the output is replaced: an input named like its output is
      // read whole by then.
      if (inputFile_) inputFile_->Close();
      inputFile_.reset();
      return passed;
    };
    const ReplaceResult result = ReplaceFileContent(system_.files, output_, write, replace_);
    if (result.ok) return true;
    return reported ? false : CannotWrite(result.error);
  }

  FileError InputError() const {
    return inputFile_ ? inputFile_->LastError() : system_.console.LastError();
  }
  bool CannotRead(const FileError& error) { return ReportCannotRead(system_, input_, error); }
  bool CannotWrite(const FileError& error) {
    outputClosed_ = error.kind == FileErrorKind::BrokenPipe;
    return ReportCannotWrite(system_, output_, error);
  }

  VxtSystem& system_;
  const Text& input_;
  const Text& output_;
  const DecodeLayout& layout_;
  const ReplaceOptions& replace_;
  FileHandle inputFile_;
  bool outputClosed_ = false;  // the reader of the output went away
};

}  // namespace

std::optional<Text> DecodedOutputPath(const Text& path) {
  if (path == kStandardStream || path.size() <= kIncludeExtension.size() ||
      !TextView(path).ends_with(kIncludeExtension)) {
    return std::nullopt;
  }
  const Text stem = path.substr(0, path.size() - kIncludeExtension.size());
  if (PathPart(stem).size() == stem.size()) return std::nullopt;  // a folder
  return stem;
}

ConvertResult DecodeOne(VxtSystem& system, const Text& input, const Text& output,
                        const DecodeLayout& layout, const ReplaceOptions& replace) {
  return Decoding(system, input, output, layout, replace).Result();
}

}  // namespace vx
