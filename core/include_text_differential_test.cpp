// The engine against a plain, byte-at-a-time rendering of the same rules, over random inputs and
// random options, through both sinks and differently cut sources.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/engine_outputs.h"
#include "core/include_text.h"
#include "core/include_text_engine.h"
#include "core/include_text_plan.h"
#include "core/line_kernels.h"
#include "core/text.h"
#include "core/utf8.h"

namespace vx {
namespace {

constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();

// Builds one value's text straight from the options, with nothing precomputed, so that it can
// serve as the yardstick for FormatValue and, through PlainBuild, for the engine. A decimal width
// of 0 leaves the digits as they are; other widths go through FillLeftOrCut.
Text PlainValue(uint8_t value, const ConversionOptions& options) {
  switch (static_cast<int32_t>(options.numberBase)) {
    case 0:
      return options.binaryPrefix + FillLeftOrCut(BinaryText(value), 8, u"0");
    case 1: {
      Text digits = DecimalText(value);
      if (options.decimalWidth != 0) digits = FillLeftOrCut(digits, options.decimalWidth, u"0");
      return digits;
    }
    case 2: {
      Text digits = FillLeftOrCut(HexText(value), 2, u"0");
      if (options.lowercaseHex) {
        // Adding 32 turns 'A' to 'F' into 'a' to 'f'; the digits 0 to 9 sort below 'A' and stay.
        // This must come before the template is filled in, or the template's own capitals would
        // change too: 0xAF under "0X%s" gives "0Xaf".
        for (char16_t& digit : digits) digit = digit >= u'A' ? digit + 32 : digit;
      }
      if (options.hexTemplates.empty()) return digits;
      // The option counts from 0 and the field number from 1, so index 0 asks for field 1. The sum
      // is taken in 64 bits because an index of kMax32, which Options draws, would overflow 32;
      // that case yields an empty template.
      const int64_t item = int64_t{options.hexFormatIndex} + 1;
      const Text chosen =
          item > kMax32 ? Text() : FieldOf(options.hexTemplates, static_cast<int32_t>(item), u"|");
      // Each placeholder is replaced, so "%s%s" writes the digits twice, and a template without
      // one gives the same text for all 256 values.
      return ReplaceAll(chosen, u"%s", digits);
    }
    default:
      // Bases outside 0 to 2 give a value no text, yet PlainBuild still writes its prefix, commas
      // and line ends around it.
      return Text();
  }
}

// Walks the input with a column counted from 1 and the current line number. With two values per
// line, decimal numbers, the prefix "db " and CR LF, the bytes 1, 2, 3 give "db 1,2", a line end,
// then "db 3" with no line end, because only a full line is closed.
Text PlainBuild(const std::vector<uint8_t>& input, const ConversionOptions& options) {
  const auto mode = static_cast<int32_t>(options.lineNumberMode);
  Text text;
  int64_t column = 1;
  int32_t line = options.lineStart;
  for (size_t i = 0; i < input.size(); ++i) {
    const bool last = i + 1 == input.size();
    if (column == 1) {
      if (mode == 1) text += DecimalText(line);
      text += options.dataPrefix;
    }
    text += PlainValue(input[i], options);
    const bool comma = options.separator == ValueSeparator::Comma;
    // The input's last byte gets no comma in either mode. A line's last value gets one only under
    // arrayMode, where the list runs on across lines.
    if (!last && comma && (column < options.bytesPerLine || options.arrayMode)) text += u",";
    column += 1;
    // With bytesPerLine 0 or negative, the column is already past the limit after one byte, so
    // such options behave like one value per line.
    if (column > options.bytesPerLine) {
      column = 1;
      // The trailing number belongs to closing a line, so an unfinished last line goes without it,
      // whereas mode 1 numbers that line too, at its head.
      if (mode == 2) text += u";" + DecimalText(line);
      text += options.lineEnd == LineEnd::Lf ? u"\n" : u"\r\n";
      // The sum is made in 64 bits and cut back to 32, so the number wraps without signed
      // overflow: kMax32 plus 1 continues at kMin32. The engine gets the same by adding unsigned
      // bit patterns.
      line = LowBits32(int64_t{line} + options.lineStep);
    }
  }
  return text;
}

// Hands the bytes out in blocks of random sizes.
class RandomBlockSource final : public ByteSource {
 public:
  // Keeps references to the bytes and the generator, so both must outlive the source. Drawing
  // block sizes advances the caller's generator and thereby shifts whatever is drawn after it.
  RandomBlockSource(const std::vector<uint8_t>& bytes, std::mt19937& random, size_t largest)
      : bytes_(bytes), random_(random), largest_(largest) {}
  std::span<const uint8_t> NextBlock() override {
    if (next_ == bytes_.size()) return {};
    // The lower limit of 1 matters: an empty block means the end of the input, so a block of size
    // 0 would cut the text short. For the same reason largest must be at least 1.
    const size_t size = std::min(bytes_.size() - next_,
                                 std::uniform_int_distribution<size_t>(1, largest_)(random_));
    const auto block = std::span<const uint8_t>(bytes_).subspan(next_, size);
    next_ += size;
    return block;
  }

