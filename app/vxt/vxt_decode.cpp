#include "app/vxt/vxt_decode.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/vxt/vxt_arguments.h"
#include "app/vxt/vxt_messages.h"
#include "core/utf8.h"
#include "run/convert_file.h"

namespace vx {
namespace {

constexpr char16_t kStandardInputName[] = u"standard input";
constexpr TextView kIncludeEnding = u".inc";

// The characters of a line shown when a check finds a difference.
constexpr size_t kShownLineBytes = 200;

Text NameOfInput(const Text& input) {
  return input == kStandardStream ? Text(kStandardInputName) : input;
}

// Hands out a file's or standard input's bytes in blocks; remembers a failed read.
class ReadSource final : public ByteSource {
 public:
  ReadSource(VxtSystem& system, File* file)
      : system_(system), file_(file), buffer_(kVxtBlockSize) {}

  std::span<const uint8_t> NextBlock() override {
    if (ended_) return {};
    const std::optional<size_t> count =
        file_ != nullptr ? file_->Read(buffer_) : system_.console.ReadInput(buffer_);
    if (!count || *count == 0) {
      ended_ = true;
      failed_ = !count;
      return {};
    }
    return {buffer_.data(), *count};
  }

  bool failed() const { return failed_; }

 private:
  VxtSystem& system_;
  File* file_;
  std::vector<uint8_t> buffer_;
  bool ended_ = false;
  bool failed_ = false;
};

class Decoding {
 public:
  Decoding(VxtSystem& system, const Text& input, const Text& output, const DecodeLayout& layout,
           const ReplaceOptions& replace)
      : system_(system), input_(input), output_(output), layout_(layout), replace_(replace) {}

