#include "cli/vxt_check.h"

#include <string>
#include <string_view>
#include <vector>

#include "cli/vxt_messages.h"
#include "core/utf8.h"

namespace vx {
namespace {

// The bytes of a line shown when a check finds a difference: up to 200 before the place where
// the lines differ (at least 100 of them when the line is longer), 100 from there.
constexpr size_t kShownBefore = 100;
constexpr size_t kShownAfter = 100;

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
  if (d.line == 1 && d.at == 0 && foundRest.starts_with(kUtf8ByteOrderMark) &&
      !expectedRest.starts_with(kUtf8ByteOrderMark)) {
    return u"the file begins with a byte order mark";
  }
  if (expected != found && !StartsInvisibly(expectedRest) && !StartsInvisibly(foundRest)) return {};
  return u"the lines differ at column " + DecimalText(static_cast<int64_t>(d.column)) +
         u", in a character that does not show";
}

}  // namespace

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
                     u": differs from the conversion of " + ShownName(InputName(input))));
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
