#include "core/include_decoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/code_units.h"
#include "core/decode_fast_path.h"
#include "core/template_matcher.h"
#include "core/text_window.h"
#include "core/utf8.h"
#include "core/value_reader.h"
#include "core/value_run_kernels.h"

namespace vx {
namespace {

// The output held before it is handed on, and the room after it that the kernels may write
// spare bytes into.
constexpr size_t kOutputBytes = size_t{1} << 16;
constexpr size_t kOutputSpare = 8;

struct OutputRefused {};

class Decoder {
 public:
  // checkOnly: out takes nothing that is looked at, so readers that only check may stand in for
  // those that make the bytes.
  Decoder(ByteSource& source, const DecodeLayout& layout, const ByteConsumer& out,
          bool checkOnly = false)
      : out_(out),
        checkOnly_(checkOnly),
        reader_(layout.options, layout.carried),
        firstReader_(FirstValueOptions(layout.options), layout.carried),
        runKernel_(PlanValueRunKernel(reader_, BestKernelIsa())),
        bytesPerLineFor_(layout.bytesPerLineFor),
        text_(source),
        templates_(text_, layout),
        output_(kOutputBytes + kOutputSpare) {
    const ConversionOptions& o = layout.options;
    kernelLineEnd_ = o.lineEnd == LineEnd::Lf ? "\n" : "\r\n";
    separated_ = o.separator == ValueSeparator::Comma;
    // Without a separator there is no comma to end a line with.
    arrayMode_ = o.arrayMode && separated_;
    moreValues_ = separated_ ? Text(u"','") : reader_.Description();
    numberFirst_ = o.lineNumberMode == LineNumberMode::NumberFirst;
    numberAfter_ = o.lineNumberMode == LineNumberMode::NumberAfter;
    lineNumber_ = static_cast<uint32_t>(o.lineStart);
    lineStep_ = static_cast<uint32_t>(o.lineStep);
    Text head = o.dataPrefix;
    firstDiffers_ = PairsWithPrefix(o);
    if (firstDiffers_) head.push_back(FirstUnitOfValues(o));
    head_ = Utf8Of(head, layout.carried);
    const ValueReader::Compact& compact = reader_.compact();
    lastMaskLow_ = compact.maskLow;
    lastMaskHigh_ = compact.maskHigh;
    // The last value of a line is followed by something else than its comma.
    if (compact.usable && separated_) {
      const size_t comma = compact.unit - 1;
      (comma < 8 ? lastMaskLow_ : lastMaskHigh_) &= ~(uint64_t{0xFF} << (8 * (comma % 8)));
    }
    if (head_.size() <= 8) {
      std::memcpy(&headWord_, head_.data(), head_.size());
      headMask_ = head_.size() == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * head_.size())) - 1;
    }
    SetPerLine(o.bytesPerLine);
    // The values of a whole line read at once hold no LF; the prefix may.
    oneLfPerFastLine_ = head_.find('\n') == std::string::npos;
  }

  DecodeResult Run() {
    DecodeResult result;
    try {
      SkipByteOrderMark();
      templates_.MatchHeader();
      if (!templates_.endedInHeader()) {
        PlanLines();
        // The kernels are chosen once: without them, the lines are read without asking.
        if (lineKernel_.read != nullptr || decimalLines_.read != nullptr ||
            numberedLines_.readNumbered != nullptr || runKernel_.read != nullptr) {
          Lines<true>();
        } else {
          Lines<false>();
        }
      }
      templates_.CheckCounts(BytesRead());
      FlushOutput();
    } catch (const MismatchFound& found) {
      result.outcome = DecodeResult::Outcome::Mismatch;
      result.mismatch = found.mismatch;
    } catch (const OutputRefused&) {
      result.outcome = DecodeResult::Outcome::OutputFailed;
    }
    result.bytes = handedOut_;
    return result;
  }

 private:
  enum class LineKind { More, Last };

  // --- the options' shape

  // The engine writes a whole UTF-8 text: where the prefix ends with a high surrogate and every
  // value begins with a low one, each line's first value shares a character with the prefix.
  static bool PairsWithPrefix(const ConversionOptions& o) {
    if (o.dataPrefix.empty() || !IsHighSurrogate(o.dataPrefix.back())) return false;
    const Text value = FormatValue(0, o);
    return !value.empty() && IsLowSurrogate(value.front());
  }

