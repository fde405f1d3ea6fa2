#include "cli/vxt_arguments.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "core/utf8.h"

namespace vx {
namespace {

ParsedArguments Parse(std::initializer_list<const char16_t*> words) {
  std::vector<Text> arguments;
  for (const char16_t* word : words) arguments.emplace_back(word);
  return ParseVxtArguments(arguments);
}

TEST(ParseStrictIntegerTest, ReadsWholeNumbersInTheFieldNotations) {
  struct Case {
    const char16_t* text;
    std::optional<int32_t> value;
  };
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
    EXPECT_EQ(ParseStrictInteger(c.text), c.value) << Utf8FromText(c.text);
  }
}

TEST(ParseVxtArgumentsTest, EveryFlagSetsItsOverride) {
  const ParsedArguments parsed =
      Parse({u"--base",         u"hex",   u"--per-line",      u"16", u"--prefix",        u"  db ",
             u"--hex-format",   u"0x%s",  u"--binary-prefix", u"0b", u"--decimal-width", u"3",
             u"--line-numbers", u"after", u"--start",         u"-5", u"--step",          u"$10",
             u"--array",        u"in.bin"});
  ASSERT_TRUE(parsed.ok());
  const OptionOverrides& o = parsed.arguments.overrides;
  EXPECT_EQ(o.numberBase, NumberBase::Hexadecimal);
  EXPECT_EQ(o.bytesPerLine, 16);
  EXPECT_EQ(o.dataPrefix, u"  db ");  // used exactly, blanks included
  EXPECT_EQ(o.hexTemplate, u"0x%s");
  EXPECT_EQ(o.binaryPrefix, u"0b");
  EXPECT_EQ(o.decimalWidth, 3);
  EXPECT_EQ(o.lineNumberMode, LineNumberMode::NumberAfter);
  EXPECT_EQ(o.lineStart, -5);
  EXPECT_EQ(o.lineStep, 16);
  EXPECT_EQ(o.arrayMode, true);
  EXPECT_EQ(parsed.arguments.inputs, std::vector<Text>{u"in.bin"});
  EXPECT_EQ(parsed.arguments.settingsSource, SettingsSource::CurrentFolder);
  EXPECT_FALSE(parsed.arguments.outputPath);
}

TEST(ParseVxtArgumentsTest, StyleSliceAndLineFlagsSetTheirValues) {
  const ParsedArguments parsed =
      Parse({u"--style", u"nasm", u"--name", u"tbl", u"--header", u"${name}:", u"--footer",
             u"; ${size}", u"--lowercase", u"--eol", u"lf", u"--max-line", u"80", u"--offset",
             u"-$10", u"--length", u"5000000000", u"in.bin"});
  ASSERT_TRUE(parsed.ok()) << Utf8FromText(parsed.error);
  const TextAroundOverrides& a = parsed.arguments.around;
  EXPECT_EQ(a.style, u"nasm");
  EXPECT_EQ(a.name, u"tbl");
  EXPECT_EQ(a.header, u"${name}:");
  EXPECT_EQ(a.footer, u"; ${size}");
  EXPECT_EQ(a.maxLine, 80);
  EXPECT_EQ(a.offset, -16);
  EXPECT_EQ(a.length, 5000000000u);
  EXPECT_EQ(parsed.arguments.overrides.lowercaseHex, true);
  EXPECT_EQ(parsed.arguments.overrides.lineEnd, LineEnd::Lf);
  EXPECT_EQ(Parse({u"--eol=crlf", u"f"}).arguments.overrides.lineEnd, LineEnd::CrLf);
}

TEST(ParseStrictInteger64Test, ReadsOffsetsBeyondThirtyTwoBits) {
  EXPECT_EQ(ParseStrictInteger64(u"9223372036854775807"), INT64_MAX);
  EXPECT_EQ(ParseStrictInteger64(u"-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(ParseStrictInteger64(u"$100000000"), int64_t{1} << 32);
  EXPECT_EQ(ParseStrictInteger64(u"9223372036854775808"), std::nullopt);
  EXPECT_EQ(ParseStrictInteger64(u"-9223372036854775809"), std::nullopt);
  EXPECT_EQ(ParseStrictInteger64(u"18446744073709551616"), std::nullopt);
  EXPECT_EQ(ParseStrictInteger64(u"abc"), std::nullopt);
}

TEST(ParseVxtArgumentsTest, NothingGivenOverridesNothing) {
  const ParsedArguments parsed = Parse({u"in.bin"});
  ASSERT_TRUE(parsed.ok());
  const OptionOverrides& o = parsed.arguments.overrides;
  EXPECT_FALSE(o.numberBase || o.bytesPerLine || o.dataPrefix || o.hexTemplate || o.binaryPrefix ||
               o.decimalWidth || o.lineNumberMode || o.lineStart || o.lineStep || o.arrayMode);
}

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
    const ParsedArguments parsed = Parse({c.flag, c.word, u"f"});
    ASSERT_TRUE(parsed.ok());
    const OptionOverrides& o = parsed.arguments.overrides;
    const int32_t got = o.numberBase ? static_cast<int32_t>(*o.numberBase)
                                     : static_cast<int32_t>(*o.lineNumberMode);
    EXPECT_EQ(got, c.position);
  }
}

TEST(ParseVxtArgumentsTest, ShortAndAttachedFormsMeanTheSame) {
  const ParsedArguments longForms =
      Parse({u"--base=dec", u"--per-line=4", u"--prefix=", u"--output=out.inc", u"in"});
  const ParsedArguments shortForms =
      Parse({u"-bdec", u"-n", u"4", u"-p", u"", u"-oout.inc", u"in"});
  for (const ParsedArguments* parsed : {&longForms, &shortForms}) {
    ASSERT_TRUE(parsed->ok());
    EXPECT_EQ(parsed->arguments.overrides.numberBase, NumberBase::Decimal);
    EXPECT_EQ(parsed->arguments.overrides.bytesPerLine, 4);
    EXPECT_EQ(parsed->arguments.overrides.dataPrefix, u"");
    EXPECT_EQ(parsed->arguments.outputPath, u"out.inc");
  }
}

TEST(ParseVxtArgumentsTest, TheLastOfRepeatedFlagsWins) {
  ParsedArguments parsed = Parse({u"--array", u"--no-array", u"-n", u"3", u"-n", u"5", u"f"});
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed.arguments.overrides.arrayMode, false);
  EXPECT_EQ(parsed.arguments.overrides.bytesPerLine, 5);

