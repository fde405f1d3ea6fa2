/*
 * Tests that pin down how vxt reads its command line, from single numbers up to whole argument
 * lists with their refusals. Cases go through the Parse helper or straight to ParseVxtArguments,
 * and then compare fields of the returned VxtArguments or the exact text of the failure. Two tests
 * walk the table behind VxtFlags() instead of naming flags, so a new row is covered as soon as it
 * is added. The tests share no state, and each builds its own argument list.
 */
#include "cli/vxt_arguments.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <vector>

#include "core/utf8.h"

namespace vx {
namespace {

// Turns literals into the Text objects that ParseVxtArguments takes as a span. The vector ends
// with this call, which is fine because VxtArguments holds Text and not views. The short checks
// below dereference the result directly, so they fit only command lines that are expected to
// parse.
Result<VxtArguments> Parse(std::initializer_list<const char16_t*> words) {
  std::vector<Text> arguments;
  for (const char16_t* word : words) arguments.emplace_back(word);
  return ParseVxtArguments(arguments);
}

// The sign comes before the base mark, so "-$10" is minus hexadecimal 10, which is -16, while
// "$-1" is malformed. Leading zeros do not mean octal: "007" is 7.
TEST(ParseStrictIntegerTest, ReadsWholeNumbersInTheFieldNotations) {
  struct Case {
    const char16_t* text;
    std::optional<int32_t> value;
  };
  // The limits are not symmetrical: 2147483648 is refused, yet the same magnitude with a minus is
  // INT32_MIN. 4294967296 is 2 to the power 32, which would turn into 0 if the upper bits were
  // merely dropped, so it shows that the range is really checked.
  const Case cases[] = {
      {u"0", 0},
      {u"16", 16},
      {u"+7", 7},
      {u"-17", -17},
      {u"007", 7},
      {u"$ff", 255},
      {u"$FF", 255},
      {u"-$10", -16},
      {u"%101", 5},
      {u"2147483647", 2147483647},
      {u"-2147483648", INT32_MIN},
      {u"$7FFFFFFF", 2147483647},
      {u"-$80000000", INT32_MIN},
      // Malformed, or beyond 32 bits: refused instead of read leniently.
      {u"", std::nullopt},
      {u"-", std::nullopt},
      {u"$", std::nullopt},
      {u"%", std::nullopt},
      {u"12abc", std::nullopt},
      {u" 12", std::nullopt},
      {u"12 ", std::nullopt},
      {u"1e3", std::nullopt},
      {u"12.5", std::nullopt},
      {u"0x10", std::nullopt},
      {u"%12", std::nullopt},
      {u"$-1", std::nullopt},
      {u"+-3", std::nullopt},
      {u"2147483648", std::nullopt},
      {u"-2147483649", std::nullopt},
      {u"4294967296", std::nullopt},
      {u"99999999999999999999999", std::nullopt},
  };
  for (const Case& c : cases) {
    // The literals are UTF-16, so the text is converted to UTF-8 to make a failing case readable
    // in the test log.
    EXPECT_EQ(ParseStrictInteger(c.text), c.value) << Utf8FromText(c.text);
  }
}

// One command line carries ten flags, so a flag that stored its value in a neighbour's field or
// swallowed the argument after its value would show up here.
TEST(ParseVxtArgumentsTest, EveryFlagSetsItsOverride) {
  const Result<VxtArguments> parsed =
      Parse({u"--base",         u"hex",   u"--per-line",      u"16", u"--prefix",        u"  db ",
             u"--hex-format",   u"0x%s",  u"--binary-prefix", u"0b", u"--decimal-width", u"3",
             u"--line-numbers", u"after", u"--start",         u"-5", u"--step",          u"$10",
             u"--array",        u"in.bin"});
  // ASSERT and not EXPECT: a refused command line leaves no value, and the dereferences below need
  // one.
  ASSERT_TRUE(parsed.has_value());
  const OptionOverrides& o = parsed->overrides;
  EXPECT_EQ(o.numberBase, NumberBase::Hexadecimal);
  EXPECT_EQ(o.bytesPerLine, 16);
  EXPECT_EQ(o.dataPrefix, u"  db ");  // used exactly, blanks included
  EXPECT_EQ(o.hexTemplate, u"0x%s");
  EXPECT_EQ(o.binaryPrefix, u"0b");
  EXPECT_EQ(o.decimalWidth, 3);
  EXPECT_EQ(o.lineNumberMode, LineNumberMode::NumberAfter);
  // "-5" looks like a flag, but the argument after --start is taken as its value whatever it
  // begins with.
  EXPECT_EQ(o.lineStart, -5);
  // "$10" is hexadecimal, hence 16 and not 10.
  EXPECT_EQ(o.lineStep, 16);
  EXPECT_EQ(o.arrayMode, true);
  EXPECT_EQ(parsed->inputs, std::vector<Text>{u"in.bin"});
  EXPECT_EQ(parsed->settingsSource, SettingsSource::CurrentFolder);
  EXPECT_FALSE(parsed->outputPath);
}

// Covers the flags outside the stored options, which land in TextAroundOverrides, together with
// two that do go to the overrides, --lowercase and --eol. The templates are stored unexpanded:
// "${name}:" comes back as it was written.
TEST(ParseVxtArgumentsTest, StyleSliceAndLineFlagsSetTheirValues) {
  const Result<VxtArguments> parsed =
      Parse({u"--style", u"nasm", u"--name", u"tbl", u"--header", u"${name}:", u"--footer",
             u"; ${size}", u"--lowercase", u"--eol", u"lf", u"--max-line", u"80", u"--offset",
             u"-$10", u"--length", u"5000000000", u"in.bin"});
  ASSERT_TRUE(parsed.has_value()) << Utf8FromText(parsed.error());
  const TextAroundOverrides& a = parsed->around;
  EXPECT_EQ(a.style, u"nasm");
  EXPECT_EQ(a.name, u"tbl");
  EXPECT_EQ(a.header, u"${name}:");
  EXPECT_EQ(a.footer, u"; ${size}");
  EXPECT_EQ(a.maxLine, 80);
  // A negative offset survives parsing as -16. It means a distance from the end, which cannot be
  // worked out until the size of the input is known.
  EXPECT_EQ(a.offset, -16);
  // 5000000000 is above 4294967295, the largest unsigned 32-bit value, so a length squeezed
  // through 32 bits would fail here.
  EXPECT_EQ(a.length, 5000000000u);
  EXPECT_EQ(parsed->overrides.lowercaseHex, true);
  EXPECT_EQ(parsed->overrides.lineEnd, LineEnd::Lf);
  EXPECT_EQ(Parse({u"--eol=crlf", u"f"})->overrides.lineEnd, LineEnd::CrLf);
  EXPECT_FALSE(a.bare);
  EXPECT_TRUE(Parse({u"--table-only", u"f"})->around.bare);
  // Addresses as assemblers write them, and "end" for the rest of the input.
  EXPECT_EQ(Parse({u"--offset", u"0x8010", u"f"})->around.offset, 0x8010);
  // The suffix K multiplies by 1024: 2 * 1024 = 2048.
  EXPECT_EQ(Parse({u"--length", u"2K", u"f"})->around.length, 2048u);
  // "end" does not store a number but clears the field, so it also undoes the 9 given before it.
  EXPECT_EQ(Parse({u"--length", u"9", u"--length", u"end", u"f"})->around.length, std::nullopt);
}

// The same notation with limits moved to 64 bits: "$100000000" is 2 to the power 32 and must come
// through whole. 18446744073709551616 is 2 to the power 64, which would wrap to 0 in an unsigned
// 64-bit sum, so overflow has to be noticed while the digits are read.
TEST(ParseStrictInteger64Test, ReadsOffsetsBeyondThirtyTwoBits) {
  EXPECT_EQ(ParseStrictInteger64(u"9223372036854775807"), INT64_MAX);
  EXPECT_EQ(ParseStrictInteger64(u"-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(ParseStrictInteger64(u"$100000000"), int64_t{1} << 32);
  EXPECT_EQ(ParseStrictInteger64(u"9223372036854775808"), std::nullopt);
  EXPECT_EQ(ParseStrictInteger64(u"-9223372036854775809"), std::nullopt);
  EXPECT_EQ(ParseStrictInteger64(u"18446744073709551616"), std::nullopt);
  EXPECT_EQ(ParseStrictInteger64(u"abc"), std::nullopt);
}

// An empty optional is what lets the stored option stand. If the parser filled in a default value
// here, that default would silently replace the user's setting.
TEST(ParseVxtArgumentsTest, NothingGivenOverridesNothing) {
  const Result<VxtArguments> parsed = Parse({u"in.bin"});
  ASSERT_TRUE(parsed.has_value());
  const OptionOverrides& o = parsed->overrides;
  EXPECT_FALSE(o.numberBase || o.bytesPerLine || o.dataPrefix || o.hexTemplate || o.binaryPrefix ||
               o.decimalWidth || o.lineNumberMode || o.lineStart || o.lineStep || o.arrayMode);
}

// The words are tied to the enumerators by position, so reordering either the word list of a flag
// or its enumeration would change what a word means. This test fixes the numbers: "hex" must be 2
// and "first" must be 1.
TEST(ParseVxtArgumentsTest, WordValuesMapToListPositions) {
  struct Case {
    const char16_t* flag;
    const char16_t* word;
    int32_t position;
  };
  const Case cases[] = {
      {u"--base", u"bin", 0},           {u"--base", u"dec", 1},
      {u"--base", u"hex", 2},           {u"--line-numbers", u"none", 0},
      {u"--line-numbers", u"first", 1}, {u"--line-numbers", u"after", 2},
  };
  for (const Case& c : cases) {
    const Result<VxtArguments> parsed = Parse({c.flag, c.word, u"f"});
    ASSERT_TRUE(parsed.has_value());
    const OptionOverrides& o = parsed->overrides;
    // Each case gives exactly one of the two flags, so when numberBase is empty the value must be
    // in lineNumberMode.
    const int32_t got = o.numberBase ? static_cast<int32_t>(*o.numberBase)
                                     : static_cast<int32_t>(*o.lineNumberMode);
    EXPECT_EQ(got, c.position);
  }
}

// Both lists mean the same, with values attached by "=", attached to the letter, or given as the
// next argument. "--prefix=" and "-p" followed by an empty argument must both yield a prefix that
// is present but empty, which differs from no prefix being given.
TEST(ParseVxtArgumentsTest, ShortAndAttachedFormsMeanTheSame) {
  const Result<VxtArguments> longForms =
      Parse({u"--base=dec", u"--per-line=4", u"--prefix=", u"--output=out.inc", u"in"});
  const Result<VxtArguments> shortForms =
      Parse({u"-bdec", u"-n", u"4", u"-p", u"", u"-oout.inc", u"in"});
  for (const Result<VxtArguments>* parsed : {&longForms, &shortForms}) {
    ASSERT_TRUE(parsed->has_value());
    EXPECT_EQ((*parsed)->overrides.numberBase, NumberBase::Decimal);
    EXPECT_EQ((*parsed)->overrides.bytesPerLine, 4);
    EXPECT_EQ((*parsed)->overrides.dataPrefix, u"");
    EXPECT_EQ((*parsed)->outputPath, u"out.inc");
  }
}

// --array and --no-array write the same field, just as --settings and --no-settings share
// settingsSource. The settings pair is tried in both orders, because either flag has to undo the
// other.
TEST(ParseVxtArgumentsTest, TheLastOfRepeatedFlagsWins) {
  Result<VxtArguments> parsed = Parse({u"--array", u"--no-array", u"-n", u"3", u"-n", u"5", u"f"});
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->overrides.arrayMode, false);
  EXPECT_EQ(parsed->overrides.bytesPerLine, 5);

  parsed = Parse({u"--settings", u"a.ini", u"--no-settings", u"f"});
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->settingsSource, SettingsSource::None);

  parsed = Parse({u"--no-settings", u"--settings", u"a.ini", u"f"});
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->settingsSource, SettingsSource::GivenPath);
  EXPECT_EQ(parsed->settingsPath, u"a.ini");
}

// A lone "-" is an input and not a flag. After "--" everything is an input, so "-n" and "--base"
// are kept as file names in the order given.
TEST(ParseVxtArgumentsTest, InputsMixWithFlagsAndDashesStandForTheStreams) {
  const Result<VxtArguments> parsed =
      Parse({u"a.bin", u"-a", u"-", u"--", u"-n", u"--base", u"b.bin"});
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->inputs, (std::vector<Text>{u"a.bin", u"-", u"-n", u"--base", u"b.bin"}));
  EXPECT_EQ(parsed->overrides.arrayMode, true);
  // Had "-n" still been read as a flag after "--", it would have taken "--base" as its value.
  EXPECT_FALSE(parsed->overrides.bytesPerLine);