  static char16_t FirstUnitOfValues(const ConversionOptions& o) { return FormatValue(0, o)[0]; }

  // The options of a line's first value once its first unit went to the prefix.
  static ConversionOptions FirstValueOptions(const ConversionOptions& o) {
    if (!PairsWithPrefix(o)) return o;
    ConversionOptions first = o;
    if (o.numberBase == NumberBase::Binary) {
      first.binaryPrefix = o.binaryPrefix.substr(1);
    } else {
      first.hexTemplates = SelectedHexTemplate(o).substr(1);
      first.hexFormatIndex = 0;
    }
    return first;
  }

  void SetPerLine(int32_t perLine) {
    perLine_ = ValuesPerLine(perLine);
    fastLineBytes_ = FastLineBytes();
    // Lines of one length only: without line numbers, every line is the same but its digits.
    const bool sameLines = fastLineBytes_ != 0 && !numberFirst_ && !numberAfter_;
    lineKernel_ = sameLines ? PlanLineRunKernel(reader_, head_, perLine_, arrayMode_,
                                                kernelLineEnd_, BestKernelIsa())
                            : LineRunKernel{};
    decimalLines_ = sameLines ? PlanDecimalLineKernel(reader_, head_, perLine_, arrayMode_,
                                                      kernelLineEnd_, BestKernelIsa())
                              : DecimalLineKernel{};
    // Numbers first, values of one width: a line is its number and then always the same.
    numberedLines_ = fastLineBytes_ != 0 && numberFirst_
                         ? PlanLineRunKernel(reader_, head_, perLine_, arrayMode_, kernelLineEnd_,
                                             BestKernelIsa())
                         : LineRunKernel{};
    if (checkOnly_) UseCheckingReaders();
  }

  // Where the bytes are not looked at, the readers that only check stand in for those that make
  // them.
  void UseCheckingReaders() {
    if (lineKernel_.check != nullptr) lineKernel_.read = lineKernel_.check;
    if (decimalLines_.check != nullptr) decimalLines_.read = decimalLines_.check;
    if (numberedLines_.checkNumbered != nullptr) {
      numberedLines_.readNumbered = numberedLines_.checkNumbered;
    }
  }

  // The values per line where they depend on the name, which the header has given by now.
  void PlanLines() {
    if (!bytesPerLineFor_) return;
    const Text name = templates_.Name();
    const std::optional<int32_t> perLine = bytesPerLineFor_(name);
    if (perLine) {
      SetPerLine(*perLine);
      return;
    }
    DecodeMismatch mismatch = templates_.NamePlace();
    mismatch.expected = u"a name that leaves room for one value a line within the line limit";
    mismatch.found = QuotedUtf8(Utf8FromText(name.substr(0, kShownChars))) +
                     (name.size() > kShownChars ? u"..." : u"");
    throw MismatchFound{std::move(mismatch), text_.OffsetOf(text_.pos())};
  }

  void MatchZeros(uint64_t count, const ValueReader& reader) {
    for (uint64_t done = 0; done < count;) {
      const size_t piece =
          static_cast<size_t>(std::min<uint64_t>(count - done, TextWindow::kPiece));
      text_.Fill(piece);
      const size_t compared = std::min(piece, text_.Available());
      const uint8_t* here = text_.here();
      size_t same = 0;
      while (same < compared && here[same] == '0') ++same;
      if (same < piece) {
        text_.Fail(same, reader.Description(), kShownChars, true);
      }
      text_.Skip(piece);
      done += piece;
    }
  }

  // The line number as DecimalText writes it.
  void MatchLineNumber() {
    const std::string number = DecimalString<char>(static_cast<int32_t>(lineNumber_));
    text_.Fill(number.size() + 12);
    const uint8_t* here = text_.here();
    if (text_.Available() >= number.size() &&
        std::memcmp(here, number.data(), number.size()) == 0) {
      text_.Skip(number.size());
      return;
    }
    // Shows the number that stands there, if any.
    size_t run = 0;
    while (run < text_.Available() && run < 12 &&
           ((here[run] >= '0' && here[run] <= '9') || (run == 0 && here[run] == '-'))) {
      ++run;
    }
    const Text expected = u"line number " + TextFromUtf8(number);
    if (run == 0) text_.Fail(0, expected, 1, false);
    text_.FailWith(0, expected,
                   QuotedUtf8(std::string_view(reinterpret_cast<const char*>(here), run)));
  }