 private:
  const std::vector<uint8_t>& bytes_;
  std::mt19937& random_;
  size_t largest_;
  size_t next_ = 0;
};

// Draws options and inputs from one seeded generator, so a failing round comes back on the next
// run. The order of draws is part of that: an added or removed draw changes all later cases. The
// distributions are implementation-defined, so another standard library may see other cases.
class Randomizer {
 public:
  explicit Randomizer(uint32_t seed) : random_(seed) {}

  template <class T>
  const T& Pick(std::initializer_list<T> items) {
    // The reference points into the caller's braced list, which lives only until the end of the
    // full expression, so the result has to be copied at once. Repeating an item in the list
    // raises its odds.
    return items.begin()[Below(items.size())];
  }
  size_t Below(size_t bound) {
    // The bound must be at least 1; for 0, bound - 1 would wrap to the largest size_t and the
    // result could be anything.
    return std::uniform_int_distribution<size_t>(0, bound - 1)(random_);
  }
  int32_t Any32() { return static_cast<int32_t>(random_()); }

  // Short texts of blanks, letters, placeholders and characters outside ASCII, unpaired
  // surrogates included, so that pieces meet in every way.
  Text Piece() {
    // None of the parts contains '|', so the separators that Templates adds are the only ones and
    // its field count is known.
    static const char16_t* const kParts[] = {u"db ",      u"%",      u"$",      u"0x",
                                             u"h",        u"%s",     u"%S",     u"%%s",
                                             u"\t.byte ", u"\u00E9", u"\u20AC", u"\U0001F600"};
    Text text;
    const size_t parts = Below(4);
    for (size_t i = 0; i < parts; ++i) {
      switch (Below(6)) {
        case 0:
          // When the low half from the next case lands right after this one, the two form the
          // valid pair for U+1F600; otherwise each stays unpaired.
          text += char16_t{0xD83D};  // a high surrogate
          break;
        case 1:
          text += char16_t{0xDE00};  // a low surrogate
          break;
        default:
          text += kParts[Below(std::size(kParts))];
      }
    }
    return text;
  }

