// Reading back what the conversion writes, over random option sets, styles and inputs: the
// bytes come back wherever the options are decodable, and the refusal stands exactly where two
// inputs give the same text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/include_decoder.h"
#include "core/include_text.h"
#include "core/style.h"
#include "core/utf8.h"

namespace vx {
namespace {

// A fixed seed repeats the same rounds with the same standard library, but the distribution may
// give other numbers with another one. An added or removed draw changes all the rounds after it.
class Randomizer {
 public:
  explicit Randomizer(uint32_t seed) : random_(seed) {}

  // Gives 0 to bound - 1. The bound must be at least 1, since 0 - 1 wraps to the largest size_t.
  size_t Below(size_t bound) {
    return std::uniform_int_distribution<size_t>(0, bound - 1)(random_);
  }
  // Below(100) gives 0 to 99, so 30 percent means the 30 results from 0 to 29.
  bool Chance(int percent) { return static_cast<int>(Below(100)) < percent; }
  template <class T>
  T Pick(std::initializer_list<T> items) {
    // An item listed twice is twice as likely. The list is built before the choice, so random
    // calls inside it use up draws even when their item is not picked.
    return items.begin()[Below(items.size())];
  }

  // Short texts made of pieces that look like the parts around them: separators, digits, line
  // ends, placeholders, characters outside ASCII and unpaired surrogates.
  Text Piece(std::initializer_list<const char16_t*> parts, size_t most) {
    Text text;
    // The count runs from 0 to most inclusive, so an empty text is possible. Neighbouring parts
    // may join into something new: \xD83D followed by \xDE00 is the pair for U+1F600.
    const size_t count = Below(most + 1);
    for (size_t i = 0; i < count; ++i) text += parts.begin()[Below(parts.size())];
    return text;
  }

  // Sizes cluster around the ends of lines: with 16 per line they include 15, 16, 17 and 32.
  // perLine must be at least 1, or perLine - 1 wraps to a huge size. About one input in 80 has
  // 70000 bytes or more.
  std::vector<uint8_t> Input(size_t perLine) {
    // Now and then a text longer than the decoder's window.
    const size_t size = Pick<size_t>({0, 1, perLine - 1, perLine, perLine + 1, 2 * perLine,
                                      Below(400), Chance(10) ? 70000 + Below(9) : 5});
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random_());
    return bytes;
  }

  int32_t Any32() { return static_cast<int32_t>(random_()); }