  // --- values

  void Emit(uint8_t value) {
    if (outputUsed_ == kOutputBytes) FlushOutput();
    output_[outputUsed_++] = value;
  }

  void FlushOutput() {
    if (outputUsed_ == 0) return;
    if (!out_(std::span<const uint8_t>(output_.data(), outputUsed_))) throw OutputRefused{};
    handedOut_ += outputUsed_;
    outputUsed_ = 0;
  }

  // One value read with every check; failures name the value's place.
  void Value(const ValueReader& reader) {
    constexpr uint64_t kInWindow = TextWindow::kBytes / 4;
    if (reader.maxLength() < kInWindow) {
      text_.Fill(static_cast<size_t>(reader.maxLength()) + 1);
      size_t length = 0;
      const int value = reader.Read(text_.here(), text_.Available(), &length);
      if (value < 0) text_.Fail(0, reader.Description(), kShownChars, true);
      text_.Skip(length);
      Emit(static_cast<uint8_t>(value));
      return;
    }
    // A value longer than the window is read piece by piece.
    int value = -1;
    for (const ValuePiece& piece : reader.pieces()) {
      switch (piece.kind) {
        case ValuePiece::Kind::Literal:
          text_.MatchLiteral(piece.literal);
          break;
        case ValuePiece::Kind::Zeros:
          MatchZeros(piece.count, reader);
          break;
        default: {
          const size_t length = ValueReader::GroupLength(piece.kind);
          text_.Fill(length);
          const int group =
              text_.Available() < length ? -1 : ValueReader::ReadGroup(piece.kind, text_.here());
          if (group < 0 || (value >= 0 && group != value)) {
            text_.Fail(0, reader.Description(), kShownChars, true);
          }
          value = group;
          text_.Skip(length);
        }
      }
    }
    Emit(static_cast<uint8_t>(value));
  }

  // DecimalLine of a line. Out of line: inlined into the reading of lines, it ran short of
  // registers.
  [[gnu::noinline]] bool DecimalValues(const uint8_t*& in, uint8_t* out) const {
    return DecimalLine(in, out, perLine_, arrayMode_);
  }

  // ReadCompact of the reader's shape; a line's last value without its comma unless comma.
  template <ValuePiece::Kind Group>
  int CompactValue(const uint8_t* in, bool comma) const {
    const ValueReader::Compact& c = reader_.compact();
    return ReadCompact<Group>(c, in, comma ? c.maskLow : lastMaskLow_,
                              comma ? c.maskHigh : lastMaskHigh_, comma);
  }

  // The bytes read so far.
  uint64_t BytesRead() const { return handedOut_ + outputUsed_; }

  // Reads up to count values, each followed by its separator, as long as they have the common
  // shape and the window holds them; returns how many. What it leaves is read by Value.
  uint64_t FastValues(uint64_t count) {
    const ValueReader::Compact& compact = reader_.compact();
    if (compact.usable) {
      switch (compact.group) {
        case ValuePiece::Kind::Hex2:
          return RunOf(count, [this](const uint8_t* in) {
            return CompactValue<ValuePiece::Kind::Hex2>(in, true);
          });
        case ValuePiece::Kind::Binary8:
          return RunOf(count, [this](const uint8_t* in) {
            return CompactValue<ValuePiece::Kind::Binary8>(in, true);
          });
        default:
          return RunOf(count, [this](const uint8_t* in) {
            return CompactValue<ValuePiece::Kind::Decimal3>(in, true);
          });
      }
    }
    if (reader_.fixedLength() == 0) {
      return RunOf(count, [](const uint8_t* in) { return ReadDecimal(in, true); });
    }
    return 0;
  }

  // The room for a run: how many values the window and the output hold, reading 16 bytes at
  // each (a value with its separator takes at most unit bytes).
  uint64_t RunRoom(uint64_t count, size_t unit) {
    if (text_.Available() < TextWindow::kBytes / 4) text_.Fill(TextWindow::kBytes / 2);
    if (outputUsed_ == kOutputBytes) FlushOutput();
    const size_t inWindow = text_.Available() < 16 ? 0 : (text_.Available() - 16) / unit + 1;
    return std::min<uint64_t>({count, inWindow, kOutputBytes - outputUsed_});
  }

