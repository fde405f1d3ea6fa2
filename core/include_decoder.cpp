#include "core/include_decoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/code_units.h"
#include "core/utf8.h"
#include "core/value_reader.h"
#include "core/value_run_kernels.h"

namespace vx {
namespace {

// The window of text held at a time, and the output held before it is handed on.
constexpr size_t kWindowBytes = size_t{1} << 18;
constexpr size_t kOutputBytes = size_t{1} << 16;
// Literals are compared in pieces of at most this size, so that any literal fits the window.
constexpr size_t kLiteralPiece = size_t{1} << 15;
// Near the end of the text, the rest is tried as the footer when it is at most this much
// longer than the footer's literal text.
constexpr size_t kFooterWindow = size_t{1} << 16;
// A literal up to this long is reported from its start; a longer one where it differs.
constexpr size_t kWholeLiteral = 64;
// Characters shown of what was found.
constexpr size_t kShownChars = 40;

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

bool IsNameByte(uint8_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Characters in UTF-8 bytes: the bytes that are not continuation bytes.
uint64_t CharacterCount(const uint8_t* data, size_t size) {
  uint64_t count = 0;
  for (size_t i = 0; i < size; ++i) count += (data[i] & 0xC0) != 0x80;
  return count;
}

// The number of LF bytes, eight at a time.
uint64_t NewlineCount(const uint8_t* data, size_t size) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  constexpr uint64_t kNewlines = 0x0A0A0A0A0A0A0A0AULL;
  uint64_t count = 0;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, data + i, 8);
    const uint64_t x = word ^ kNewlines;  // a zero byte where an LF was
    // 0x80 in each byte that was zero, summed into the top byte by the multiplication.
    const uint64_t zeros = ~(((x & kLow7) + kLow7) | x | kLow7);
    count += ((zeros >> 7) * 0x0101010101010101ULL) >> 56;
  }
  for (; i < size; ++i) count += data[i] == '\n';
  return count;
}

// Text of the include as a message shows it: quoted, control characters as C escapes and bytes
// that are not UTF-8 as "\x" escapes, so that the message stays one line.
Text Quoted(std::string_view utf8) {
  return QuotedText(WithControlsEscaped(WithEscapesShown(TextFromUtf8Escaped(utf8))));
}

std::string Utf8Number(int64_t value) { return Utf8FromText(DecimalText(value)); }

// A piece of a header or footer template.
struct TemplateItem {
  enum class Kind { Literal, LineEnd, Name, Size, Last };
  Kind kind;
  std::string literal;
};

// The items of a template; a known name is folded into the literal text around it.
std::vector<TemplateItem> TemplateItems(TextView text, const std::optional<Text>& name,
                                        CarriedBytes carried) {
  using Kind = TemplateItem::Kind;
  std::vector<TemplateItem> items;
  Text literal;
  auto add = [&](Kind kind) {
    if (!literal.empty()) items.push_back({Kind::Literal, Utf8Of(literal, carried)});
    literal.clear();
    items.push_back({kind, {}});
  };
  for (size_t at = 0; at < text.size();) {
    const TextView rest = text.substr(at);
    if (rest.starts_with(u"\n") || rest.starts_with(u"\r\n")) {
      add(Kind::LineEnd);
      at += rest[0] == u'\r' ? 2 : 1;
    } else if (rest.starts_with(u"$$")) {
      literal.push_back(u'$');
      at += 2;
    } else if (rest.starts_with(u"${name}")) {
      if (name) {
        literal += *name;
      } else {
        add(Kind::Name);
      }
      at += 7;
    } else if (rest.starts_with(u"${size}")) {
      add(Kind::Size);
      at += 7;
    } else if (rest.starts_with(u"${last}")) {
      add(Kind::Last);
      at += 7;
    } else {
      literal.push_back(rest[0]);
      ++at;
    }
  }
  if (!literal.empty()) items.push_back({Kind::Literal, Utf8Of(literal, carried)});
  return items;
}

// Raised at the first place where the text does not match; ends the decoding.
struct MismatchFound {
  DecodeMismatch mismatch;
  uint64_t offset;  // from the start of the text, to tell which of two failures came further
};
struct OutputRefused {};

// A "${size}" or "${last}" read from a template, checked once the bytes are counted.
struct CountRead {
  bool last;
  int64_t value;
  std::string token;
  DecodeMismatch place;
};

