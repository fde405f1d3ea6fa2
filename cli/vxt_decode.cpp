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
#include "core/utf8.h"

namespace vx {
namespace {

constexpr char16_t kStandardInputName[] = u"standard input";
constexpr TextView kIncludeEnding = u".inc";

// The bytes of a line shown when a check finds a difference: up to 200 before the place where
// the lines differ (at least 100 of them when the line is longer), 100 from there.
constexpr size_t kShownBefore = 100;
constexpr size_t kShownAfter = 100;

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
  std::optional<FileIdentity> InputIdentity() override { return console_.InputIdentity(); }

  bool WriteOutput(std::string_view bytes) override {
    for (const char c : bytes) {
      if (differs_) {
        if (c == '\n') expectedLineEnd_ = true;
        if (c == '\n' || expectedLine_.size() >= differsAt_ + kShownAfter) return false;
        expectedLine_.push_back(c);
        continue;
      }
      const int found = NextIncludeByte();
      if (found != static_cast<uint8_t>(c)) {
        Differ(found);
        if (c == '\n') {
          expectedLineEnd_ = true;
          return false;
        }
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

  // Where and how the lines differ.
  struct Difference {
    uint64_t line = 1;
    uint64_t column = 1;           // of the first character that differs
    bool cut = false;              // the lines' shown text begins after their start
    size_t at = 0;                 // where they differ in expected and found
    std::string expected;          // the line as the conversion writes it, shortened
    std::string found;             // and as the file has it
    bool expectedEnded = false;    // the conversion's text ends there
    bool foundEnded = false;       // the file ends there
    bool expectedLineEnd = false;  // an LF ends the expected line
    bool foundLineEnd = false;     // and the found one
  };

  bool differs() const { return differs_; }
  bool readFailed() const { return readFailed_; }
  Difference difference() const {
    return {line_,      lineChars_ + 1, lineCut_,    differsAt_,       expectedLine_,
            foundLine_, expectedEnded_, foundEnded_, expectedLineEnd_, foundLineEnd_};
  }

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

  // A byte that both have. Of a long line only the last part is kept, cut where a character
  // begins.
  void Keep(char c) {
    if (c == '\n') {
      ++line_;
      currentLine_.clear();
      lineChars_ = 0;
      lineCut_ = false;
      return;
    }
    if (currentLine_.size() == kShownBefore * 2) {
      size_t cut = kShownBefore;
      while (cut < currentLine_.size() &&
             (static_cast<uint8_t>(currentLine_[cut]) & 0xC0) == 0x80) {
        ++cut;
      }
      currentLine_.erase(0, cut);
      lineCut_ = true;
    }
    currentLine_.push_back(c);
    lineChars_ += (static_cast<uint8_t>(c) & 0xC0) != 0x80;
  }

  // The lines from where they differ: the file's rest of the line is read now, the
  // conversion's comes with the next bytes.
  void Differ(int found) {
    differs_ = true;
    differsAt_ = currentLine_.size();
    expectedLine_ = currentLine_;
    foundLine_ = currentLine_;
    foundEnded_ = found < 0;
    int c = found;
    for (; c >= 0 && c != '\n' && foundLine_.size() < differsAt_ + kShownAfter;
         c = NextIncludeByte()) {
      foundLine_.push_back(static_cast<char>(c));
    }
    foundLineEnd_ = c == '\n';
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
  std::string currentLine_;  // the bytes of the current line so far (its last part)
  uint64_t lineChars_ = 0;   // the characters of the current line so far
  bool lineCut_ = false;     // currentLine_ lost its start
  size_t differsAt_ = 0;
  std::string expectedLine_;
  std::string foundLine_;
  bool expectedEnded_ = false;
  bool foundEnded_ = false;
  bool expectedLineEnd_ = false;
  bool foundLineEnd_ = false;
};

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// A line for the report, its line end left out, "..." where its start was left out.
Text Shown(std::string line, bool cut) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return Text(cut ? u"..." : u"") +
         WithControlsEscaped(WithEscapesShown(TextFromUtf8Escaped(line)));
}

// True when text begins with a character that takes no room: a soft hyphen, a zero-width
// space or joiner, a direction mark or a byte order mark.
bool StartsInvisibly(std::string_view text) {
  const Text first = TextFromUtf8(text.substr(0, 3));
  if (first.empty()) return false;
  const char16_t c = first.front();
  return c == 0x00AD || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x2064) || c == 0xFEFF;
}

// What the two shown lines would hide: line ends that differ, a byte order mark, or else,
// where the lines look the same, the column of the character that does not show. Empty when
// the shown lines tell the difference.
Text HiddenDifference(const ComparingConsole::Difference& d, const Text& expected,
                      const Text& found) {
  const std::string_view expectedRest = std::string_view(d.expected).substr(d.at);
  const std::string_view foundRest = std::string_view(d.found).substr(d.at);
  if (d.expectedLineEnd && d.foundLineEnd) {
    if (expectedRest == "\r" && foundRest.empty())
      return u"line ends differ: CR LF expected, LF found";
    if (expectedRest.empty() && foundRest == "\r")
      return u"line ends differ: LF expected, CR LF found";
  }
  if (d.line == 1 && d.at == 0 && foundRest.starts_with(kByteOrderMark) &&
      !expectedRest.starts_with(kByteOrderMark)) {
    return u"the file begins with a byte order mark";
  }
  if (expected != found && !StartsInvisibly(expectedRest) && !StartsInvisibly(foundRest)) return {};
  return u"the lines differ at column " + DecimalText(static_cast<int64_t>(d.column)) +
         u", in a character that does not show";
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

ConvertResult DecodeOne(VxtSystem& system, const Text& input, const Text& output,
                        const DecodeLayout& layout, const ReplaceOptions& replace) {
  return Decoding(system, input, output, layout, replace).Result();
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
  const ComparingConsole::Difference d = comparing.difference();
  system.console.WriteErrorLine(
      ConsoleMessage(ShownName(include) + u":" + DecimalText(static_cast<int64_t>(d.line)) +
                     u": differs from the conversion of " + ShownName(NameOfInput(input))));
  const TextView ends = u" (the text ends here)";
  const Text expected = Shown(d.expected, d.cut) + Text(d.expectedEnded ? ends : TextView());
  const Text found = Shown(d.found, d.cut) + Text(d.foundEnded ? ends : TextView());
  system.console.WriteErrorLine(u"  conversion: " + expected);
  system.console.WriteErrorLine(u"  file:       " + found);
  const Text hidden = HiddenDifference(d, expected, found);
  if (!hidden.empty()) system.console.WriteErrorLine(u"  " + hidden);
  return CheckOutcome::Differs;
}

}  // namespace vx