 private:
  std::mt19937 random_;
};

// The parts a piece of the options or a template is made of.
#define VX_TEXT_PARTS                                                                       \
  u"db ", u"\t.byte ", u",", u";", u"0", u"1", u"7F", u"x", u"h", u"$", u"%", u"%s", u"%S", \
      u"%%s", u" ", u"\u00E9", u"\U0001F600", u"\xD83D", u"\xDE00", u"\n", u"\r\n"
#define VX_TEMPLATE_PARTS \
  VX_TEXT_PARTS, u"${name}", u"${size}", u"${last}", u"$$", u"{", u"};", u"_len = "

// About 30 percent of the layouts start from a built-in style, 35 percent get a random header and
// footer, and the rest keep the defaults. The options are then changed one by one, each with its
// own chance, but a built-in header and footer stay as they are, which IsBuiltInTemplate depends
// on.
DecodeLayout RandomLayout(Randomizer& r) {
  DecodeLayout layout;
  if (r.Chance(30)) {
    const auto styles = BuiltInStyles();
    const Style& style = styles[r.Below(styles.size())];
    layout.options = style.options;
    layout.header = style.header;
    layout.footer = style.footer;
  } else if (r.Chance(50)) {
    // A hand-written style group.
    layout.header = r.Piece({VX_TEMPLATE_PARTS}, 5);
    layout.footer = r.Piece({VX_TEMPLATE_PARTS}, 5);
  }
  ConversionOptions& o = layout.options;
  if (r.Chance(70))
    o.numberBase =
        r.Pick({NumberBase::Binary, NumberBase::Decimal, NumberBase::Hexadecimal,
                NumberBase::Hexadecimal, static_cast<NumberBase>(-1), static_cast<NumberBase>(3)});
  if (r.Chance(70))
    o.bytesPerLine = r.Pick<int32_t>({1, 2, 3, 7, 16, -5, static_cast<int32_t>(r.Below(40) + 1)});
  if (r.Chance(60)) o.dataPrefix = r.Piece({VX_TEXT_PARTS}, 3);
  if (r.Chance(50)) o.binaryPrefix = r.Piece({VX_TEXT_PARTS}, 2);
  // Widths 1, 2 and -1 make decimal values share a text and so lead to refusals; 70 pads far
  // beyond the three digits a byte needs.
  if (r.Chance(50)) o.decimalWidth = r.Pick<int32_t>({0, 0, 1, 2, 3, 4, 70, -1});
  if (r.Chance(60)) {
    // Four pieces hold at most four '|' and so at most five templates, which puts index 9 past the
    // end of the list.
    o.hexTemplates = r.Piece({VX_TEXT_PARTS, u"|", u"%s", u"0x%s"}, 4);
    o.hexFormatIndex = r.Pick<int32_t>({-1, 0, 0, 1, 2, 9});
  }
  if (r.Chance(50)) {
    o.lineNumberMode = r.Pick({LineNumberMode::NoLineNumber, LineNumberMode::NumberFirst,
                               LineNumberMode::NumberAfter, static_cast<LineNumberMode>(-1)});
    // Starting at INT32_MAX with a step of 10 leaves the 32-bit range at the second line, so
    // writer and reader have to continue the numbers in the same way.
    o.lineStart = r.Pick<int32_t>({0, 10, -3, INT32_MAX, r.Any32()});
    o.lineStep = r.Pick<int32_t>({1, 10, 0, -7, r.Any32()});
  }
  // Flipped rather than set, so a built-in style is also tried against its own setting.
  if (r.Chance(50)) o.arrayMode = !o.arrayMode;
  if (r.Chance(30)) o.lowercaseHex = true;
  if (r.Chance(30)) o.lineEnd = LineEnd::Lf;
  if (r.Chance(20)) o.separator = ValueSeparator::None;
  // The name is set in every layout because Convert dereferences it without a check.
  layout.name = r.Pick<const char16_t*>({u"data", u"x", u"logo_png", u"_1"});
  return layout;
}

// The text the conversion writes: the header, the lines, the last line ended when a footer
// follows, the footer; each part encoded on its own, as it is written.
std::string Convert(const std::vector<uint8_t>& input, const DecodeLayout& layout) {
  const ConversionOptions& o = layout.options;
  const TemplateValues values{*layout.name, input.size()};
  std::string text = Utf8FromText(ExpandTemplate(layout.header, values, o.lineEnd));
  // Encoding the parts separately keeps a high surrogate at the end of the header from pairing
  // with a low one at the start of the data.
  text += Utf8FromText(BuildIncludeText(input, o));
  // The footer starts on a line of its own.
  const auto perLine = static_cast<size_t>(std::max(o.bytesPerLine, 1));
  // A full last line has already been ended by the conversion. With 3 per line, 6 bytes need no
  // further line end before the footer, but 7 bytes do. Without input only the header decides, and
  // no text at all counts as a line start.
  const bool atLineStart =
      input.empty() ? text.empty() || text.back() == '\n' : input.size() % perLine == 0;
  if (!layout.footer.empty() && !atLineStart) text += o.lineEnd == LineEnd::Lf ? "\n" : "\r\n";
  text += Utf8FromText(ExpandTemplate(layout.footer, values, o.lineEnd));
  return text;
}

class TextSource final : public ByteSource {
 public:
  TextSource(const std::string& text, Randomizer& r) : text_(text), random_(r) {}
  std::span<const uint8_t> NextBlock() override {
    // Each call draws a new size, so one text is cut into unequal blocks. The draws come from the
    // test's own Randomizer, so the number of blocks the decoder asks for also shifts the rounds
    // that follow.
    const size_t size = std::min(text_.size() - next_, random_.Pick<size_t>({1, 7, 4096, 1 << 20}));
    const auto* data = reinterpret_cast<const uint8_t*>(text_.data()) + next_;
    next_ += size;
    return {data, size};
  }