class Decoder {
 public:
  Decoder(ByteSource& source, const DecodeLayout& layout, const ByteConsumer& out)
      : source_(source),
        out_(out),
        reader_(layout.options, layout.carried),
        firstReader_(FirstValueOptions(layout.options), layout.carried),
        runKernel_(PlanValueRunKernel(reader_, BestKernelIsa())),
        header_(TemplateItems(layout.header, layout.name, layout.carried)),
        knownName_(layout.name),
        bytesPerLineFor_(layout.bytesPerLineFor),
        footer_(TemplateItems(layout.footer, layout.name, layout.carried)),
        windowStore_(kRoomBefore + kWindowBytes),
        window_(windowStore_.data() + kRoomBefore),
        output_(kOutputBytes) {
    const ConversionOptions& o = layout.options;
    arrayMode_ = o.arrayMode;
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
    if (compact.usable) {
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
    for (const TemplateItem& item : footer_) footerWindow_ += item.literal.size();
    footerWindow_ = std::min(footerWindow_, kWindowBytes / 2);
  }

  DecodeResult Run() {
    DecodeResult result;
    try {
      SkipByteOrderMark();
      MatchTemplate(header_, false);
      if (!endedInHeader_) {
        PlanLines();
        Lines();
      }
      CheckCounts();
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
      const auto item = static_cast<int32_t>(static_cast<uint32_t>(o.hexFormatIndex) + 1u);
      first.hexTemplates = FieldOf(o.hexTemplates, item, u"|").substr(1);
      first.hexFormatIndex = 0;
    }
    return first;
  }

  void SetPerLine(int32_t perLine) {
    perLine_ = perLine < 1 ? 1 : static_cast<uint64_t>(perLine);
    fastLineBytes_ = FastLineBytes();
  }

  // The values per line where they depend on the name, which the header has given by now.
  void PlanLines() {
    if (!bytesPerLineFor_) return;
    const Text name = knownName_ ? *knownName_ : name_ ? TextFromUtf8(*name_) : Text();
    const std::optional<int32_t> perLine = bytesPerLineFor_(name);
    if (perLine) {
      SetPerLine(*perLine);
      return;
    }
    DecodeMismatch mismatch = name_ ? namePlace_ : PlaceOf(pos_);
    mismatch.expected = u"a name that leaves room for one value a line within the line limit";
    mismatch.found = Quoted(Utf8FromText(name.substr(0, kShownChars))) +
                     (name.size() > kShownChars ? u"..." : u"");
    throw MismatchFound{std::move(mismatch), discarded_ + pos_};
  }

  // --- the window of text

  size_t Available() const { return end_ - pos_; }

  // Makes at least wanted (at most a window's) bytes available from pos_, or all that is left
  // of the text; true when wanted are there.
  bool Fill(size_t wanted) { return end_ - pos_ >= wanted || FillMore(wanted); }

  [[gnu::noinline]] bool FillMore(size_t wanted) {
    if (ended_) return false;
    if (pos_ > 0) {
      Discard(pos_);
      std::memmove(window_, window_ + pos_, end_ - pos_);
      end_ -= pos_;
      pos_ = 0;
    }
    while (end_ < kWindowBytes && !ended_) {
      if (pending_.empty()) {
        pending_ = source_.NextBlock();
        if (pending_.empty()) ended_ = true;
        continue;
      }
      const size_t piece = std::min(pending_.size(), kWindowBytes - end_);
      std::memcpy(window_ + end_, pending_.data(), piece);
      pending_ = pending_.subspan(piece);
      end_ += piece;
    }
    return end_ - pos_ >= wanted;
  }

  bool AtTextEnd() { return !Fill(1); }

  int Peek(size_t ahead = 0) { return Fill(ahead + 1) ? window_[pos_ + ahead] : -1; }

  // The length of the line end at pos_ (LF or CR LF), or 0.
  size_t LineEndHere() {
    const int c = Peek();
    if (c == '\n') return 1;
    return c == '\r' && Peek(1) == '\n' ? 2 : 0;
  }

  // Keeps the line and column of what leaves the window.
  void Discard(size_t count) {
    const uint8_t* data = window_;
    if (counted_ < discarded_ + count) {
      const auto from = static_cast<size_t>(counted_ - discarded_);
      linesCounted_ += NewlineCount(data + from, count - from);
      counted_ = discarded_ + count;
    }
    size_t lineStart = count;
    while (lineStart > 0 && data[lineStart - 1] != '\n') --lineStart;
    columnCarry_ = (lineStart == 0 ? columnCarry_ : 0) + CharacterCount(data + lineStart,
                                                                        count - lineStart);
    discarded_ += count;
  }

  // --- failures

  // Fails at offset bytes after pos_, showing up to chars characters of what stands there.
  [[noreturn]] void Fail(size_t offset, Text expected, size_t chars, bool token) {
    chars = std::clamp<size_t>(chars, 1, kShownChars);
    Fill(offset + chars * 4 + 2);
    FailWith(offset, std::move(expected), FoundAt(pos_ + offset, chars, token));
  }

  [[noreturn]] void FailWith(size_t offset, Text expected, Text found) {
    DecodeMismatch mismatch = PlaceOf(pos_ + offset);
    mismatch.expected = std::move(expected);
    mismatch.found = std::move(found);
    throw MismatchFound{std::move(mismatch), discarded_ + pos_ + offset};
  }

  DecodeMismatch PlaceOf(size_t at) const {
    const uint8_t* data = window_;
    const auto from = static_cast<size_t>(counted_ - discarded_);
    const uint64_t lines = linesCounted_ + NewlineCount(data + from, at - from);
    size_t lineStart = at;
    while (lineStart > 0 && data[lineStart - 1] != '\n') --lineStart;
    uint64_t column =
        (lineStart == 0 ? columnCarry_ : 0) + CharacterCount(data + lineStart, at - lineStart) + 1;
    if (skippedMark_ && lines == 0) --column;
    DecodeMismatch mismatch;
    mismatch.line = lines + 1;
    mismatch.column = column;
    return mismatch;
  }

  // What stands at window_[at]: the end of the text, a line end, or up to chars characters
  // (with token, only up to the next separator or blank).
  Text FoundAt(size_t at, size_t chars, bool token) const {
    if (at >= end_) return u"the end of the text";
    const uint8_t* data = window_;
    if (data[at] == '\n' || (data[at] == '\r' && at + 1 < end_ && data[at + 1] == '\n')) {
      return u"a line end";
    }
    size_t stop = at;
    size_t taken = 0;
    while (stop < end_ && (stop == at || (data[stop] != '\n' && data[stop] != '\r'))) {
      const uint8_t c = data[stop];
      if ((c & 0xC0) != 0x80) {
        if (taken == chars) break;
        if (token && taken > 0 && (c == ',' || c == ';' || c == ' ' || c == '\t')) break;
        ++taken;
      }
      ++stop;
    }
    return Quoted(std::string_view(reinterpret_cast<const char*>(data + at), stop - at));
  }

  // --- matching

  void MatchLiteral(std::string_view literal) {
    if (literal.size() <= kWholeLiteral) {
      Fill(literal.size());
      if (Available() < literal.size() ||
          std::memcmp(window_ + pos_, literal.data(), literal.size()) != 0) {
        Fail(0, Quoted(literal), CharacterCount(AsBytes(literal), literal.size()), false);
      }
      pos_ += literal.size();
      return;
    }
    for (size_t done = 0; done < literal.size();) {
      const size_t piece = std::min(literal.size() - done, kLiteralPiece);
      Fill(piece);
      const size_t compared = std::min(piece, Available());
      const uint8_t* here = window_ + pos_;
      size_t same = 0;
      while (same < compared && here[same] == static_cast<uint8_t>(literal[done + same])) ++same;
      if (same < piece) {
        // Report from the start of the character that differs.
        while (same > 0 && (static_cast<uint8_t>(literal[done + same]) & 0xC0) == 0x80) --same;
        const std::string_view rest = literal.substr(done + same, kShownChars);
        Fail(same, Quoted(rest) + (rest.size() < literal.size() - done - same ? u"..." : u""),
             kShownChars, false);
      }
      pos_ += piece;
      done += piece;
    }
  }

  static const uint8_t* AsBytes(std::string_view text) {
    return reinterpret_cast<const uint8_t*>(text.data());
  }

  void MatchZeros(uint64_t count, const ValueReader& reader) {
    for (uint64_t done = 0; done < count;) {
      const size_t piece = static_cast<size_t>(std::min<uint64_t>(count - done, kLiteralPiece));
      Fill(piece);
      const size_t compared = std::min(piece, Available());
      const uint8_t* here = window_ + pos_;
      size_t same = 0;
      while (same < compared && here[same] == '0') ++same;
      if (same < piece) {
        Fail(same, reader.Description(), kShownChars, true);
      }
      pos_ += piece;
      done += piece;
    }
  }

  void MatchLineEnd(const char16_t* expected) {
    const size_t length = LineEndHere();
    if (length == 0) Fail(0, expected, 1, false);
    pos_ += length;
  }

  // The line number as DecimalText writes it.
  void MatchLineNumber() {
    const std::string number = Utf8Number(static_cast<int32_t>(lineNumber_));
    Fill(number.size() + 12);
    const uint8_t* here = window_ + pos_;
    if (Available() >= number.size() && std::memcmp(here, number.data(), number.size()) == 0) {
      pos_ += number.size();
      return;
    }
    // Shows the number that stands there, if any.
    size_t run = 0;
    while (run < Available() && run < 12 &&
           ((here[run] >= '0' && here[run] <= '9') || (run == 0 && here[run] == '-'))) {
      ++run;
    }
    const Text expected = u"line number " + TextFromUtf8(number);
    if (run == 0) Fail(0, expected, 1, false);
    FailWith(0, expected, Quoted(std::string_view(reinterpret_cast<const char*>(here), run)));
  }

  // --- values

  void Emit(uint8_t value) {
    if (outputUsed_ == output_.size()) FlushOutput();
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
    constexpr uint64_t kInWindow = kWindowBytes / 4;
    if (reader.maxLength() < kInWindow) {
      Fill(static_cast<size_t>(reader.maxLength()) + 1);
      size_t length = 0;
      const int value = reader.Read(window_ + pos_, Available(), &length);
      if (value < 0) Fail(0, reader.Description(), kShownChars, true);
      pos_ += length;
      Emit(static_cast<uint8_t>(value));
      return;
    }
    // A value longer than the window is read piece by piece.
    int value = -1;
    for (const ValuePiece& piece : reader.pieces()) {
      switch (piece.kind) {
        case ValuePiece::Kind::Literal:
          MatchLiteral(piece.literal);
          break;
        case ValuePiece::Kind::Zeros:
          MatchZeros(piece.count, reader);
          break;
        default: {
          const size_t length = ValueReader::GroupLength(piece.kind);
          Fill(length);
          const int group = Available() < length
                                ? -1
                                : ValueReader::ReadGroup(piece.kind, window_ + pos_);
          if (group < 0 || (value >= 0 && group != value)) {
            Fail(0, reader.Description(), kShownChars, true);
          }
          value = group;
          pos_ += length;
        }
      }
    }
    Emit(static_cast<uint8_t>(value));
  }

  // The common shapes of a value, read from a window that holds at least 16 bytes from in. With
  // comma, the value must be followed by ",". Returns the byte plus its length (with the comma)
  // times 256, or -1.
  template <ValuePiece::Kind Group>
  int ReadCompact(const uint8_t* in, bool comma) const {
    const ValueReader::Compact& c = reader_.compact();
    uint64_t low, high;
    std::memcpy(&low, in, 8);
    std::memcpy(&high, in + 8, 8);
    const uint64_t maskLow = comma ? c.maskLow : lastMaskLow_;
    const uint64_t maskHigh = comma ? c.maskHigh : lastMaskHigh_;
    if ((((low ^ c.patternLow) & maskLow) | ((high ^ c.patternHigh) & maskHigh)) != 0) return -1;
    const uint8_t* digits = in + c.groupAt;
    unsigned value;
    if constexpr (Group == ValuePiece::Kind::Hex2) {
      const auto& hex = kHexDigits;
      const unsigned h = hex[digits[0]], l = hex[digits[1]];
      if ((h | l) > 15) return -1;
      value = h * 16 + l;
    } else if constexpr (Group == ValuePiece::Kind::Binary8) {
      uint64_t word;
      std::memcpy(&word, digits, 8);
      if (((word ^ 0x3030303030303030ULL) & 0xFEFEFEFEFEFEFEFEULL) != 0) return -1;
      // Gathers the low bit of each byte, the first byte into the top bit.
      value =
          static_cast<unsigned>(((word & 0x0101010101010101ULL) * 0x8040201008040201ULL) >> 56);
    } else {
      const auto& dec = kDecimalDigits;
      const unsigned a = dec[digits[0]], b = dec[digits[1]], d = dec[digits[2]];
      value = a * 100 + b * 10 + d;
      if ((a > 9) | (b > 9) | (d > 9) | (value > 255)) return -1;
    }
    return static_cast<int>(value | ((comma ? c.unit : c.unit - 1) << 8));
  }

  // A decimal value without zero fill, from a window that holds at least 4 bytes from in; as
  // ReadCompact. Branch-free but for the answer, as the lengths vary at random: the length is
  // where the first byte that is no digit stands, and the digits are weighed by it.
  static int ReadDecimal(const uint8_t* in, bool comma) {
    struct Weights {
      unsigned first, second, third;
    };
    static constexpr Weights kWeights[4] = {{0, 0, 0}, {1, 0, 0}, {10, 1, 0}, {100, 10, 1}};
    uint32_t word;
    std::memcpy(&word, in, 4);
    const uint32_t x = word ^ 0x30303030u;  // digits become 0 to 9
    // The top bit of each byte that is above 9.
    const uint32_t nonDigits = (((x & 0x7F7F7F7Fu) + 0x76767676u) | x) & 0x80808080u;
    const unsigned length = static_cast<unsigned>(std::countr_zero(nonDigits | 0x80000000u)) / 8;
    const Weights& w = kWeights[length == 4 ? 0 : length];
    const unsigned value = (x & 0xFF) * w.first + ((x >> 8) & 0xFF) * w.second +
                           ((x >> 16) & 0xFF) * w.third;
    const bool endsThere = ((nonDigits >> (8 * length + 7)) & 1) != 0;
    const bool ok = (length - 1 < 3) & endsThere & (value <= 255) &
                    ((length == 1) | ((x & 0xFF) != 0)) & (!comma | (in[length] == ','));
    return ok ? static_cast<int>(value | ((length + comma) << 8)) : -1;
  }

  // Reads up to count values, each followed by ",", as long as they have the common shape and
  // the window holds them; returns how many. What it leaves is read by Value.
  uint64_t FastValues(uint64_t count) {
    const ValueReader::Compact& compact = reader_.compact();
    if (compact.usable) {
      switch (compact.group) {
        case ValuePiece::Kind::Hex2:
          return RunOf(count, [this](const uint8_t* in) {
            return ReadCompact<ValuePiece::Kind::Hex2>(in, true);
          });
        case ValuePiece::Kind::Binary8:
          return RunOf(count, [this](const uint8_t* in) {
            return ReadCompact<ValuePiece::Kind::Binary8>(in, true);
          });
        default:
          return RunOf(count, [this](const uint8_t* in) {
            return ReadCompact<ValuePiece::Kind::Decimal3>(in, true);
          });
      }
    }
    if (reader_.fixedLength() == 0) {
      return RunOf(count, [](const uint8_t* in) { return ReadDecimal(in, true); });
    }
    return 0;
  }

  // The room for a run: how many values the window and the output hold, reading 16 bytes at
  // each (a value with its comma takes at most unit bytes).
  uint64_t RunRoom(uint64_t count, size_t unit) {
    if (Available() < kWindowBytes / 4) Fill(kWindowBytes / 2);
    if (outputUsed_ == output_.size()) FlushOutput();
    const size_t inWindow = Available() < 16 ? 0 : (Available() - 16) / unit + 1;
    return std::min<uint64_t>({count, inWindow, output_.size() - outputUsed_});
  }

  // With a fixed length, the place of each value is known before the one before it is read.
  template <class ReadOne>
  uint64_t RunOf(uint64_t count, ReadOne read) {
    const size_t unit = static_cast<size_t>(reader_.maxLength()) + 1;
    const size_t fixed = reader_.fixedLength() == 0 ? 0 : unit;
    uint64_t done = 0;
    while (done < count) {
      const uint64_t room = RunRoom(count - done, unit);
      if (room == 0) break;
      const uint8_t* in = window_ + pos_;
      const uint8_t* const first = in;
      uint8_t* out = output_.data() + outputUsed_;
      uint64_t i = 0;
      for (; i < room; ++i) {
        const int value = read(in);
        if (value < 0) break;
        out[i] = static_cast<uint8_t>(value);
        in += fixed != 0 ? fixed : static_cast<size_t>(value >> 8);
      }
      pos_ += static_cast<size_t>(in - first);
      outputUsed_ += static_cast<size_t>(i);
      done += i;
      if (i < room) break;
    }
    return done;
  }

  // A whole line of the common shape that the window holds, read at once; false, leaving
  // everything as it was, where anything differs from the common case.
  bool FastLine() {
    const ValueReader::Compact& compact = reader_.compact();
    if (!compact.usable) {
      if (runKernel_.read != nullptr) {
        return LineOf([this](const uint8_t*& in, uint8_t* out) { return DecimalKernelLine(in, out); });
      }
      return LineOf([this](const uint8_t*& in, uint8_t* out) { return DecimalLine(in, out); });
    }
    switch (compact.group) {
      case ValuePiece::Kind::Hex2:
        return LineOf([this](const uint8_t*& in, uint8_t* out) {
          return CompactLine<ValuePiece::Kind::Hex2>(in, out);
        });
      case ValuePiece::Kind::Binary8:
        return LineOf([this](const uint8_t*& in, uint8_t* out) {
          return CompactLine<ValuePiece::Kind::Binary8>(in, out);
        });
      default:
        return LineOf([this](const uint8_t*& in, uint8_t* out) {
          return CompactLine<ValuePiece::Kind::Decimal3>(in, out);
        });
    }
  }

  // The line's number, prefix, values (read by values, which moves in past them), number after
  // and line end.
  template <class Values>
  bool LineOf(Values values) {
    const uint8_t* in = window_ + pos_;
    if (numberFirst_) {
      char number[12];
      const size_t length = WriteNumber(number, lineNumber_);
      if (std::memcmp(in, number, length) != 0) return false;
      in += length;
    }
    if (!HeadAt(in)) return false;
    in += head_.size();
    if (output_.size() - outputUsed_ < perLine_) FlushOutput();
    if (!values(in, output_.data() + outputUsed_)) return false;
    if (numberAfter_) {
      char number[12];
      const size_t length = WriteNumber(number, lineNumber_);
      if (*in != ';' || std::memcmp(in + 1, number, length) != 0) return false;
      in += 1 + length;
    }
    if (in[0] == '\n') {
      in += 1;
    } else if (in[0] == '\r' && in[1] == '\n') {
      in += 2;
    } else {
      return false;
    }
    if (oneLfPerFastLine_ && counted_ == discarded_ + pos_) {
      ++linesCounted_;
      counted_ = discarded_ + static_cast<size_t>(in - window_);
    }
    pos_ = static_cast<size_t>(in - window_);
    outputUsed_ += static_cast<size_t>(perLine_);
    lineNumber_ += lineStep_;
    return true;
  }

  // A line's values of one fixed length: the place of each is known before the one before it
  // is read, and a bad value only shows in the answer.
  template <ValuePiece::Kind Group>
  bool CompactLine(const uint8_t*& in, uint8_t* out) const {
    const size_t unit = reader_.compact().unit;
    const auto lastValue = static_cast<size_t>(perLine_ - 1);
    bool ok = true;
    size_t i = 0;
    if (runKernel_.read != nullptr && lastValue > 0) {
      if (runKernel_.read(runKernel_, in, lastValue, out) == nullptr) return false;
      i = lastValue;
    }
    for (; i < lastValue; ++i) {
      const int value = ReadCompact<Group>(in + i * unit, true);
      ok &= value >= 0;
      out[i] = static_cast<uint8_t>(value);
    }
    in += lastValue * unit;
    const int value = ReadCompact<Group>(in, arrayMode_);
    out[lastValue] = static_cast<uint8_t>(value);
    in += value >> 8;
    return ok && value >= 0;
  }

  // The bit of each of the 64 bytes at in that is no decimal digit.
  static uint64_t NonDigitMask(const uint8_t* in) {
    uint64_t mask = 0;
    for (int k = 0; k < 8; ++k) {
      uint64_t word;
      std::memcpy(&word, in + 8 * k, 8);
      const uint64_t x = word ^ 0x3030303030303030ULL;  // digits become 0 to 9
      const uint64_t above9 =
          (((x & 0x7F7F7F7F7F7F7F7FULL) + 0x7676767676767676ULL) | x) & 0x8080808080808080ULL;
      // One bit per byte, byte i to bit i.
      mask |= (((above9 >> 7) * 0x0102040810204080ULL) >> 56) << (8 * k);
    }
    return mask;
  }

  // Whether a decimal value of so many digits (0 to 4, 4 standing for more) is one that the
  // conversion writes: 0 to 255 without leading zeros.
  static constexpr auto kDecimalValues = [] {
    std::array<std::array<bool, 1000>, 5> valid{};
    for (unsigned value = 0; value <= 255; ++value) {
      valid[value < 10 ? 1 : value < 100 ? 2 : 3][value] = true;
    }
    return valid;
  }();

  // A line's decimal values without zero fill. Each value ends where a byte that is no digit
  // stands; those places come from a bit mask, so that reading one value does not wait for the
  // length of the one before.
  // Out of line: inlined into the reading of lines, it ran short of registers.
  [[gnu::noinline]] bool DecimalLine(const uint8_t*& in, uint8_t* out) const {
    const auto lastValue = static_cast<size_t>(perLine_ - 1);
    const size_t longest = static_cast<size_t>(perLine_) * 4;
    size_t start = 0;  // where the value begins, from in
    size_t i = 0;
    bool ok = true;
    for (size_t block = 0; block <= longest; block += 64) {
      uint64_t mask = NonDigitMask(in + block);
      while (mask != 0) {
        const size_t end = block + static_cast<size_t>(std::countr_zero(mask));
        mask &= mask - 1;
        const size_t length = end - start;
        // Every byte between start and end is a digit. The three bytes before the end and the
        // end itself (the window has room before its first byte), the bytes before the value
        // masked out, so that no branch depends on its length.
        uint32_t word;
        std::memcpy(&word, in + end - 3, 4);
        const unsigned before = 8 * (3 - static_cast<unsigned>(std::min<size_t>(length, 3)));
        const uint32_t x = (word ^ 0x30303030u) & (0xFFFFFFu << before) & 0xFFFFFFu;
        const unsigned value = (x & 0xFF) * 100 + ((x >> 8) & 0xFF) * 10 + ((x >> 16) & 0xFF);
        const bool comma = i < lastValue || arrayMode_;
        ok &= kDecimalValues[std::min<size_t>(length, 4)][value] &
              (!comma | ((word >> 24) == ','));
        out[i] = static_cast<uint8_t>(value);
        if (i++ == lastValue) {
          in += end + comma;
          return ok;
        }
        start = end + 1;
      }
    }
    return false;
  }

  // A line's decimal values without zero fill: all but the last by the run reader.
  bool DecimalKernelLine(const uint8_t*& in, uint8_t* out) const {
    const auto lastValue = static_cast<size_t>(perLine_ - 1);
    const uint8_t* end = lastValue == 0 ? in : runKernel_.read(runKernel_, in, lastValue, out);
    if (end == nullptr) return false;
    const int value = ReadDecimal(end, arrayMode_);
    if (value < 0) return false;
    out[lastValue] = static_cast<uint8_t>(value);
    in = end + (value >> 8);
    return true;
  }

  bool HeadAt(const uint8_t* in) const {
    if (head_.size() > 8 || std::endian::native != std::endian::little) {
      return std::memcmp(in, head_.data(), head_.size()) == 0;
    }
    uint64_t word;
    std::memcpy(&word, in, 8);
    return ((word ^ headWord_) & headMask_) == 0;
  }

  // The line number as DecimalText writes it; returns its length.
  static size_t WriteNumber(char* out, uint32_t pattern) {
    return static_cast<size_t>(WriteLineNumber(out, pattern) - out);
  }

  // The longest line that FastLine reads, with room for its 16-byte reads; 0 where lines are
  // left to the value runs.
  size_t FastLineBytes() const {
    const bool shaped = !firstDiffers_ && (reader_.compact().usable || reader_.fixedLength() == 0);
    if (!shaped || perLine_ > kOutputBytes) return 0;
    const uint64_t bytes = 11 + head_.size() + perLine_ * (reader_.maxLength() + 1) + 12 + 2 + 64;
    return bytes <= kWindowBytes / 8 ? static_cast<size_t>(bytes) : 0;
  }

  // --- lines

  void Lines() {
    bool promised = false;  // the last line ended with ",": another value follows
    for (;;) {
      MismatchFound footerMiss{};
      bool triedFooter = false;
      if (!promised) {
        if (footer_.empty()) {
          if (AtTextEnd()) return;
        } else if (!Fill(footerWindow_)) {
          if (TryFooter(&footerMiss)) return;
          triedFooter = true;
        }
      }
      LineKind kind;
      try {
        kind = Line();
      } catch (const MismatchFound& lineMiss) {
        if (triedFooter && footerMiss.offset > lineMiss.offset) throw footerMiss;
        throw;
      }
      if (kind == LineKind::Last) return;
      promised = arrayMode_;
    }
  }

  // One line, from its number to its line end. Last: the line holds the text's last byte.
  LineKind Line() {
    ++linesStarted_;
    if (fastLineBytes_ != 0 && Fill(fastLineBytes_) && FastLine()) return LineKind::More;
    if (numberFirst_) MatchLineNumber();
    MatchLiteral(head_);
    uint64_t inLine = 0;
    for (;;) {
      const bool first = inLine == 0 && firstDiffers_;
      if (!first && inLine + 1 < perLine_) {
        inLine += FastValues(perLine_ - 1 - inLine);
        if (inLine + 1 == perLine_) continue;
      }
      Value(first ? firstReader_ : reader_);
      if (++inLine == perLine_) break;
      if (Peek() != ',') {
        EndShortLine();
        return LineKind::Last;
      }
      ++pos_;
    }
    const bool comma = arrayMode_ && Peek() == ',';
    if (comma) ++pos_;
    if (numberAfter_) {
      if (Peek() != ';') Fail(0, arrayMode_ && !comma ? u"',' or ';'" : u"';'", 1, false);
      ++pos_;
      MatchLineNumber();
    }
    lineNumber_ += lineStep_;
    if (arrayMode_ && !comma) {
      EndAfterLastByte();
      return LineKind::Last;
    }
    if (AtTextEnd() && !comma) {
      // The last line without its line end; a footer would have to follow.
      if (!footer_.empty()) MatchTemplate(footer_, true);
      return LineKind::Last;
    }
    MatchLineEnd(u"a line end");
    return LineKind::More;
  }

  // After a line with fewer values than a line holds: the end of the text, or the footer.
  void EndShortLine() {
    const bool nearEnd = !Fill(footerWindow_);
    const size_t lineEnd = LineEndHere();
    if (lineEnd == 0 && !AtTextEnd()) Fail(0, u"','", 1, false);
    // A short line is the last one: only its line end and the footer may follow.
    if (!nearEnd) Fail(0, u"','", 1, false);
    // The rest of the text is in the window now, so places in it stay where they are.
    const size_t here = pos_;
    pos_ += lineEnd;
    if (footer_.empty()) {
      if (AtTextEnd()) return;
      pos_ = here;
      FailWith(0, u"','", u"a line end");
    }
    MismatchFound miss{};
    if (TryFooter(&miss)) return;
    if (lineEnd != 0 && miss.offset == discarded_ + pos_ && !AtTextEnd()) {
      // Something else than the footer stands there: the line was cut short.
      pos_ = here;
      FailWith(0, u"','", u"a line end");
    }
    throw miss;
  }

  // After a complete line that holds the last byte (array mode, no comma at its end).
  void EndAfterLastByte() {
    if (AtTextEnd() && footer_.empty()) return;
    MatchLineEnd(numberAfter_ ? u"a line end" : u"',' or a line end");
    if (!footer_.empty()) {
      MatchTemplate(footer_, true);
      return;
    }
    if (!AtTextEnd()) {
      Fail(0, u"the end of the text after a line without a ',' at its end", kShownChars, false);
    }
  }

  // --- header and footer

  // True when the rest of the text (all in the window) is the footer; else *miss tells where
  // it differs and nothing is taken.
  // Before any line, a header that leaves text on its last line is ended first.
  bool TryFooter(MismatchFound* miss) {
    const bool lineEndFirst = linesStarted_ == 0 && !header_.empty() &&
                              header_.back().kind != TemplateItem::Kind::LineEnd;
    const size_t start = pos_;
    const std::optional<std::string> name = name_;
    const size_t counts = counts_.size();
    try {
      if (lineEndFirst) MatchLineEnd(u"a line end");
      MatchTemplate(footer_, true);
      return true;
    } catch (const MismatchFound& found) {
      *miss = found;
      pos_ = start;
      name_ = name;
      counts_.resize(counts);
      return false;
    }
  }

  // Matches a template's items; at the text's end (atEnd) its last line end may be missing or,
  // when it has none, one may follow, and then the text must end.
  void MatchTemplate(const std::vector<TemplateItem>& items, bool atEnd) {
    using Kind = TemplateItem::Kind;
    for (size_t i = 0; i < items.size(); ++i) {
      const TemplateItem& item = items[i];
      switch (item.kind) {
        case Kind::Literal:
          MatchLiteral(item.literal);
          break;
        case Kind::LineEnd:
          if (atEnd && i + 1 == items.size() && AtTextEnd()) return;
          MatchLineEnd(u"a line end");
          break;
        case Kind::Name:
          MatchName(i + 1 < items.size() ? &items[i + 1] : nullptr, !atEnd && i + 1 == items.size());
          if (endedInHeader_) return;
          break;
        case Kind::Size:
        case Kind::Last:
          // After the values the count is known; before them it is read and checked later.
          if (atEnd) {
            MatchCount(item.kind == Kind::Last);
          } else {
            ReadCount(item.kind == Kind::Last);
          }
          break;
      }
    }
    if (!atEnd) return;
    if ((items.empty() || items.back().kind != Kind::LineEnd)) pos_ += LineEndHere();
    if (!AtTextEnd()) {
      Fail(0, u"the end of the text", kShownChars, false);
    }
  }

  // The name: the same text as where it stood before, else a run of letters, digits and "_"
  // that leaves the literal after it whole.
  void MatchName(const TemplateItem* next, bool endsHeader) {
    if (name_) {
      MatchLiteral(*name_);
      return;
    }
    Fill(kLongestReadName + 1);
    const uint8_t* here = window_ + pos_;
    size_t run = 0;
    while (run < Available() && run <= kLongestReadName && IsNameByte(here[run])) ++run;
    if (run > kLongestReadName) {
      Fail(0, u"a name of at most " + DecimalText(kLongestReadName) + u" characters", kShownChars,
           true);
    }
    if (next != nullptr && next->kind == TemplateItem::Kind::Literal) {
      size_t shared = 0;
      while (shared < next->literal.size() &&
             IsNameByte(static_cast<uint8_t>(next->literal[shared]))) {
        ++shared;
      }
      if (shared > 0 && run > shared &&
          std::memcmp(here + run - shared, next->literal.data(), shared) == 0) {
        run -= shared;
      }
    }
    if (run == 0) {
      Fail(0, u"a name (letters, digits and '_')", kShownChars, true);
    }
    if (endsHeader && !footer_.empty() && !Fill(footerWindow_) && FooterAfterName(here, run)) {
      endedInHeader_ = true;
      return;
    }
    name_ = std::string(reinterpret_cast<const char*>(here), run);
    namePlace_ = PlaceOf(pos_);
    pos_ += run;
  }

  // For an empty input, whose footer follows the header's name: true when some start of the
  // run of name characters is the name and the rest of the text the footer. The whole text is
  // in the window.
  bool FooterAfterName(const uint8_t* run, size_t length) {
    const size_t start = pos_;
    for (size_t nameLength = length; nameLength > 0; --nameLength) {
      name_ = std::string(reinterpret_cast<const char*>(run), nameLength);
      pos_ = start + nameLength;
      MismatchFound miss{};
      if (TryFooter(&miss)) return true;
    }
    name_.reset();
    pos_ = start;
    return false;
  }

  void ReadCount(bool last) {
    Fill(24);
    const uint8_t* here = window_ + pos_;
    size_t length = here[0] == '-' && Available() > 0 ? 1 : 0;
    int64_t value = 0;
    bool fits = true;
    while (length < Available() && length < 21 && here[length] >= '0' && here[length] <= '9') {
      if (value > (INT64_MAX - 9) / 10) fits = false;
      value = value * 10 + (here[length] - '0');
      ++length;
    }
    const bool negative = Available() > 0 && here[0] == '-';
    if (length == (negative ? 1u : 0u) || !fits) {
      Fail(0, last ? u"the last index" : u"the number of bytes", kShownChars, true);
    }
    CountRead count{last, negative ? -value : value,
                    std::string(reinterpret_cast<const char*>(here), length), PlaceOf(pos_)};
    counts_.push_back(std::move(count));
    pos_ += length;
  }

  static Text CountMeaning(int64_t count, bool last) {
    return DecimalText(count) + (last ? u" (the last index)" : u" (the number of bytes)");
  }

  int64_t Count(bool last) const {
    return static_cast<int64_t>(handedOut_ + outputUsed_) - (last ? 1 : 0);
  }

  void MatchCount(bool last) {
    const std::string number = Utf8Number(Count(last));
    Fill(number.size() + 1);
    const uint8_t* here = window_ + pos_;
    if (Available() < number.size() || std::memcmp(here, number.data(), number.size()) != 0) {
      Fail(0, CountMeaning(Count(last), last), number.size() + 1, true);
    }
    pos_ += number.size();
  }

  void CheckCounts() {
    for (const CountRead& count : counts_) {
      const int64_t expected = Count(count.last);
      if (count.value == expected && count.token == Utf8Number(expected)) continue;
      DecodeMismatch mismatch = count.place;
      mismatch.expected = CountMeaning(expected, count.last);
      mismatch.found = Quoted(count.token);
      throw MismatchFound{std::move(mismatch), 0};
    }
  }

  // A byte order mark is skipped unless the text itself begins with one.
  void SkipByteOrderMark() {
    if (!Fill(3) || std::memcmp(window_, kByteOrderMark, 3) != 0) return;
    std::string_view begins = head_;
    if (!header_.empty()) {
      begins = header_.front().kind == TemplateItem::Kind::Literal
                   ? std::string_view(header_.front().literal)
                   : std::string_view();
    } else if (numberFirst_) {
      begins = {};
    } else if (head_.empty() && !reader_.pieces().empty() &&
               reader_.pieces().front().kind == ValuePiece::Kind::Literal) {
      begins = reader_.pieces().front().literal;
    }
    if (begins.starts_with(kByteOrderMark)) return;
    pos_ = 3;
    skippedMark_ = true;
  }

  ByteSource& source_;
  const ByteConsumer& out_;
  const ValueReader reader_;
  const ValueReader firstReader_;  // a line's first value, where it shares a unit with the prefix
  // Reads all but the last value of a whole line at once; read null where no kernel applies.
  const ValueRunKernel runKernel_;
  const std::vector<TemplateItem> header_;
  const std::optional<Text> knownName_;
  const std::function<std::optional<int32_t>(TextView)> bytesPerLineFor_;
  const std::vector<TemplateItem> footer_;
  std::string head_;  // the prefix of every line, in UTF-8
  bool firstDiffers_ = false;
  size_t footerWindow_ = kFooterWindow;  // the longest rest of the text tried as the footer
  uint64_t lastMaskLow_ = 0, lastMaskHigh_ = 0;  // the compact mask without the comma
  uint64_t headWord_ = 0, headMask_ = 0;         // a prefix of up to 8 bytes as a word
  size_t fastLineBytes_ = 0;
  uint64_t perLine_ = 1;
  bool arrayMode_ = false;
  bool numberFirst_ = false;
  bool numberAfter_ = false;
  uint32_t lineNumber_ = 0;  // the signed number's pattern, wrapping
  uint32_t lineStep_ = 0;

  std::optional<std::string> name_;
  DecodeMismatch namePlace_;  // where name_ was read
  bool endedInHeader_ = false;  // the footer followed the header's name
  uint64_t linesStarted_ = 0;
  std::vector<CountRead> counts_;

  // The window, with room before its first byte for reads that reach back a little.
  static constexpr size_t kRoomBefore = 16;
  std::vector<uint8_t> windowStore_;
  uint8_t* window_;
  size_t pos_ = 0;
  size_t end_ = 0;
  bool ended_ = false;
  std::span<const uint8_t> pending_;  // the rest of the source's block
  uint64_t discarded_ = 0;            // bytes that left the window
  // The LF bytes before the offset counted_ (never past the place read), counted when they
  // leave the window, or one for each whole line read at once from where the count stood.
  uint64_t counted_ = 0;
  uint64_t linesCounted_ = 0;
  bool oneLfPerFastLine_ = false;
  uint64_t columnCarry_ = 0;          // characters after the last of them
  bool skippedMark_ = false;

  std::vector<uint8_t> output_;
  size_t outputUsed_ = 0;
  uint64_t handedOut_ = 0;
};

using ByteSet = std::bitset<256>;

ByteSet BytesOf(std::string_view bytes) {
  ByteSet set;
  for (char c : bytes) set.set(static_cast<uint8_t>(c));
  return set;
}

const ByteSet& Digits() {
  static const ByteSet digits = BytesOf("0123456789");
  return digits;
}

const ByteSet& NameBytes() {
  static const ByteSet name =
      BytesOf("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_");
  return name;
}

// The bytes that an item of a template can begin with.
ByteSet FirstBytesOf(const TemplateItem& item) {
  switch (item.kind) {
    case TemplateItem::Kind::Literal:
      return BytesOf(item.literal.substr(0, 1));
    case TemplateItem::Kind::LineEnd:
      return BytesOf("\r\n");
    case TemplateItem::Kind::Name:
      return NameBytes();
    default:
      return Digits() | BytesOf("-");
  }
}

// The bytes that the text after the header can begin with: the first line, or with footer the
// footer of an empty input too.
ByteSet FirstBytesAfterHeader(const DecodeLayout& layout, const std::vector<TemplateItem>* footer) {
  const ConversionOptions& o = layout.options;
  ByteSet set;
  if (footer != nullptr && !footer->empty()) set = FirstBytesOf(footer->front());
  if (o.lineNumberMode == LineNumberMode::NumberFirst) {
    return set | BytesOf(Utf8Number(o.lineStart).substr(0, 1));
  }
  if (!o.dataPrefix.empty()) {
    return set | BytesOf(Utf8Of(o.dataPrefix, layout.carried).substr(0, 1));
  }
  const ValueReader reader(o, layout.carried);
  if (reader.pieces().empty()) return set;
  const ValuePiece& first = reader.pieces().front();
  switch (first.kind) {
    case ValuePiece::Kind::Literal:
      return set | BytesOf(first.literal.substr(0, 1));
    case ValuePiece::Kind::Hex2:
      return set | Digits() | BytesOf("ABCDEFabcdef");
    default:
      return set | Digits();
  }
}

// Why the reader cannot tell where a number or a name read from the templates ends.
Text TemplateRefusal(const DecodeLayout& layout) {
  using Kind = TemplateItem::Kind;
  const std::vector<TemplateItem> header = TemplateItems(layout.header, layout.name, layout.carried);
  const std::vector<TemplateItem> footer = TemplateItems(layout.footer, layout.name, layout.carried);
  const ByteSet afterHeader = FirstBytesAfterHeader(layout, &footer);
  for (size_t i = 0; i < header.size(); ++i) {
    if (header[i].kind != Kind::Size && header[i].kind != Kind::Last) continue;
    const ByteSet next = i + 1 < header.size() ? FirstBytesOf(header[i + 1]) : afterHeader;
    if ((next & Digits()).any()) {
      return u"the header's " + Text(header[i].kind == Kind::Size ? u"${size}" : u"${last}") +
             u" is followed by text that can begin with a digit, so the number's end cannot be "
             u"told while reading";
    }
  }
  // The first name is read from the text; later ones must be the same.
  const bool inHeader = std::any_of(header.begin(), header.end(),
                                    [](const TemplateItem& item) { return item.kind == Kind::Name; });
  const std::vector<TemplateItem>& items = inHeader ? header : footer;
  const auto name = std::find_if(items.begin(), items.end(),
                                 [](const TemplateItem& item) { return item.kind == Kind::Name; });
  if (name == items.end()) return {};
  constexpr std::string_view kNameChars =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_";
  // What can stand right after the item at `at`. Where an empty input's footer follows the
  // header, the reader tries where the name ends.
  auto following = [&](std::vector<TemplateItem>::const_iterator at) {
    if (at != items.end()) return FirstBytesOf(*at);
    return inHeader ? FirstBytesAfterHeader(layout, nullptr) : ByteSet();
  };
  // The name's run of name characters must stop where the name ends, or where a literal after
  // it, made of name characters, ends.
  auto next = name + 1;
  if (next != items.end() && next->kind == Kind::Literal &&
      NameBytes().test(static_cast<uint8_t>(next->literal[0]))) {
    if (next->literal.find_first_not_of(kNameChars) != std::string::npos) return {};
    ++next;
  }
  const bool ends = (following(next) & NameBytes()).none();
  if (ends) return {};
  return u"the name in the " + Text(inHeader ? u"header" : u"footer") +
         u" runs into the text after it, so it cannot be read without being given";
}

}  // namespace

Text DecodeRefusal(const DecodeLayout& layout) {
  const Text values = ValueReader(layout.options).ambiguity();
  return values.empty() ? TemplateRefusal(layout) : values;
}

Text DecodeMismatch::Message() const {
  return DecimalText(static_cast<int64_t>(line)) + u":" +
         DecimalText(static_cast<int64_t>(column)) + u": expected " + expected + u", found " + found;
}

DecodeResult DecodeIncludeText(ByteSource& text, const DecodeLayout& layout,
                               const ByteConsumer& out) {
  return Decoder(text, layout, out).Run();
}

}  // namespace vx