  // The first "-" belongs to -o and names standard output. Only the second counts as standard
  // input, so the rule that standard input is named once is not broken.
  const Result<VxtArguments> toStdout = Parse({u"-o", u"-", u"-"});
  ASSERT_TRUE(toStdout.has_value());
  EXPECT_EQ(toStdout->outputPath, u"-");
}

// Two inputs without -o are accepted with a dependency file, whereas a lone "-" without -o is
// refused in the table of refusals below, since its text would go to standard output.
TEST(ParseVxtArgumentsTest, ADepfileIsKeptWhenEveryOutputIsAFile) {
  EXPECT_EQ(Parse({u"--depfile=f.d", u"a", u"b"})->depfilePath, u"f.d");
  // Standard input may be named when its text goes to a file.
  EXPECT_TRUE(Parse({u"--depfile", u"f.d", u"-o", u"f.inc", u"-"}).has_value());
  EXPECT_FALSE(Parse({u"a"})->depfilePath);
  EXPECT_TRUE(Parse({u"--if-changed", u"a"})->ifChanged);
  EXPECT_FALSE(Parse({u"a"})->ifChanged);
}

TEST(ParseVxtArgumentsTest, DecodeAndCheckChooseTheRunAndItsInputs) {
  Result<VxtArguments> parsed = Parse({u"-d", u"a.inc", u"-o", u"-"});
  ASSERT_TRUE(parsed.has_value()) << Utf8FromText(parsed.error());
  EXPECT_EQ(parsed->mode, VxtMode::Decode);
  // Repeating --check is harmless; only mixing it with --decode is refused. The order of the
  // inputs matters here: first the data, then the include file it is compared with.
  parsed = Parse({u"--check", u"a.bin", u"a.inc", u"--check"});
  ASSERT_TRUE(parsed.has_value()) << Utf8FromText(parsed.error());
  EXPECT_EQ(parsed->mode, VxtMode::Check);
  EXPECT_EQ(parsed->inputs, (std::vector<Text>{u"a.bin", u"a.inc"}));
  EXPECT_EQ(Parse({u"a.bin"})->mode, VxtMode::Convert);
}