  parsed = Parse({u"--settings", u"a.ini", u"--no-settings", u"f"});
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed.arguments.settingsSource, SettingsSource::None);

  parsed = Parse({u"--no-settings", u"--settings", u"a.ini", u"f"});
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed.arguments.settingsSource, SettingsSource::GivenPath);
  EXPECT_EQ(parsed.arguments.settingsPath, u"a.ini");
}

TEST(ParseVxtArgumentsTest, InputsMixWithFlagsAndDashesStandForTheStreams) {
  const ParsedArguments parsed = Parse({u"a.bin", u"-a", u"-", u"--", u"-n", u"--base", u"b.bin"});
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed.arguments.inputs,
            (std::vector<Text>{u"a.bin", u"-", u"-n", u"--base", u"b.bin"}));
  EXPECT_EQ(parsed.arguments.overrides.arrayMode, true);
  EXPECT_FALSE(parsed.arguments.overrides.bytesPerLine);

  const ParsedArguments toStdout = Parse({u"-o", u"-", u"-"});
  ASSERT_TRUE(toStdout.ok());
  EXPECT_EQ(toStdout.arguments.outputPath, u"-");
}

TEST(ParseVxtArgumentsTest, ADepfileIsKeptWhenEveryOutputIsAFile) {
  EXPECT_EQ(Parse({u"--depfile=f.d", u"a", u"b"}).arguments.depfilePath, u"f.d");
  // Standard input may be named when its text goes to a file.
  EXPECT_TRUE(Parse({u"--depfile", u"f.d", u"-o", u"f.inc", u"-"}).ok());
  EXPECT_FALSE(Parse({u"a"}).arguments.depfilePath);
  EXPECT_TRUE(Parse({u"--if-changed", u"a"}).arguments.ifChanged);
  EXPECT_FALSE(Parse({u"a"}).arguments.ifChanged);
}