  // With a fixed length, the place of each value is known before the one before it is read.
  template <class ReadOne>
  uint64_t RunOf(uint64_t count, ReadOne read) {
    const size_t unit = static_cast<size_t>(reader_.maxLength()) + (separated_ ? 1 : 0);
    const size_t fixed = reader_.fixedLength() == 0 ? 0 : unit;
    uint64_t done = 0;
    while (done < count) {
      const uint64_t room = RunRoom(count - done, unit);
      if (room == 0) break;
      const uint8_t* in = text_.here();
      const uint8_t* const first = in;
      uint8_t* out = output_.data() + outputUsed_;
      uint64_t i = 0;
      for (; i < room; ++i) {
        const int value = read(in);
        if (value < 0) break;
        out[i] = static_cast<uint8_t>(value);
        in += fixed != 0 ? fixed : static_cast<size_t>(value >> 8);
      }
      text_.Skip(static_cast<size_t>(in - first));
      outputUsed_ += static_cast<size_t>(i);
      done += i;
      if (i < room) break;
    }
    return done;
  }

  // A whole line of the common shape that the window holds, read at once; false, leaving
  // everything as it was, where anything differs from the common case. Kernels: the run
  // reader may apply.
  template <bool Kernels>
  bool FastLine() {
    const ValueReader::Compact& compact = reader_.compact();
    if (!compact.usable) {
      if (Kernels && runKernel_.read != nullptr) {
        return LineOf(
            [this](const uint8_t*& in, uint8_t* out) { return DecimalKernelValues(in, out); });
      }
      return LineOf([this](const uint8_t*& in, uint8_t* out) { return DecimalValues(in, out); });
    }
    switch (compact.group) {
      case ValuePiece::Kind::Hex2:
        return LineOf([this](const uint8_t*& in, uint8_t* out) {
          return CompactLine<ValuePiece::Kind::Hex2, Kernels>(in, out);
        });
      case ValuePiece::Kind::Binary8:
        return LineOf([this](const uint8_t*& in, uint8_t* out) {
          return CompactLine<ValuePiece::Kind::Binary8, Kernels>(in, out);
        });
      default:
        return LineOf([this](const uint8_t*& in, uint8_t* out) {
          return CompactLine<ValuePiece::Kind::Decimal3, Kernels>(in, out);
        });
    }
  }

  // The line's number, prefix, values (read by values, which moves in past them), number after
  // and line end.
  template <class Values>
  bool LineOf(Values values) {
    const uint8_t* in = text_.here();
    if (numberFirst_) {
      const size_t length = NumberAt(in);
      if (length == 0) return false;
      in += length;
    }
    if (!HeadAt(in)) return false;
    in += head_.size();
    if (kOutputBytes - outputUsed_ < perLine_) FlushOutput();
    if (!values(in, output_.data() + outputUsed_)) return false;
    if (numberAfter_) {
      const size_t length = *in == ';' ? NumberAt(in + 1) : 0;
      if (length == 0) return false;
      in += 1 + length;
    }
    if (in[0] == '\n') {
      in += 1;
    } else if (in[0] == '\r' && in[1] == '\n') {
      in += 2;
    } else {
      return false;
    }
    const auto lineEnd = static_cast<size_t>(in - text_.data());
    if (oneLfPerFastLine_) text_.CountLineRead(lineEnd);
    text_.MoveTo(lineEnd);
    outputUsed_ += static_cast<size_t>(perLine_);
    lineNumber_ += lineStep_;
    return true;
  }