  // Draws from the whole range of the option fields, including values that no enumerator names and
  // numbers at the limits of 32 bits, since the engine has to agree with PlainBuild there as well.
  ConversionOptions Options() {
    ConversionOptions options;
    options.bytesPerLine =
        Below(3) == 0 ? Pick<int32_t>({kMin32, -7, -1, 0, 1, kMax32, 256, 257, 1000, Any32()})
                      : static_cast<int32_t>(1 + Below(20));
    // Modes -1 and 3 write no line numbers: PlainBuild tests only for 1 and 2, and MakePlan leaves
    // any other mode at NoLineNumber.
    options.lineNumberMode = static_cast<LineNumberMode>(Pick<int32_t>({-1, 0, 1, 1, 2, 2, 3}));
    options.lineStart = Pick<int32_t>({0, 1, -1, kMax32, kMin32, kMax32 - 1, Any32()});
    options.lineStep = Pick<int32_t>({0, 1, -1, 10, -10, kMax32, kMin32, Any32()});
    options.dataPrefix = Piece();
    options.numberBase = static_cast<NumberBase>(Pick<int32_t>({-1, 0, 1, 1, 2, 2, 2, 3}));
    options.binaryPrefix = Piece();
    // The widths lie on both sides of kFoldedFill, which is 64. For the value 255, width 40 needs
    // 37 zeros, which are folded into the value's text, while width 70 needs 67, which stay a
    // separate fill.
    options.decimalWidth = Pick<int32_t>({0, 0, 1, 2, 3, 4, 8, -1, kMin32, 40, 70, 300});
    options.hexTemplates = Templates();
    // Templates makes at most four fields, so these indexes fall before, inside and past the list.
    options.hexFormatIndex = Pick<int32_t>({-1, 0, 0, 1, 2, 3, kMax32, kMin32});
    options.arrayMode = Below(2) == 0;
    options.lowercaseHex = Below(3) == 0;
    options.lineEnd = Below(3) == 0 ? LineEnd::Lf : LineEnd::CrLf;
    options.separator = Below(4) == 0 ? ValueSeparator::None : ValueSeparator::Comma;
    return options;
  }

  // Options of the shapes that the line kernels cover, and a few beside them.
  ConversionOptions KernelOptions() {
    ConversionOptions options;
    options.bytesPerLine = Below(4) == 0 ? Pick<int32_t>({0, 64, 100, 255, 256, 1000, 5000})
                                         : static_cast<int32_t>(1 + Below(40));
    options.lineNumberMode = static_cast<LineNumberMode>(Pick<int32_t>({0, 0, 1, 2}));
    options.lineStart = Pick<int32_t>({0, 1, -1, kMax32, kMin32, Any32()});
    options.lineStep = Pick<int32_t>({1, -1, 10, kMax32, Any32()});
    options.dataPrefix =
        Pick<Text>({u"", u"db ", u".byte ", u"\t.db ", u"\u00E9 ", Text(30, u'p'), Text(70, u'x')});
    options.numberBase = static_cast<NumberBase>(Pick<int32_t>({0, 1, 1, 2, 2, 2}));
    options.binaryPrefix = Pick<Text>({u"%", u"0b", u"", u"b'", Text(60, u'b')});
    options.decimalWidth = Pick<int32_t>({0, 0, 0, 1, 2, 3, 3, 4, 8, 70});
    options.hexTemplates = Pick<Text>({u"", u"0x%s", u"$%s", u"%sh", u"0%sH", u"\\x%s", u"%s%s",
                                       u"db %s", u"\u20AC%s", u"%", u"x"});
    options.hexFormatIndex = 0;
    options.arrayMode = Below(2) == 0;
    options.lowercaseHex = Below(3) == 0;
    options.lineEnd = Below(2) == 0 ? LineEnd::Lf : LineEnd::CrLf;
    options.separator = Below(4) == 0 ? ValueSeparator::None : ValueSeparator::Comma;
    return options;
  }

  std::vector<uint8_t> Input(size_t largest) {
    // The length is anything from 0 to largest inclusive, so empty inputs occur too.
    std::vector<uint8_t> bytes(Below(largest + 1));
    const bool fewValues = Below(4) == 0;  // long runs of the same values
    for (uint8_t& byte : bytes) {
      byte = static_cast<uint8_t>(fewValues ? Pick<int>({0, 0x7F, 0xFF}) : Below(256));
    }
    return bytes;
  }

  std::mt19937& engine() { return random_; }