TEST(ParseVxtArgumentsTest, DecodeAndCheckChooseTheRunAndItsInputs) {
  ParsedArguments parsed = Parse({u"-d", u"a.inc", u"-o", u"-"});
  ASSERT_TRUE(parsed.ok()) << Utf8FromText(parsed.error);
  EXPECT_EQ(parsed.arguments.mode, VxtMode::Decode);
  parsed = Parse({u"--check", u"a.bin", u"a.inc", u"--check"});
  ASSERT_TRUE(parsed.ok()) << Utf8FromText(parsed.error);
  EXPECT_EQ(parsed.arguments.mode, VxtMode::Check);
  EXPECT_EQ(parsed.arguments.inputs, (std::vector<Text>{u"a.bin", u"a.inc"}));
  EXPECT_EQ(Parse({u"a.bin"}).arguments.mode, VxtMode::Convert);
  EXPECT_EQ(Parse({u"--check", u"-d", u"a"}).error, u"--decode and --check cannot be combined");
}

TEST(ParseVxtArgumentsTest, HelpAndVersionNeedNoInput) {
  EXPECT_TRUE(Parse({u"--help"}).arguments.help);
  EXPECT_TRUE(Parse({u"-h"}).ok());
  EXPECT_TRUE(Parse({u"--version"}).arguments.version);
  EXPECT_TRUE(Parse({u"-V"}).ok());
}

TEST(ParseVxtArgumentsTest, UnusableCommandLinesAreRefusedWithAReason) {
  const std::vector<std::vector<const char16_t*>> cases = {
      {},
      {u"-a"},
      {u"--bogus", u"f"},
      {u"-z", u"f"},
      {u"--base", u"oct", u"f"},
      {u"--base", u"Hex", u"f"},
      {u"--line-numbers", u"last", u"f"},
      {u"--per-line", u"16x", u"f"},
      {u"--per-line", u"", u"f"},
      {u"--start", u"4294967296", u"f"},
      {u"--step", u"1.5", u"f"},
      {u"--decimal-width", u"three", u"f"},
      {u"f", u"--per-line"},
      {u"--array=1", u"f"},
      {u"--hex-format", u"$%s|0x%s", u"f"},
      {u"-o", u"out.inc", u"a", u"b"},
      {u"-", u"-"},
      {u"--eol", u"cr", u"f"},
      {u"--max-line", u"0", u"f"},
      {u"--max-line", u"-3", u"f"},
      {u"--offset", u"abc", u"f"},
      {u"--length", u"-1", u"f"},
      {u"--lowercase=1", u"f"},
      {u"--depfile", u"-", u"f"},
      {u"--depfile", u"f.d", u"-"},
      {u"--depfile", u"f.d", u"-o", u"-", u"f"},
      {u"--if-changed", u"--decode", u"f.inc"},
      {u"--if-changed", u"--check", u"f"},
      {u"--decode", u"a.inc", u"b.inc"},
      {u"--decode", u"--check", u"a"},
      {u"--check", u"-o", u"x.inc", u"a"},
      {u"--check", u"a", u"b.inc", u"c.inc"},
      {u"--check", u"a", u"-"},
      {u"--check", u"--depfile", u"f.d", u"a"},
      {u"--decode", u"--offset", u"1", u"a.inc"},
  };
  for (const auto& words : cases) {
    std::vector<Text> arguments(words.begin(), words.end());
    const ParsedArguments parsed = ParseVxtArguments(arguments);
    EXPECT_FALSE(parsed.ok()) << (words.empty() ? "(none)" : Utf8FromText(words.back()));
  }
  EXPECT_EQ(Parse({u"--bogus", u"f"}).error, u"unknown option '--bogus'");
  EXPECT_EQ(Parse({u"-n", u"x", u"f"}).error, u"invalid number 'x' for --per-line");
  EXPECT_EQ(Parse({u"f", u"--start"}).error, u"option '--start' needs a value");
  EXPECT_EQ(Parse({u"--offset", u"abc", u"f"}).error,
            u"invalid number 'abc' for --offset (write a count such as 4096, 0x8010, $8010, "
            u"0b1010, 64K or 2M)");
  EXPECT_EQ(Parse({u"--offset", u"0x8010", u"--length", u"2K", u"f"}).arguments.around.offset,
            0x8010);
  EXPECT_EQ(Parse({u"--length", u"9", u"--length", u"end", u"f"}).arguments.around.length,
            std::nullopt);
  EXPECT_EQ(Parse({u"--max-line", u"0", u"f"}).error, u"--max-line must be at least 1, not '0'");
  EXPECT_EQ(Parse({u"--eol", u"cr", u"f"}).error, u"invalid line end 'cr' (choose crlf or lf)");
}

}  // namespace
}  // namespace vx