  // A line's values of one fixed length: the place of each is known before the one before it
  // is read, and a bad value only shows in the answer.
  template <ValuePiece::Kind Group, bool Kernels>
  bool CompactLine(const uint8_t*& in, uint8_t* out) const {
    const size_t unit = reader_.compact().unit;
    const auto lastValue = static_cast<size_t>(perLine_ - 1);
    bool ok = true;
    size_t i = 0;
    if (Kernels && runKernel_.read != nullptr) {
      // The whole line by the run reader: every value with its comma in array mode.
      const ValueRunKernel::Reader read = arrayMode_ ? runKernel_.read : runKernel_.readToLineEnd;
      if (read != nullptr && reader_.compact().separatorBytes == 1) {
        const uint8_t* end = read(runKernel_, in, lastValue + 1, out);
        if (end == nullptr) return false;
        in = end;
        return true;
      }
    }
    if (Kernels && runKernel_.read != nullptr && lastValue > 0) {
      if (runKernel_.read(runKernel_, in, lastValue, out) == nullptr) return false;
      i = lastValue;
    }
    for (; i < lastValue; ++i) {
      const int value = CompactValue<Group>(in + i * unit, true);
      ok &= value >= 0;
      out[i] = static_cast<uint8_t>(value);
    }
    in += lastValue * unit;
    const int value = CompactValue<Group>(in, arrayMode_);
    out[lastValue] = static_cast<uint8_t>(value);
    in += value >> 8;
    return ok && value >= 0;
  }

  // A line's decimal values without zero fill by the run reader: to the line end where it has a
  // reader for that, else all but the last value, which is read here.
  bool DecimalKernelValues(const uint8_t*& in, uint8_t* out) const {
    if (!arrayMode_ && runKernel_.readToLineEnd != nullptr) {
      const uint8_t* end = runKernel_.readToLineEnd(runKernel_, in, perLine_, out);
      if (end == nullptr) return false;
      in = end;
      return true;
    }
    const auto lastValue = static_cast<size_t>(perLine_ - 1);
    const uint8_t* end = lastValue == 0 ? in : runKernel_.read(runKernel_, in, lastValue, out);
    if (end == nullptr) return false;
    const int value = ReadDecimal(end, arrayMode_);
    if (value < 0) return false;
    out[lastValue] = static_cast<uint8_t>(value);
    in = end + (value >> 8);
    return true;
  }

  // Whole lines read many at a time by the line reader, while the window holds them with room
  // for its loads and a footer after them; true when it read any. It stops before the first line
  // that differs, which the plain reader then reads.
  bool LinesAtOnce() {
    const size_t lineBytes = lineKernel_.lineBytes;
    const size_t after = LineRunKernel::kReach + FooterRoom();
    bool any = false;
    for (;;) {
      text_.Fill(TextWindow::kBytes / 2);
      if (text_.Available() < after + lineBytes) return any;
      if (kOutputBytes - outputUsed_ < perLine_) FlushOutput();
      const size_t lines = std::min((text_.Available() - after) / lineBytes,
                                    static_cast<size_t>((kOutputBytes - outputUsed_) / perLine_));
      const size_t read =
          lineKernel_.read(lineKernel_, text_.here(), lines, output_.data() + outputUsed_);
      PassLinesRead(read, read * lineBytes);
      any |= read > 0;
      if (read < lines) return any;
    }
  }

  // Lines read many at a time, as LinesAtOnce does, by read(in, last, lines, out, &end) as the
  // readers of lines of varying length take them: each line that starts at or before last with
  // reach bytes after it, up to lines lines into out; the end of the last one goes to end.
  template <class Read>
  bool VaryingLinesAtOnce(size_t reach, Read read) {
    const size_t after = reach + FooterRoom();
    bool any = false;
    for (;;) {
      text_.Fill(TextWindow::kBytes / 2);
      if (text_.Available() < after) return any;
      if (kOutputBytes - outputUsed_ < perLine_) FlushOutput();
      const size_t lines = static_cast<size_t>((kOutputBytes - outputUsed_) / perLine_);
      const uint8_t* here = text_.here();
      const uint8_t* end = here;
      const size_t done =
          read(here, here + (text_.Available() - after), lines, output_.data() + outputUsed_, &end);
      PassLinesRead(done, static_cast<size_t>(end - here));
      if (done == 0) return any;
      any = true;
    }
  }

  // Moves past lines whole lines, bytes in all, that a kernel read at once, their values already
  // in the output.
  void PassLinesRead(size_t lines, size_t bytes) {
    if (oneLfPerFastLine_) {
      text_.SkipLinesRead(lines, bytes);
    } else {
      text_.Skip(bytes);
    }
    outputUsed_ += lines * static_cast<size_t>(perLine_);
    linesStarted_ += lines;
    lineNumber_ += static_cast<uint32_t>(lines) * lineStep_;
  }