 private:
  const std::string& text_;
  Randomizer& random_;
  size_t next_ = 0;
};

std::string Describe(const DecodeLayout& layout) {
  const ConversionOptions& o = layout.options;
  // The brackets make empty texts and spaces at the ends visible in a failure report.
  auto q = [](const Text& t) {
    std::string quoted(1, '[');
    quoted += Utf8FromText(t);
    quoted += ']';
    return quoted;
  };
  return "base " + std::to_string(static_cast<int>(o.numberBase)) + ", per line " +
         std::to_string(o.bytesPerLine) + ", prefix " + q(o.dataPrefix) + ", binary prefix " +
         q(o.binaryPrefix) + ", width " + std::to_string(o.decimalWidth) + ", templates " +
         q(o.hexTemplates) + " #" + std::to_string(o.hexFormatIndex) + ", numbers " +
         std::to_string(static_cast<int>(o.lineNumberMode)) + " from " +
         std::to_string(o.lineStart) + " step " + std::to_string(o.lineStep) +
         (o.arrayMode ? ", array" : "") +
         (o.separator == ValueSeparator::None ? ", no separator" : "") + ", header " +
         q(layout.header) + ", footer " + q(layout.footer) + ", name " +
         (layout.name ? q(*layout.name) : "(none)");
}

// Compares header and footer only, so a built-in style whose options were changed still counts.
bool IsBuiltInTemplate(const DecodeLayout& layout) {
  for (const Style& style : BuiltInStyles()) {
    if (style.header == layout.header && style.footer == layout.footer) return true;
  }
  return false;
}

// Empty text counts like any other, so options that write each value as nothing return true at
// value 1.
bool TwoBytesShareAText(const ConversionOptions& options) {
  std::vector<Text> seen;
  for (int value = 0; value < 256; ++value) {
    const Text text = FormatValue(static_cast<uint8_t>(value), options);
    if (std::find(seen.begin(), seen.end(), text) != seen.end()) return true;
    seen.push_back(text);
  }
  return false;
}

// Each round ends in one of four ways: values that run together without a separator, a refusal
// caused by the templates, a refusal because two bytes share a text, or a full round trip. The
// separator case comes first because there the single values may all differ and still be ambiguous
// in a row.
TEST(IncludeRoundTrip, DecodingGivesBackTheBytesExactlyWhereTheTextDeterminesThem) {
  Randomizer r(20261224);
  int decodable = 0, refused = 0, templateRefused = 0, runTogether = 0;
  for (int round = 0; round < 3000; ++round) {
    DecodeLayout layout = RandomLayout(r);
    const Text refusal = MessageOf(CheckDecodable(layout));
    if (!refusal.empty() && refusal.find(u"without a separator") != Text::npos) {
      ++runTogether;
      const ConversionOptions& o = layout.options;
      ASSERT_EQ(o.separator, ValueSeparator::None) << Utf8FromText(refusal);
      // Without a separator 1 and 2 are written 12, just like the single byte 12. At least 3
      // values per line are needed, since with 2 the first input would fill its line and the other
      // would not.
      if (o.numberBase == NumberBase::Decimal && o.bytesPerLine >= 3) {
        ASSERT_EQ(BuildIncludeText(std::vector<uint8_t>{1, 2}, o),
                  BuildIncludeText(std::vector<uint8_t>{12}, o))
            << Utf8FromText(refusal);
      }
      continue;
    }
    if (!refusal.empty() && !TwoBytesShareAText(layout.options)) {
      // Where a number or a name taken from the text runs into what follows it, the reader
      // cannot tell where it ends while reading.
      ++templateRefused;
      ASSERT_TRUE(refusal.find(u"${size}") != Text::npos ||
                  refusal.find(u"${last}") != Text::npos || refusal.find(u"name") != Text::npos)
          << Utf8FromText(refusal);
      continue;
    }
    if (!refusal.empty()) {
      ++refused;
      // Two inputs that give one text.
      std::vector<uint8_t> a{0}, b{0};
      for (int value = 1; value < 256; ++value) {
        if (FormatValue(static_cast<uint8_t>(value), layout.options) ==
            FormatValue(0, layout.options)) {
          b[0] = static_cast<uint8_t>(value);
          break;
        }
      }
      if (b[0] == 0) {
        // The shared text is that of two other bytes; the decimal widths 1 and 2 share "25".
        a[0] = 25;
        b[0] = 255;
      }
      ASSERT_NE(a, b);
      // Both inputs hold one byte, so ${size} expands alike and only the value's text could tell
      // them apart.
      ASSERT_EQ(Convert(a, layout), Convert(b, layout)) << Utf8FromText(refusal);
      continue;
    }
    ++decodable;
    // The other direction of the rule: options that are accepted must write all 256 bytes
    // differently.
    ASSERT_FALSE(TwoBytesShareAText(layout.options));
    const std::vector<uint8_t> input =
        r.Input(static_cast<size_t>(std::max(layout.options.bytesPerLine, 1)));
    const std::string text = Convert(input, layout);
    // The built-in templates also read back without being told the name.
    if (IsBuiltInTemplate(layout) && r.Chance(50)) {
      layout.name.reset();
      // A layout that is decodable with its name can be refused without it, so it is checked
      // again. The text was made before the name was cleared.
      if (!CheckDecodable(layout)) continue;
    }
    TextSource source(text, r);
    std::vector<uint8_t> decoded;
    const DecodeResult result =
        DecodeIncludeText(source, layout, [&](std::span<const uint8_t> chunk) {
          decoded.insert(decoded.end(), chunk.begin(), chunk.end());
          return true;
        });
    ASSERT_EQ(result.outcome, DecodeResult::Outcome::Decoded)
        << "round " << round << ": " << Utf8FromText(result.mismatch.Message()) << "\n"
        << Describe(layout) << "\ntext: [" << text << "]";
    ASSERT_EQ(decoded, input) << "round " << round << "\n"
                              << Describe(layout) << "\ntext: [" << text << "]";
    EXPECT_EQ(result.bytes, input.size());
  }
  // These bounds fail the test if the random layouts stop reaching one of the four ways, which
  // would otherwise pass unnoticed. The last one keeps template refusals rare, below 100 for 1000
  // decodable layouts.
  EXPECT_GT(decodable, 500);
  EXPECT_GT(refused, 100);
  EXPECT_GT(templateRefused, 0);
  EXPECT_GT(runTogether, 0);
  EXPECT_LT(templateRefused, decodable / 10);
}

// The text with what the decoder lets pass folded away: letters in either case, LF or CR LF, a
// byte order mark, a last line end.
std::string Folded(std::string text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  std::string folded;
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a CR directly before an LF is dropped. A CR standing alone stays and still counts as a
    // difference.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which bytes above 0x7F can be as plain char.
    folded.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(text[i]))));
  }
  // Removes one line end only, and after the loop, when CR LF has already become LF. A second
  // empty line at the end still counts.
  if (!folded.empty() && folded.back() == '\n') folded.pop_back();
  return folded;
}