  bool Run() {
    if (input_ != kStandardStream) {
      inputFile_ = system_.files.Open(input_, kReadShared);
      if (!inputFile_) return CannotRead(system_.files.LastError());
    }
    if (output_ == kStandardStream) return InPlace(nullptr);
    switch (system_.files.KindOf(output_)) {
      case PathKind::Folder:
        return CannotWrite(FileErrorOf(FileErrorKind::IsFolder));
      case PathKind::Other: {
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

 private:
  // One pass over the text into write, which writes to out (null: standard output); false
  // after reporting what went wrong.
  bool Pass(const ByteConsumer& write, File* out) {
    ReadSource source(system_, inputFile_.get());
    const DecodeResult result = DecodeIncludeText(source, layout_, write);
    if (source.failed()) return CannotRead(InputError());
    switch (result.outcome) {
      case DecodeResult::Outcome::Decoded:
        return true;
      case DecodeResult::Outcome::Mismatch:
        system_.console.WriteErrorLine(
            ConsoleMessage(ShownName(NameOfInput(input_)) + u":" + result.mismatch.Message()));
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
      if (!Pass([](std::span<const uint8_t>) { return true; }, nullptr)) return false;
      if (!inputFile_->Rewind()) return CannotRead(inputFile_->LastError());
    }
    return Pass(
        [&](std::span<const uint8_t> bytes) {
          if (out != nullptr) return out->Write(bytes);
          return system_.console.WriteOutput(
              std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        },
        out);
  }

  // The bytes go to a temporary file that takes the output's place only when all is well.
  bool Replacing() {
    bool reported = false;
    const ContentWriter write = [&](File& file) {
      const bool passed =
          Pass([&](std::span<const uint8_t> bytes) { return file.Write(bytes); }, &file);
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
  bool CannotWrite(const FileError& error) { return ReportCannotWrite(system_, output_, error); }

  VxtSystem& system_;
  const Text& input_;
  const Text& output_;
  const DecodeLayout& layout_;
  const ReplaceOptions& replace_;
  FileHandle inputFile_;
};

// Compares what a conversion writes to standard output with an include file, and keeps the
// line where they first differ. Everything else goes to the real console.
class ComparingConsole final : public Console {
 public:
  ComparingConsole(Console& console, File& include) : console_(console), include_(include) {}

  std::vector<Text> Arguments() override { return console_.Arguments(); }
  bool ArgumentsCarryBytes() const override { return console_.ArgumentsCarryBytes(); }
  std::optional<size_t> ReadInput(std::span<uint8_t> buffer) override {
    return console_.ReadInput(buffer);
  }
  // Once the conversion's line that differs is whole, nothing more is taken: the conversion
  // then stops, and its complaint about standard output is dropped.
  void WriteErrorLine(TextView line) override {
    if (!differs_) console_.WriteErrorLine(line);
  }
  FileError LastError() const override { return console_.LastError(); }
  // The text goes to no file: it is compared.
  std::optional<FileIdentity> OutputIdentity() override { return std::nullopt; }

  bool WriteOutput(std::string_view bytes) override {
    for (const char c : bytes) {
      if (differs_) {
        if (c == '\n' || expectedLine_.size() >= kShownLineBytes) return false;
        expectedLine_.push_back(c);
        continue;
      }
      const int found = NextIncludeByte();
      if (found != static_cast<uint8_t>(c)) {
        Differ(found);
        if (c == '\n') return false;
        expectedLine_.push_back(c);
        continue;
      }
      Keep(c);
    }
    return true;
  }

  // After the conversion: the include file must end where the text ended.
  void Finish() {
    if (differs_) return;
    const int found = NextIncludeByte();
    if (found < 0) return;
    Differ(found);
    expectedEnded_ = true;
  }

  bool differs() const { return differs_; }
  bool readFailed() const { return readFailed_; }
  uint64_t line() const { return line_; }
  const std::string& expectedLine() const { return expectedLine_; }
  const std::string& foundLine() const { return foundLine_; }
  bool expectedEnded() const { return expectedEnded_; }
  bool foundEnded() const { return foundEnded_; }

 private:
  // The next byte of the include file, or -1 at its end (or when it cannot be read).
  int NextIncludeByte() {
    if (next_ == filled_) {
      if (ended_) return -1;
      const std::optional<size_t> count = include_.Read(buffer_);
      if (!count || *count == 0) {
        ended_ = true;
        readFailed_ = !count;
        return -1;
      }
      next_ = 0;
      filled_ = *count;
    }
    return buffer_[next_++];
  }

  void Keep(char c) {
    if (c == '\n') {
      ++line_;
      currentLine_.clear();
    } else if (currentLine_.size() < kShownLineBytes) {
      currentLine_.push_back(c);
    }
  }

  // The lines from where they differ: the file's rest of the line is read now, the
  // conversion's comes with the next bytes.
  void Differ(int found) {
    differs_ = true;
    expectedLine_ = currentLine_;
    foundLine_ = currentLine_;
    foundEnded_ = found < 0;
    for (int c = found; c >= 0 && c != '\n' && foundLine_.size() < kShownLineBytes;
         c = NextIncludeByte()) {
      foundLine_.push_back(static_cast<char>(c));
    }
  }

  Console& console_;
  File& include_;
  std::vector<uint8_t> buffer_ = std::vector<uint8_t>(kVxtBlockSize);
  size_t next_ = 0;
  size_t filled_ = 0;
  bool ended_ = false;
  bool readFailed_ = false;
  bool differs_ = false;
  uint64_t line_ = 1;
  std::string currentLine_;   // the bytes of the current line so far, shortened
  std::string expectedLine_;  // the differing line as the conversion writes it
  std::string foundLine_;     // and as the file has it
  bool expectedEnded_ = false;
  bool foundEnded_ = false;
};

// A line for the report, its line end left out.
Text Shown(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return WithEscapesShown(TextFromUtf8Escaped(line));
}

}  // namespace

std::optional<Text> DecodedOutputPath(const Text& path) {
  if (path == kStandardStream || path.size() <= kIncludeEnding.size() ||
      !TextView(path).ends_with(kIncludeEnding)) {
    return std::nullopt;
  }
  const Text stem = path.substr(0, path.size() - kIncludeEnding.size());
  if (stem.back() == u'/' || stem.back() == u'\\') return std::nullopt;
  return stem;
}

bool DecodeOne(VxtSystem& system, const Text& input, const Text& output,
               const DecodeLayout& layout, const ReplaceOptions& replace) {
  return Decoding(system, input, output, layout, replace).Run();
}

CheckOutcome CheckOne(VxtSystem& system, const Text& input, const Text& include,
                      const std::function<bool(VxtSystem&)>& convert) {
  FileHandle file = system.files.Open(include, kReadShared);
  if (!file) {
    system.console.WriteErrorLine(FailureLine(u"cannot read", include, system.files.LastError()));
    return CheckOutcome::Failed;
  }
  ComparingConsole comparing(system.console, *file);
  VxtSystem checking{system.files, system.environment, comparing};
  const bool converted = convert(checking);
  if (!converted && !comparing.differs()) return CheckOutcome::Failed;
  comparing.Finish();
  if (comparing.readFailed()) {
    system.console.WriteErrorLine(FailureLine(u"cannot read", include, file->LastError()));
    return CheckOutcome::Failed;
  }
  if (!comparing.differs()) return CheckOutcome::Same;
  system.console.WriteErrorLine(
      ConsoleMessage(include + u":" + DecimalText(static_cast<int64_t>(comparing.line())) +
                     u": differs from the conversion of " + NameOfInput(input)));
  const TextView ends = u" (the text ends here)";
  system.console.WriteErrorLine(u"  conversion: " + Shown(comparing.expectedLine()) +
                                Text(comparing.expectedEnded() ? ends : TextView()));
  system.console.WriteErrorLine(u"  file:       " + Shown(comparing.foundLine()) +
                                Text(comparing.foundEnded() ? ends : TextView()));
  return CheckOutcome::Differs;
}

}  // namespace vx