  // Lines of decimal values without zero fill, whose lengths vary with their values.
  bool DecimalLinesAtOnce() {
    return VaryingLinesAtOnce(decimalLines_.reach,
                              [this](const uint8_t* in, const uint8_t* last, size_t lines,
                                     uint8_t* out, const uint8_t** end) {
                                return decimalLines_.read(decimalLines_, in, last, lines, out, end);
                              });
  }

  // Lines of fixed-width values after their line numbers, whose lengths vary with the numbers.
  bool NumberedLinesAtOnce() {
    return VaryingLinesAtOnce(
        LineRunKernel::kNumberedReach, [this](const uint8_t* in, const uint8_t* last, size_t lines,
                                              uint8_t* out, const uint8_t** end) {
          return numberedLines_.readNumbered(numberedLines_, in, last, lines, out, lineNumber_,
                                             lineStep_, end);
        });
  }

  // The room kept after lines read at once, so that a footer is tried where it may stand: none
  // in array mode, where every whole line but the last ends with a comma, which no line read at
  // once lacks.
  size_t FooterRoom() const {
    return templates_.HasFooter() && !arrayMode_ ? templates_.footerWindow() : 0;
  }

  // Whole lines read by FastLine one after another, without the checks between lines, while
  // the window holds the longest such line and a footer after it; true when it read any. It
  // stops before the first line that differs, which the plain reader then reads.
  template <bool Kernels>
  bool FastLines() {
    const size_t room = fastLineBytes_ + FooterRoom();
    bool any = false;
    for (;;) {
      if (!text_.Fill(room)) return any;
      while (text_.Available() >= room) {
        if (!FastLine<Kernels>()) return any;
        ++linesStarted_;
        any = true;
      }
    }
  }

  bool HeadAt(const uint8_t* in) const {
    if (head_.size() > 8 || std::endian::native != std::endian::little) {
      return std::memcmp(in, head_.data(), head_.size()) == 0;
    }
    uint64_t word;
    std::memcpy(&word, in, 8);
    return ((word ^ headWord_) & headMask_) == 0;
  }