// Gives each name of each row a command line of its own, so that flags which conflict with one
// another never meet. A flag whose sample value does not pass its own checks makes this test fail.
TEST(VxtFlagsTest, EachFlagHasItsOwnNamesAndEachNameReachesIt) {
  std::set<Text> names;
  for (const VxtFlag& flag : VxtFlags()) {
    const Text longName = u"--" + Text(flag.longName);
    SCOPED_TRACE(Utf8FromText(longName));
    // insert reports false in its second member when the name is already there. Long and short
    // names share the set with their dashes, so a long name can clash only with a long one.
    EXPECT_TRUE(names.insert(longName).second);
    // A value the flag takes: its first word, or a number, which every free value accepts.
    const Text value = flag.words.empty() ? Text(u"1") : Text(flag.words.front());
    std::vector<Text> forms{longName};
    if (flag.shortName != 0) {
      EXPECT_TRUE(names.insert(Text(u"-") + flag.shortName).second);
      forms.push_back(Text(u"-") + flag.shortName);
    }
    for (const Text& form : forms) {
      std::vector<Text> arguments{form};
      // A flag without a value must not get one: the extra argument would count as a second input,
      // which --decode, for one, refuses.
      if (flag.takesValue()) arguments.push_back(value);
      // The input goes last, so it also proves that the flag took no more arguments than it
      // should.
      arguments.push_back(u"f");
      const Result<VxtArguments> parsed = ParseVxtArguments(arguments);
      EXPECT_TRUE(parsed.has_value()) << Utf8FromText(parsed.has_value() ? Text() : parsed.error());
    }
  }
}