// Texts changed at random: each is refused, or read as bytes whose text it is.
TEST(IncludeRoundTrip, AChangedTextIsRefusedOrReadAsTheBytesItStandsFor) {
  Randomizer r(1225);
  int mismatches = 0, decodedAnyway = 0;
  for (int round = 0; round < 3000; ++round) {
    DecodeLayout layout = RandomLayout(r);
    if (!CheckDecodable(layout)) continue;
    const std::vector<uint8_t> input =
        r.Input(static_cast<size_t>(std::max(layout.options.bytesPerLine, 1)));
    std::string text = Convert(input, layout);
    // One to three changes, which may cancel each other or replace a character with itself. The
    // text can therefore stay valid or even unchanged.
    const size_t changes = 1 + r.Below(3);
    for (size_t i = 0; i < changes; ++i) {
      // The position may be the end of the text, where an insertion is valid but there is nothing
      // to erase or overwrite, hence the size checks below.
      const size_t at = text.empty() ? 0 : r.Below(text.size() + 1);
      const char c = r.Pick({',', ';', '\n', '\r', '0', '9', 'F', 'x', ' ', '\xC3'});
      switch (r.Below(3)) {
        case 0:
          text.insert(at, 1, c);
          break;
        case 1:
          if (at < text.size()) text.erase(at, 1);
          break;
        default:
          if (at < text.size()) text[at] = c;
      }
    }
    TextSource source(text, r);
    std::vector<uint8_t> decoded;
    const DecodeResult result =
        DecodeIncludeText(source, layout, [&](std::span<const uint8_t> chunk) {
          decoded.insert(decoded.end(), chunk.begin(), chunk.end());
          return true;
        });
    if (result.outcome == DecodeResult::Outcome::Mismatch) {
      ++mismatches;
      EXPECT_GE(result.mismatch.line, 1u);
      EXPECT_GE(result.mismatch.column, 1u);
      continue;
    }
    ASSERT_EQ(result.outcome, DecodeResult::Outcome::Decoded);
    ++decodedAnyway;
    // Compared with the changed text, not with the original input, since 0x01 turned into 0x09 is
    // a valid text for another byte.
    ASSERT_EQ(Folded(Convert(decoded, layout)), Folded(text))
        << "round " << round << "\n"
        << Describe(layout) << "\ntext: [" << text << "]";
  }
  EXPECT_GT(mismatches, 1000);
  EXPECT_GT(decodedAnyway, 10);
}

}  // namespace
}  // namespace vx