  // The line number's length where it stands at in (16 readable bytes) as DecimalText writes
  // it, or 0. Compared as two words: a call of memcmp per line cost more than the line's values.
  size_t NumberAt(const uint8_t* in) const {
    char number[16] = {};
    const auto length = static_cast<size_t>(WriteLineNumber(number, lineNumber_) - number);
    if constexpr (std::endian::native != std::endian::little) {
      return std::memcmp(in, number, length) == 0 ? length : 0;
    }
    uint64_t want[2], have[2];
    std::memcpy(want, number, 16);
    std::memcpy(have, in, 16);
    const auto bytes = [](size_t count) {
      return count >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * count)) - 1;
    };
    const uint64_t differs = ((want[0] ^ have[0]) & bytes(length)) |
                             ((want[1] ^ have[1]) & bytes(length > 8 ? length - 8 : 0));
    return differs == 0 ? length : 0;
  }

  // The longest line that FastLine reads, with room for its 16-byte reads; 0 where lines are
  // left to the value runs.
  size_t FastLineBytes() const {
    const bool shaped = !firstDiffers_ && (reader_.compact().usable || reader_.fixedLength() == 0);
    if (!shaped || perLine_ > kOutputBytes) return 0;
    const uint64_t bytes = 11 + head_.size() + perLine_ * (reader_.maxLength() + 1) + 12 + 2 + 64;
    return bytes <= TextWindow::kBytes / 8 ? static_cast<size_t>(bytes) : 0;
  }

  // --- lines

  template <bool Kernels>
  void Lines() {
    bool promised = false;  // the last line ended with ",": another value follows
    for (;;) {
      // Where the footer, tried near the text's end, differed; made only then, as it is rare.
      std::optional<MismatchFound> footerMiss;
      if (!promised) {
        if (!templates_.HasFooter()) {
          if (text_.AtTextEnd()) return;
        } else if (!text_.Fill(templates_.footerWindow())) {
          MismatchFound miss{};
          if (templates_.TryFooter(BytesRead(), linesStarted_ == 0, &miss)) return;
          footerMiss = std::move(miss);
        }
      }
      if (Kernels && !footerMiss &&
          ((lineKernel_.read != nullptr && LinesAtOnce()) ||
           (decimalLines_.read != nullptr && DecimalLinesAtOnce()) ||
           (numberedLines_.readNumbered != nullptr && NumberedLinesAtOnce()))) {
        promised = arrayMode_;
        continue;
      }
      if (fastLineBytes_ != 0 && !footerMiss && FastLines<Kernels>()) {
        promised = arrayMode_;
        continue;
      }
      LineKind kind;
      try {
        kind = Line<Kernels>();
      } catch (const MismatchFound& lineMiss) {
        if (footerMiss && footerMiss->offset > lineMiss.offset) throw *footerMiss;
        throw;
      }
      if (kind == LineKind::Last) return;
      promised = arrayMode_;
    }
  }

  // One line, from its number to its line end. Last: the line holds the text's last byte.
  template <bool Kernels>
  LineKind Line() {
    ++linesStarted_;
    if (fastLineBytes_ != 0 && text_.Fill(fastLineBytes_) && FastLine<Kernels>()) {
      return LineKind::More;
    }
    if (numberFirst_) MatchLineNumber();
    text_.MatchLiteral(head_);
    uint64_t inLine = 0;
    for (;;) {
      const bool first = inLine == 0 && firstDiffers_;
      if (!first && inLine + 1 < perLine_) {
        const uint64_t read = FastValues(perLine_ - 1 - inLine);
        inLine += read;
        // Without a separator, nothing says that the run was the last of a short line.
        if (read > 0 && !separated_ && ValuesEndHere()) {
          EndShortLine();
          return LineKind::Last;
        }
        if (inLine + 1 == perLine_) continue;
      }
      Value(first ? firstReader_ : reader_);
      if (++inLine == perLine_) break;
      if (separated_ ? text_.Peek() != ',' : ValuesEndHere()) {
        EndShortLine();
        return LineKind::Last;
      }
      if (separated_) text_.Skip(1);
    }
    const bool comma = arrayMode_ && text_.Peek() == ',';
    if (comma) text_.Skip(1);
    if (numberAfter_) {
      if (text_.Peek() != ';')
        text_.Fail(0, arrayMode_ && !comma ? u"',' or ';'" : u"';'", 1, false);
      text_.Skip(1);
      MatchLineNumber();
    }
    lineNumber_ += lineStep_;
    if (arrayMode_ && !comma) {
      EndAfterLastByte();
      return LineKind::Last;
    }
    if (text_.AtTextEnd() && !comma) {
      // The last line without its line end; a footer would have to follow.
      if (templates_.HasFooter()) templates_.MatchFooter(BytesRead());
      return LineKind::Last;
    }
    text_.MatchLineEnd(u"a line end");
    return LineKind::More;
  }

  // After a line with fewer values than a line holds: the end of the text, or the footer.
  void EndShortLine() {
    const bool nearEnd = !text_.Fill(templates_.footerWindow());
    const size_t lineEnd = text_.LineEndHere();
    if (lineEnd == 0 && !text_.AtTextEnd()) text_.Fail(0, moreValues_, 1, false);
    // A short line is the last one: only its line end and the footer may follow.
    if (!nearEnd) text_.Fail(0, moreValues_, 1, false);
    // The rest of the text is in the window now, so places in it stay where they are.
    const size_t here = text_.pos();
    text_.Skip(lineEnd);
    if (!templates_.HasFooter()) {
      if (text_.AtTextEnd()) return;
      text_.MoveTo(here);
      text_.FailWith(0, moreValues_, u"a line end");
    }
    MismatchFound miss{};
    if (templates_.TryFooter(BytesRead(), linesStarted_ == 0, &miss)) return;
    if (lineEnd != 0 && miss.offset == text_.OffsetOf(text_.pos()) && !text_.AtTextEnd()) {
      // Something else than the footer stands there: the line was cut short.
      text_.MoveTo(here);
      text_.FailWith(0, moreValues_, u"a line end");
    }
    throw miss;
  }

  // Without a separator, whether a short line's values end here: at a line end or at the text's
  // end, where no value begins (CheckDecodable).
  bool ValuesEndHere() {
    const int next = text_.Peek();
    return next < 0 || next == '\n' || next == '\r';
  }

  // After a complete line that holds the last byte (array mode, no comma at its end).
  void EndAfterLastByte() {
    if (text_.AtTextEnd() && !templates_.HasFooter()) return;
    text_.MatchLineEnd(numberAfter_ ? u"a line end" : u"',' or a line end");
    if (templates_.HasFooter()) {
      templates_.MatchFooter(BytesRead());
      return;
    }
    if (!text_.AtTextEnd()) {
      text_.Fail(0, u"the end of the text after a line without a ',' at its end", kShownChars,
                 false);
    }
  }

  // A byte order mark is skipped unless the text itself begins with one.
  void SkipByteOrderMark() {
    const std::string_view mark = kUtf8ByteOrderMark;
    if (!text_.Fill(mark.size()) || std::memcmp(text_.data(), mark.data(), mark.size()) != 0) {
      return;
    }
    std::string_view begins = head_;
    if (!templates_.header().empty()) {
      begins = templates_.header().front().kind == TemplateItem::Kind::Literal
                   ? std::string_view(templates_.header().front().literal)
                   : std::string_view();
    } else if (numberFirst_) {
      begins = {};
    } else if (head_.empty() && !reader_.pieces().empty() &&
               reader_.pieces().front().kind == ValuePiece::Kind::Literal) {
      begins = reader_.pieces().front().literal;
    }
    // An empty input's text is the header and the footer alone.
    const std::vector<TemplateItem>& footer = templates_.footer();
    const bool footerMayBegin = templates_.header().empty() && !footer.empty() &&
                                footer.front().kind == TemplateItem::Kind::Literal &&
                                std::string_view(footer.front().literal).starts_with(mark);
    if (begins.starts_with(mark) || footerMayBegin) return;
    text_.SkipMark(mark.size());
  }

  const ByteConsumer& out_;
  const bool checkOnly_;
  const ValueReader reader_;
  const ValueReader firstReader_;  // a line's first value, where it shares a unit with the prefix
  // All but the last value of a whole line at once, and many whole lines at once; read null
  // where no kernel applies.
  const ValueRunKernel runKernel_;
  LineRunKernel lineKernel_;
  DecimalLineKernel decimalLines_;  // lines of decimal values without zero fill
  LineRunKernel numberedLines_;     // lines of fixed-width values after their line numbers
  std::string kernelLineEnd_;       // the line end that the options write
  const std::function<std::optional<int32_t>(TextView)> bytesPerLineFor_;
  TextWindow text_;
  TemplateMatcher templates_;
  std::string head_;  // the prefix of every line, in UTF-8
  bool firstDiffers_ = false;
  uint64_t lastMaskLow_ = 0, lastMaskHigh_ = 0;  // the compact mask without the comma
  uint64_t headWord_ = 0, headMask_ = 0;         // a prefix of up to 8 bytes as a word
  size_t fastLineBytes_ = 0;
  uint64_t perLine_ = 1;
  bool separated_ = true;  // a comma between the values of a line
  bool arrayMode_ = false;
  Text moreValues_;  // what continues a short line: the comma, or a value without a separator
  bool numberFirst_ = false;
  bool numberAfter_ = false;
  uint32_t lineNumber_ = 0;  // the signed number's pattern, wrapping
  uint32_t lineStep_ = 0;
  uint64_t linesStarted_ = 0;
  bool oneLfPerFastLine_ = false;  // the values of a whole line read at once hold no LF

  std::vector<uint8_t> output_;
  size_t outputUsed_ = 0;
  uint64_t handedOut_ = 0;
};

}  // namespace

Status CheckDecodable(const DecodeLayout& layout) {
  const ValueReader values(layout.options);
  if (!values.ambiguity().empty()) return Failure{values.ambiguity()};
  return CheckTemplatesReadable(layout);
}

Text DecodeMismatch::Message() const {
  return DecimalText(static_cast<int64_t>(line)) + u":" +
         DecimalText(static_cast<int64_t>(column)) + u": expected " + expected + u", found " +
         found;
}

DecodeResult DecodeIncludeText(ByteSource& text, const DecodeLayout& layout,
                               const ByteConsumer& out) {
  return Decoder(text, layout, out).Run();
}

DecodeResult CheckIncludeText(ByteSource& text, const DecodeLayout& layout) {
  const ByteConsumer nowhere = [](std::span<const uint8_t>) { return true; };
  return Decoder(text, layout, nowhere, true).Run();
}

}  // namespace vx