// Rebuilds the usage text of each row, such as "-a, --array", and looks for it in the generated
// help.
TEST(VxtFlagsTest, TheHelpListsEveryFlagWithItsValueAndExplanation) {
  const Text help = VxtFlagHelp();
  for (const VxtFlag& flag : VxtFlags()) {
    Text usage;
    if (flag.shortName != 0) usage.append(u"-").append(1, flag.shortName).append(u", ");
    usage.append(u"--").append(flag.longName);
    if (!flag.valueName.empty()) usage.append(u" ").append(flag.valueName);
    EXPECT_NE(help.find(usage), Text::npos) << Utf8FromText(usage);
    // When the explanation has no line break, find returns npos and substr keeps the whole text.
    // An empty explanation is found at position 0, so flags that share the line of the flag before
    // them pass this check.
    const TextView firstLine = flag.help.substr(0, flag.help.find(u'\n'));
    EXPECT_NE(help.find(firstLine), Text::npos) << Utf8FromText(Text(firstLine));
  }
  // A word-valued flag shows its words, a flag without explanation shares the line before.
  EXPECT_NE(help.find(u"  -b, --base bin|dec|hex       how each byte is written\n"), Text::npos);
  // Explanations start after 31 characters: here 2 blanks, 24 characters of names and 5 blanks.
  // The usage of --line-numbers already takes 37, which is why its explanation moves to the next
  // line.
  EXPECT_NE(help.find(u"  -a, --array / --no-array     a comma"), Text::npos);
  // A usage too long for the column puts its explanation on the next line.
  EXPECT_NE(
      help.find(u"  -l, --line-numbers none|first|after\n" + Text(31, u' ') + u"line numbers"),
      Text::npos);
}

