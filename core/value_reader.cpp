/*
 * Works out once, from the conversion options, how a written value looks, and reads values back by
 * that plan. The constructor builds a list of pieces: literal bytes, zero fill and digit groups.
 * If the options write values that cannot be told apart, it sets ambiguity_ and drops the pieces.
 * Otherwise it sums their length, and PlanCompact lays a short value of fixed form out as a
 * pattern and a mask of 16 bytes. Read walks the pieces in order and returns the byte's value, or
 * -1 where the data does not fit.
 */
#include "core/value_reader.h"

#include <bit>
#include <cstring>

#include "core/include_text.h"
#include "core/utf8.h"

namespace vx {
namespace {

// Zero fills up to this many digits are kept as literal text.
constexpr uint64_t kLiteralZeros = 64;

void AddLiteral(std::vector<ValuePiece>& pieces, TextView text, CarriedBytes carried) {
  // Lets callers pass the text around a group unchecked: a template that begins or ends with "%s"
  // has nothing there and gets no piece.
  if (text.empty()) return;
  pieces.push_back({ValuePiece::Kind::Literal, Utf8Of(text, carried), 0});
}

void AddGroup(std::vector<ValuePiece>& pieces, ValuePiece::Kind kind) {
  pieces.push_back({kind, {}, 0});
}

Text Quoted(TextView text) {
  constexpr size_t kShown = 40;
  Text quoted(u"'");
  quoted.append(WithControlsEscaped(text.substr(0, kShown)));
  if (text.size() > kShown) quoted.append(u"...");
  quoted.push_back(u'\'');
  return quoted;
}

// Why values written without a separator cannot be read back one by one, or the empty text.
// The decoder ends a short line's values where no value begins: at a line end.
Text RunTogether(const ConversionOptions& options) {
  if (options.numberBase == NumberBase::Decimal && options.decimalWidth == 0) {
    return u"decimal values without zero fill run together without a separator (1, 2 and 12 "
           u"are all written '12'; use --decimal-width 3)";
  }
  // One sample is enough: values share the text before their first digit group, and a value
  // without such text begins with a digit, not a line end.
  const Text first = FormatValue(0, options);
  if (!first.empty() && (first[0] == u'\n' || first[0] == u'\r')) {
    return u"without a separator, values that begin with " + Quoted(first.substr(0, 1)) +
           u" cannot be told from the end of a line";
  }
  return Text();
}

}  // namespace

ValueReader::ValueReader(const ConversionOptions& options, CarriedBytes carried) {
  using Kind = ValuePiece::Kind;
  switch (options.numberBase) {
    case NumberBase::Binary:
      AddLiteral(pieces_, options.binaryPrefix, carried);
      AddGroup(pieces_, Kind::Binary8);
      description_ = u"a value " + Quoted(options.binaryPrefix + u"00000000") + u" to " +
                     Quoted(options.binaryPrefix + u"11111111");
      break;
    case NumberBase::Decimal: {
      const int32_t width = options.decimalWidth;
      if (width == 0) {
        AddGroup(pieces_, Kind::DecimalAny);
        description_ = u"a value 0 to 255 without leading zeros";
      } else if (width < 0) {
        ambiguity_ = u"a negative decimal width writes every value as empty text";
      } else if (width < 3) {
        ambiguity_ = u"a decimal width of " + DecimalText(width) + u" cuts the digits (" +
                     (width == 1 ? Text(u"2, 25 and 255 are all written '2'")
                                 : Text(u"25 and 255 are both written '25'")) +
                     u")";
      } else {
        // A value up to 255 needs three digits, so the rest of the width is fill: width 5 writes 7
        // as "00007", read as the literal "00" and the group "007". From width 68 on the fill is
        // kept as a count, so that a huge width does not build a huge string.
        const uint64_t zeros = static_cast<uint64_t>(width) - 3;
        if (zeros > kLiteralZeros) {
          pieces_.push_back({Kind::Zeros, {}, zeros});
        } else if (zeros > 0) {
          pieces_.push_back({Kind::Literal, std::string(zeros, '0'), 0});
        }
        AddGroup(pieces_, Kind::Decimal3);
        description_ = width <= 12 ? u"a value " + Quoted(FillLeftOrCut(u"0", width, u"0")) +
                                         u" to " + Quoted(FillLeftOrCut(u"255", width, u"0"))
                                   : u"a value of " + DecimalText(width) + u" digits, 0 to 255";
      }
      break;
    }
    case NumberBase::Hexadecimal: {
      if (options.hexTemplates.empty()) {
        AddGroup(pieces_, Kind::Hex2);
        description_ = u"a value '00' to 'FF'";
        break;
      }
      const Text chosen = SelectedHexTemplate(options);
      if (chosen.find(u"%s") == Text::npos) {
        ambiguity_ = chosen.empty()
                         ? Text(u"no hexadecimal template is selected, so every value is empty")
                         : u"the hexadecimal template " + Quoted(chosen) +
                               u" has no %s, so every byte is written the same";
        break;
      }
      // Cut where ReplaceAll replaces: left to right, never overlapping.
      size_t from = 0;
      // For the template "0x%sh" the first match is at 2: "0x" becomes a literal, the group
      // follows, and from moves to 4. No further match is found, so the rest, "h", is added after
      // the loop.
      for (size_t at = chosen.find(u"%s"); at != Text::npos; at = chosen.find(u"%s", from)) {
        AddLiteral(pieces_, TextView(chosen).substr(from, at - from), carried);
        AddGroup(pieces_, Kind::Hex2);
        from = at + 2;
      }
      AddLiteral(pieces_, TextView(chosen).substr(from), carried);
      description_ = u"a value " + Quoted(ReplaceAll(chosen, u"%s", u"00")) + u" to " +
                     Quoted(ReplaceAll(chosen, u"%s", options.lowercaseHex ? u"ff" : u"FF"));
      break;
    }
    default:
      ambiguity_ = u"no number base is selected, so every value is empty";
  }
  if (options.separator == ValueSeparator::None) {
    // Has to be set before PlanCompact runs, which takes the separator from here.
    compact_.separatorBytes = 0;
    // An earlier reason is kept, since it already rules the options out with or without a
    // separator.
    if (ambiguity_.empty()) ambiguity_ = RunTogether(options);
  }
  if (!ambiguity_.empty()) {
    // Some pieces may be in the list by now, such as a binary group without a separator. With an
    // empty list Read returns -1 for any data.
    pieces_.clear();
    return;
  }
  for (const ValuePiece& piece : pieces_) {
    switch (piece.kind) {
      case Kind::Literal:
        fixedLength_ += piece.literal.size();
        break;
      case Kind::Zeros:
        fixedLength_ += piece.count;
        break;
      case Kind::DecimalAny:
        // One to three digits have no fixed length, so the sum is reset to 0 and no compact plan
        // is made.
        fixedLength_ = 0;
        return;
      default:
        fixedLength_ += GroupLength(piece.kind);
    }
  }
  PlanCompact();
}

size_t ValueReader::GroupLength(ValuePiece::Kind kind) {
  switch (kind) {
    case ValuePiece::Kind::Hex2:
      return 2;
    case ValuePiece::Kind::Binary8:
      return 8;
    case ValuePiece::Kind::Decimal3:
      return 3;
    default:
      return 0;
  }
}

// Reads GroupLength(kind) bytes without a bounds check; the caller makes sure that they are there,
// as Read does.
int ValueReader::ReadGroup(ValuePiece::Kind kind, const uint8_t* data) {
  switch (kind) {
    case ValuePiece::Kind::Hex2: {
      const unsigned high = kHexDigits[data[0]], low = kHexDigits[data[1]];
      return high > 15 || low > 15 ? -1 : static_cast<int>(high * 16 + low);
    }
    case ValuePiece::Kind::Binary8: {
      int value = 0;
      for (int i = 0; i < 8; ++i) {
        if (data[i] != '0' && data[i] != '1') return -1;
        value = value * 2 + (data[i] - '0');
      }
      return value;
    }
    case ValuePiece::Kind::Decimal3: {
      const unsigned a = kDecimalDigits[data[0]], b = kDecimalDigits[data[1]],
                     c = kDecimalDigits[data[2]];
      if (a > 9 || b > 9 || c > 9) return -1;
      // Three digits reach 999, so the range needs its own test: "255" is accepted and "256" gives
      // -1.
      const unsigned value = a * 100 + b * 10 + c;
      return value > 255 ? -1 : static_cast<int>(value);
    }
    default:
      return -1;
  }
}

// The caller should look at length after a match, because the early returns leave it untouched.
int ValueReader::Read(const uint8_t* data, size_t size, size_t* length) const {
  size_t at = 0;
  int value = -1;
  for (const ValuePiece& piece : pieces_) {
    switch (piece.kind) {
      case ValuePiece::Kind::Literal:
        // The subtraction cannot wrap: at moves on after the bytes were checked to be there, so it
        // stays within size.
        if (size - at < piece.literal.size() ||
            std::memcmp(data + at, piece.literal.data(), piece.literal.size()) != 0) {
          return -1;
        }
        at += piece.literal.size();
        break;
      case ValuePiece::Kind::Zeros:
        for (uint64_t i = 0; i < piece.count; ++i, ++at) {
          if (at == size || data[at] != '0') return -1;
        }
        break;
      case ValuePiece::Kind::DecimalAny: {
        size_t digits = 0;
        unsigned number = 0;
        // Looks at a fourth digit so that "1234" is refused as a whole and not read as 123 with a
        // 4 left over.
        while (digits < 4 && at + digits < size && kDecimalDigits[data[at + digits]] <= 9) {
          number = number * 10 + kDecimalDigits[data[at + digits]];
          ++digits;
        }
        // Leading zeros are refused because values of this form are written without them: "0"
        // passes, "07" does not.
        if (digits == 0 || digits > 3 || number > 255 || (digits > 1 && data[at] == '0')) return -1;
        value = static_cast<int>(number);
        at += digits;
        break;
      }
      default: {
        const size_t groupLength = GroupLength(piece.kind);
        if (size - at < groupLength) return -1;
        const int group = ReadGroup(piece.kind, data + at);
        // A template that holds "%s" more than once repeats the same digits.
        if (group < 0 || (value >= 0 && group != value)) return -1;
        value = group;
        at += groupLength;
      }
    }
  }
  *length = at;
  return value;
}

void ValueReader::PlanCompact() {
  // The pattern is copied into 64-bit words in which the first byte of the text is meant to be the
  // lowest, as on a little-endian machine. Elsewhere no plan is made and values are read by their
  // pieces.
  if constexpr (std::endian::native != std::endian::little) return;
  // One byte is kept for a separator even if there is none, so a value may take at most 15 of the
  // 16 bytes.
  if (fixedLength_ == 0 || fixedLength_ + 1 > 16) return;
  uint8_t pattern[16] = {};
  // A mask byte of FF marks a place that must equal the pattern. Digits and the bytes behind the
  // unit keep 00 and stay open.
  uint8_t mask[16] = {};
  size_t at = 0;
  int groups = 0;
  for (const ValuePiece& piece : pieces_) {
    if (piece.kind == ValuePiece::Kind::Literal) {
      std::memcpy(pattern + at, piece.literal.data(), piece.literal.size());
      std::memset(mask + at, 0xFF, piece.literal.size());
      at += piece.literal.size();
    } else {
      // The plan has room for one group, and a second would also have to be compared with the
      // first. This return may leave group and groupAt filled in, so they mean something only when
      // usable is set.
      if (piece.kind == ValuePiece::Kind::Zeros || ++groups > 1) return;
      compact_.group = piece.kind;
      compact_.groupAt = at;
      at += GroupLength(piece.kind);
    }
  }
  if (compact_.separatorBytes != 0) {
    pattern[at] = ',';
    mask[at] = 0xFF;
  }
  // The distance from one value to the next: "$%s" with a one-byte separator has groupAt 1, the
  // comma at 3 and a unit of 4.
  compact_.unit = at + compact_.separatorBytes;
  std::memcpy(&compact_.patternLow, pattern, 8);
  std::memcpy(&compact_.patternHigh, pattern + 8, 8);
  std::memcpy(&compact_.maskLow, mask, 8);
  std::memcpy(&compact_.maskHigh, mask + 8, 8);
  // Set last, after every early return, so that a plan given up halfway is not taken for a
  // complete one.
  compact_.usable = true;
}

}  // namespace vx