 private:
  Text Templates() {
    // A quarter of the draws have no templates at all, which selects the bare digits. The others
    // have one to four fields, any of which may be empty.
    if (Below(4) == 0) return Text();
    Text templates = Piece();
    const size_t more = Below(4);
    for (size_t i = 0; i < more; ++i) {
      templates += u'|';
      templates += Piece();
    }
    return templates;
  }

  std::mt19937 random_;
};

std::string Describe(const ConversionOptions& o) {
  // The enums are printed as numbers because the drawn values may lie outside their enumerators.
  return "bytesPerLine " + std::to_string(o.bytesPerLine) + ", mode " +
         std::to_string(static_cast<int32_t>(o.lineNumberMode)) + ", start " +
         std::to_string(o.lineStart) + ", step " + std::to_string(o.lineStep) + ", prefix " +
         testing::PrintToString(o.dataPrefix) + ", base " +
         std::to_string(static_cast<int32_t>(o.numberBase)) + ", binary prefix " +
         testing::PrintToString(o.binaryPrefix) + ", width " + std::to_string(o.decimalWidth) +
         ", templates " + testing::PrintToString(o.hexTemplates) + ", index " +
         std::to_string(o.hexFormatIndex) + ", array " + std::to_string(o.arrayMode) +
         ", lowercase " + std::to_string(o.lowercaseHex) + ", lf " +
         std::to_string(o.lineEnd == LineEnd::Lf) + ", separated " +
         std::to_string(o.separator == ValueSeparator::Comma);
}

// Checks one input under one set of options through every way of building.
void CheckAgainstPlain(Randomizer& random, const std::vector<uint8_t>& input,
                       const ConversionOptions& options) {
  SCOPED_TRACE(Describe(options) + ", " + std::to_string(input.size()) + " bytes");
  const Text expected = PlainBuild(input, options);

  EXPECT_EQ(BuildIncludeText(input, options), expected);
  // The bound is checked against the real length in UTF-16 units, the unit it is stated in.
  EXPECT_LE(expected.size(), IncludeTextLengthBound(input.size(), options));

  // With a largest size of 1, each block is a single byte, so all input reaches the engine through
  // the byte that Run holds back.
  RandomBlockSource blocks(input, random.engine(), random.Pick<size_t>({1, 3, 64, 5000}));
  TextSink textSink;
  BuildIncludeText(blocks, options, textSink);
  EXPECT_EQ(textSink.text(), expected);

  // Chunks of 1 to 3 bytes are shorter than some encoded characters (the euro sign takes three
  // bytes, U+1F600 four), so characters are split between chunks.
  const size_t chunkSize = random.Pick<size_t>({1, 2, 3, 7, 100, 4096, 65536});
  std::string utf8;
  bool shortChunkSeen = false;
  Utf8ChunkSink utf8Sink(
      [&](std::string_view chunk) {
        EXPECT_FALSE(shortChunkSeen) << "only the last chunk may be short";
        EXPECT_FALSE(chunk.empty());
        // Set from each chunk's size, so a chunk of any other size than chunkSize is accepted only
        // if nothing follows it.
        shortChunkSeen = chunk.size() != chunkSize;
        utf8.append(chunk);
        return true;
      },
      chunkSize);
  RandomBlockSource utf8Blocks(input, random.engine(), random.Pick<size_t>({1, 3, 64, 5000}));
  BuildIncludeText(utf8Blocks, options, utf8Sink);
  // Finish has to run before the comparison, because the tail of the text may still sit in the
  // sink's buffer.
  EXPECT_TRUE(utf8Sink.Finish());
  EXPECT_EQ(utf8, Utf8FromText(expected)) << "chunks of " << chunkSize;
}

TEST(IncludeTextDifferentialTest, MatchesPlainRenderingOverRandomInputsAndOptions) {
  Randomizer random(20240611);
  for (int round = 0; round < 3000; ++round) {
    const ConversionOptions options = random.Options();
    for (int value = 0; value < 256; ++value) {
      ASSERT_EQ(FormatValue(static_cast<uint8_t>(value), options),
                PlainValue(static_cast<uint8_t>(value), options))
          << Describe(options) << ", value " << value;
    }
    // Every 50th round may draw up to 20000 bytes, more than the largest block of 5000, so a long
    // text is also fed in several pieces; the other rounds stay short to keep the test quick.
    CheckAgainstPlain(random, random.Input(round % 50 == 0 ? 20000 : 300), options);
    // A failed EXPECT inside CheckAgainstPlain does not end this loop, so the check here stops it
    // after the first bad option set.
    if (HasFailure()) return;
  }
}

// Surrogate halves that meet only across pieces: the prefix's last unit and a value's first.
TEST(IncludeTextDifferentialTest, SurrogatesPairAcrossThePrefixAndTheValue) {
  Randomizer random(7);
  ConversionOptions options;
  options.dataPrefix = u"db \xD83D";
  options.numberBase = NumberBase::Hexadecimal;
  // Field 1 starts with the low half that completes the prefix's last unit, and field 2 is that
  // half alone. Only a line's first value follows the prefix; the later ones follow a comma, so
  // their low half stays unpaired.
  options.hexTemplates = u"\xDE00$%s|\xDE00";
  options.bytesPerLine = 3;
  for (int32_t index : {0, 1}) {
    options.hexFormatIndex = index;
    // These are upper limits for the drawn length, not exact sizes; only 0 is certain to give an
    // empty input.
    for (size_t size : {0, 1, 2, 3, 4, 5000, 70000}) {
      CheckAgainstPlain(random, random.Input(size), options);
    }
  }
}

class LineKernelTest : public testing::TestWithParam<KernelIsa> {};

// The text of input under plan through the engine (its kernel, if any), the input in blocks and
// the text in chunks of random sizes.
std::string EngineText(const Plan<char>& plan, const std::vector<uint8_t>& input,
                       Randomizer& random) {
  std::string utf8;
  Utf8ChunkSink sink(
      [&](std::string_view chunk) {
        utf8.append(chunk);
        return true;
      },
      random.Pick<size_t>({1, 100, 4096, 65536}));
  // The engine is run directly, not through BuildIncludeText, because the caller has put a chosen
  // kernel into the plan. Run closes its cursor before Finish hands out the rest.
  Utf8Output output(sink);
  // Block sizes near the line length matter because Run holds back each block's last byte. With 4
  // values per line, a block of 4 feeds 3 bytes and then 1, so no whole line is seen at once; a
  // block of 5 feeds 4, which can go to the kernel.
  const size_t perLine = plan.bytesPerLine;
  RandomBlockSource blocks(input, random.engine(),
                           random.Pick<size_t>({1, perLine, perLine + 1, 64, 65, 5000}));
  Engine<char, Utf8Output>(plan, output).Run(blocks);
  EXPECT_TRUE(sink.Finish());
  return utf8;
}

// Every kernel against the plain rendering, at sizes around every line and block boundary.
TEST_P(LineKernelTest, MatchesPlainRendering) {
  const KernelIsa isa = GetParam();
  if (!CanRunKernels(isa)) {
    GTEST_SKIP() << "not tested: this processor does not run the " << KernelIsaName(isa)
                 << " kernels";
  }
  Randomizer random(static_cast<uint32_t>(isa) * 7919u + 11u);
  int covered = 0;
  // Unfilled decimal, binary, filled decimal and hexadecimal lines written as one pattern, other
  // binary, other filled decimal, other hexadecimal.
  std::array<int, 7> shapes{};
  // AVX-512 lines written as blocks: nibbles, decimal places, bits.
  std::array<int, 3> blocks{};
  // Kernels that cover fewer shapes draw more option sets.
  for (int round = 0; round < 2500 || (covered <= 500 && round < 6000); ++round) {
    const ConversionOptions options = random.KernelOptions();
    Plan<char> plan = MakePlan<char>(options);
    // MakePlan has already chosen a kernel for the best instruction set here; this replaces it
    // with the one under test.
    plan.kernel = PlanLineKernel(plan, isa);
    // Without a kernel the engine would take its other paths, so the round would say nothing about
    // this isa and is not counted.
    if (plan.kernel.write == nullptr) continue;
    ++covered;
    const LineKernel& k = plan.kernel;
    ++shapes[k.unfilledDecimal  ? 0
             : k.lineUnits != 0 ? 1 + static_cast<size_t>(k.patternKind)
             : k.bitBits != 0   ? 4
             : k.lookups > 0    ? 5
                                : 6];
    if (k.blockKind != LineKernel::BlockKind::None) ++blocks[static_cast<size_t>(k.blockKind) - 1];
    const size_t perLine = plan.bytesPerLine;
    // Long lines get at most 3 per input and short ones up to 39, which keeps the inputs small.
    const size_t lines = random.Below(perLine > 100 ? 4 : 40);
    // Lands on a line boundary or just beside it: 3 lines of 16 give 47 to 50 bytes. Nothing is
    // subtracted when there are no lines, as the unsigned size could wrap below zero.
    const size_t size = lines * perLine + random.Pick<size_t>({0, 0, 1, 2}) -
                        (lines > 0 ? random.Pick<size_t>({0, 1}) : 0);
    std::vector<uint8_t> input(size);
    for (uint8_t& byte : input) byte = static_cast<uint8_t>(random.Below(256));
    SCOPED_TRACE(Describe(options) + ", " + std::to_string(size) + " bytes");
    ASSERT_EQ(EngineText(plan, input, random), Utf8FromText(PlainBuild(input, options)))
        << KernelIsaName(isa);
  }
  EXPECT_GT(covered, 500) << "the options drawn should mostly be kernel shapes";
  // Every shape that the isa's kernels cover is drawn: the x86 kernels cover all of them, the
  // WebAssembly ones all but unfilled decimal.
  std::array<bool, shapes.size()> covers{};
  covers.fill(true);
  if (isa == KernelIsa::Simd128) covers[0] = false;
  for (size_t shape = 0; shape < shapes.size(); ++shape) {
    if (covers[shape]) {
      EXPECT_GT(shapes[shape], 40) << "kernel shape " << shape << " not drawn";
    }
  }
  if (isa == KernelIsa::Avx512) {
    for (const int drawn : blocks) EXPECT_GT(drawn, 40) << "every kind of block should be drawn";
  }
}

// Binary, filled decimal and hexadecimal lines of a few values, which the AVX2 writer makes
// several at a time from one pattern (numbered lines one at a time): every count of lines up to a
// few blocks, with a byte more.
TEST_P(LineKernelTest, LinesOfFewValuesMatchPlainRendering) {
  const KernelIsa isa = GetParam();
  if (!CanRunKernels(isa)) {
    GTEST_SKIP() << "not tested: this processor does not run the " << KernelIsaName(isa)
                 << " kernels";
  }
  Randomizer random(5);
  for (const int32_t perLine : {1, 2, 3, 5, 8}) {
    for (const LineNumberMode mode :
         {LineNumberMode::NoLineNumber, LineNumberMode::NumberFirst, LineNumberMode::NumberAfter}) {
      for (const char16_t* prefix : {u"", u"db "}) {
        for (const int shape : {0, 1, 2, 3, 4, 5, 6, 7}) {
          ConversionOptions options;
          // Shapes 4 and 5: three decimal digits each; 6 and 7: hexadecimal.
          options.numberBase = shape < 4   ? NumberBase::Binary
                               : shape < 6 ? NumberBase::Decimal
                                           : NumberBase::Hexadecimal;
          // Set for all shapes but read only by the decimal ones, just as the template matters
          // only to the hexadecimal ones.
          options.decimalWidth = 3;
          options.hexTemplates = shape == 6 ? u"0x%s" : u"";
          options.hexFormatIndex = 0;
          options.lowercaseHex = shape == 7;
          options.bytesPerLine = perLine;
          options.lineNumberMode = mode;
          options.dataPrefix = prefix;
          options.lineEnd = (shape & 1) != 0 ? LineEnd::Lf : LineEnd::CrLf;
          options.separator = shape == 2 ? ValueSeparator::None : ValueSeparator::Comma;
          options.arrayMode = shape == 3;
          options.binaryPrefix = shape == 2 ? u"" : u"%";
          Plan<char> plan = MakePlan<char>(options);
          plan.kernel = PlanLineKernel(plan, isa);
          SCOPED_TRACE(Describe(options));
          // For AVX2 a kernel is required for each of these shapes, with several lines per pattern
          // exactly when lines are unnumbered. Elsewhere the kernel may be null, and the text must
          // still match by the engine's other paths.
          if (isa == KernelIsa::Avx2) {
            ASSERT_NE(plan.kernel.write, nullptr);
            EXPECT_EQ(plan.kernel.patternLines > 1, mode == LineNumberMode::NoLineNumber);
          }
          for (size_t lines = 0; lines <= 40; ++lines) {
            for (const size_t more : {0, 1}) {
              std::vector<uint8_t> input(lines * static_cast<size_t>(perLine) + more);
              for (uint8_t& byte : input) byte = static_cast<uint8_t>(random.Below(256));
              ASSERT_EQ(EngineText(plan, input, random), Utf8FromText(PlainBuild(input, options)))
                  << input.size() << " bytes";
            }
          }
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(, LineKernelTest,
                         testing::Values(KernelIsa::Simd128, KernelIsa::Avx2, KernelIsa::Avx512),
                         [](const testing::TestParamInfo<KernelIsa>& info) {
                           // GoogleTest builds the test names from this, so the isa names must be
                           // unique and consist of letters, digits and underscores.
                           return std::string(KernelIsaName(info.param));
                         });

// The shapes that each kernel is meant to cover do get it, so the test above tests them.
TEST(LineKernelCoverageTest, CoversTheCommonShapes) {
  // One option shape and whether the AVX2 and Simd128 kernels take it. AVX-512 has no column
  // because it is expected to take every case.
  struct Case {
    const char* name;
    NumberBase base;
    int32_t width;
    const char16_t* templates;
    bool avx2;
    bool simd128;
    ValueSeparator separator = ValueSeparator::Comma;
  };
  const Case cases[] = {
      {"hex template", NumberBase::Hexadecimal, 0, u"0x%s", true, true},
      {"plain hex", NumberBase::Hexadecimal, 0, u"", true, true},
      {"hex without separator", NumberBase::Hexadecimal, 0, u"%s", true, true,
       ValueSeparator::None},
      {"binary", NumberBase::Binary, 0, u"", true, true},
      {"filled decimal", NumberBase::Decimal, 3, u"", true, true},
      {"unfilled decimal", NumberBase::Decimal, 0, u"", true, false},
  };
  for (const Case& c : cases) {
    ConversionOptions options;
    options.numberBase = c.base;
    options.decimalWidth = c.width;
    options.hexTemplates = c.templates;
    options.hexFormatIndex = 0;
    options.bytesPerLine = 16;
    options.separator = c.separator;
    const Plan<char> plan = MakePlan<char>(options);
    for (const KernelIsa isa : {KernelIsa::Simd128, KernelIsa::Avx2, KernelIsa::Avx512}) {
      if (!CanRunKernels(isa)) continue;
      const bool expected =
          isa == KernelIsa::Avx512 || (isa == KernelIsa::Avx2 ? c.avx2 : c.simd128);
      EXPECT_EQ(PlanLineKernel(plan, isa).write != nullptr, expected)
          << c.name << ", " << KernelIsaName(isa);
    }
    // The scalar choice must leave the kernel null, which is what sends the engine to its slot and
    // general paths.
    EXPECT_EQ(PlanLineKernel(plan, KernelIsa::Scalar).write, nullptr) << c.name;
  }
}

}  // namespace
}  // namespace vx