// These two flags lift the requirement of an input; an otherwise empty command line is refused
// with "no input file".
TEST(ParseVxtArgumentsTest, HelpAndVersionNeedNoInput) {
  EXPECT_TRUE(Parse({u"--help"})->help);
  EXPECT_TRUE(Parse({u"-h"}).has_value());
  EXPECT_TRUE(Parse({u"--version"})->version);
  EXPECT_TRUE(Parse({u"-V"}).has_value());
}

// The messages are compared in full, so changing the wording in the parser means changing it here
// too.
TEST(ParseVxtArgumentsTest, UnusableCommandLinesAreRefusedWithAReason) {
  struct Case {
    std::vector<const char16_t*> words;
    const char16_t* message;
  };
  // Some rules show only when rows are compared. Words are case-sensitive, since "Hex" is refused.
  // A bad number after "-n" is reported under the long name, but a missing value under the name as
  // typed. A near miss such as "--hex" gets a suggestion, while "--bogus" gets none.
  const Case cases[] = {
      {{}, u"no input file"},
      {{u"-a"}, u"no input file"},
      {{u""}, u"an empty input file name"},
      {{u"--bogus", u"f"}, u"unknown option '--bogus'"},
      {{u"-z", u"f"}, u"unknown option '-z'"},
      {{u"--bogus=1", u"f"}, u"unknown option '--bogus'"},
      {{u"--per-lines", u"8", u"f"}, u"unknown option '--per-lines'; did you mean '--per-line'?"},
      {{u"--if-change", u"f"}, u"unknown option '--if-change'; did you mean '--if-changed'?"},
      {{u"--hex=0x%s", u"f"}, u"unknown option '--hex'; did you mean '--hex-format'?"},
      {{u"--base", u"oct", u"f"}, u"invalid base 'oct' (choose bin, dec or hex)"},
      {{u"--base", u"Hex", u"f"}, u"invalid base 'Hex' (choose bin, dec or hex)"},
      {{u"--line-numbers", u"last", u"f"},
       u"invalid line numbering 'last' (choose none, first or after)"},
      {{u"--per-line", u"16x", u"f"}, u"invalid number '16x' for --per-line"},
      {{u"--per-line", u"", u"f"}, u"invalid number '' for --per-line"},
      {{u"-n", u"x", u"f"}, u"invalid number 'x' for --per-line"},
      {{u"--start", u"4294967296", u"f"}, u"invalid number '4294967296' for --start"},
      {{u"--step", u"1.5", u"f"}, u"invalid number '1.5' for --step"},
      {{u"--decimal-width", u"three", u"f"}, u"invalid number 'three' for --decimal-width"},
      {{u"f", u"--per-line"}, u"option '--per-line' needs a value"},
      {{u"f", u"-n"}, u"option '-n' needs a value"},
      {{u"--array=1", u"f"}, u"option '--array' takes no value"},
      {{u"--lowercase=1", u"f"}, u"option '--lowercase' takes no value"},
      {{u"--hex-format", u"$%s|0x%s", u"f"}, u"a hex format cannot contain '|'"},
      {{u"-o", u"out.inc", u"a", u"b"}, u"-o takes one input file only"},
      {{u"-o", u"", u"f"}, u"an empty output name for --output"},
      {{u"-", u"-"}, u"standard input '-' can be named once only"},
      {{u"--eol", u"cr", u"f"}, u"invalid line end 'cr' (choose crlf or lf)"},
      {{u"--max-line", u"0", u"f"}, u"--max-line must be at least 1, not '0'"},
      {{u"--max-line", u"-3", u"f"}, u"--max-line must be at least 1, not '-3'"},
      {{u"--offset", u"abc", u"f"},
       u"invalid number 'abc' for --offset (write a count such as 4096, 0x8010, $8010, 0b1010, "
       u"64K or 2M)"},
      {{u"--length", u"1.5K", u"f"},
       u"invalid number '1.5K' for --length (write a count such as 4096, 0x8010, $8010, "
       u"0b1010, 64K or 2M, or end for the rest)"},
      {{u"--length", u"-1", u"f"}, u"--length cannot be negative, not '-1'"},
      {{u"--depfile", u"-", u"f"}, u"--depfile needs a file name"},
      {{u"--depfile", u"", u"f"}, u"--depfile needs a file name"},
      {{u"--settings=", u"f"}, u"an empty file name for --settings"},
      {{u"--depfile", u"f.d", u"-"}, u"--depfile needs an output file, not standard output"},
      {{u"--depfile", u"f.d", u"-o", u"-", u"f"},
       u"--depfile needs an output file, not standard output"},
      {{u"--if-changed", u"--decode", u"f.inc"}, u"--if-changed applies to conversions only"},
      {{u"--if-changed", u"--check", u"f"}, u"--if-changed applies to conversions only"},
      {{u"--decode", u"a.inc", u"b.inc"}, u"--decode takes one include file"},
      {{u"--decode", u"--check", u"a"}, u"--decode and --check cannot be combined"},
      {{u"--check", u"-d", u"a"}, u"--decode and --check cannot be combined"},
      {{u"--check", u"-o", u"x.inc", u"a"}, u"--check writes nothing: -o does not apply"},
      {{u"--check", u"a", u"b.inc", u"c.inc"},
       u"--check takes an input and at most one include file"},
      {{u"--check", u"a", u"-"}, u"--check compares with a file, not standard input"},
      {{u"--check", u"--depfile", u"f.d", u"a"}, u"--depfile applies to conversions only"},
      {{u"--decode", u"--offset", u"1", u"a.inc"},
       u"--offset and --length apply to conversions only"},
  };
  for (const Case& c : cases) {
    const std::vector<Text> arguments(c.words.begin(), c.words.end());
    const Result<VxtArguments> parsed = ParseVxtArguments(arguments);
    std::string shown;
    // The quotes make an empty argument visible in the log, where it would otherwise vanish.
    for (const char16_t* word : c.words) shown.append("'").append(Utf8FromText(word)).append("' ");
    // Stops at the first command line that is accepted by mistake, because error() may be read
    // only from a failure.
    ASSERT_FALSE(parsed.has_value()) << shown;
    EXPECT_EQ(parsed.error(), c.message) << shown;
  }
}

}  // namespace
}  // namespace vx
