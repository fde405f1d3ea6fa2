/*
 * Plans a run and its first input from a command line written as words, and compares either the
 * options that come out or the one-line error. Plan chains the steps as a run does: the words go
 * through the real parser, PlanRun reads a settings file held in memory, and PlanInput takes its
 * plan. Nothing is converted and no input file exists, since planning works from the names alone.
 */
#include "cli/vxt_plan.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/include_decoder.h"
#include "core/utf8.h"
#include "test_support/memory_file_system.h"

namespace vx {
namespace {

const Text kSettingsPath = u"vxt.ini";

VxtArguments Arguments(std::initializer_list<const char16_t*> words) {
  std::vector<Text> arguments(words.begin(), words.end());
  const Result<VxtArguments> parsed = ParseVxtArguments(arguments);
  EXPECT_TRUE(parsed.has_value()) << Utf8FromText(parsed.error());
  return *parsed;
}

// A failed run leaves both plans empty; a failed input keeps the run's plan beside the error. An
// empty error means that both worked.
struct Planned {
  std::optional<RunPlan> run;
  std::optional<InputPlan> input;
  Text error;  // the run's or the input's
};

Planned Plan(std::initializer_list<const char16_t*> words) {
  MemoryFileSystem files;
  // bpl = 7 is the mark of the stored options: it reaches the plan when no style is named.
  files.SetFile(kSettingsPath, "[user]\r\nbpl = 7\r\nnbase = 1\r\n");
  const VxtArguments arguments = Arguments(words);
  Planned planned;
  const Result<RunPlan> run = PlanRun(arguments, files, kSettingsPath);
  if (!run) {
    planned.error = run.error();
    return planned;
  }
  planned.run = *run;
  // Only the first input is planned; the folder ends in a separator because AbsolutePath adds
  // none.
  const Result<InputPlan> input = PlanInput(*run, arguments, arguments.inputs.front(), u"/work/");
  if (input) {
    planned.input = *input;
  } else {
    planned.error = input.error();
  }
  return planned;
}

TEST(PlanTest, FlagsGoOverTheStyleAndTheStyleReplacesTheStoredOptions) {
  const Planned stored = Plan({u"in.bin"});
  ASSERT_TRUE(stored.input);
  EXPECT_EQ(stored.input->options.bytesPerLine, 7);
  EXPECT_EQ(stored.input->around.header, u"");

  const Planned styled = Plan({u"--style", u"nasm", u"--per-line", u"4", u"--footer", u"end",
                               u"--offset", u"3", u"--length", u"2", u"dir/font.bin"});
  ASSERT_TRUE(styled.input) << Utf8FromText(styled.error);
  EXPECT_EQ(styled.input->options.bytesPerLine, 4);
  EXPECT_EQ(styled.input->options.numberBase, NumberBase::Hexadecimal);
  EXPECT_EQ(styled.input->options.dataPrefix, FindBuiltInStyle(u"nasm")->options.dataPrefix);
  // Only the footer was given by flag, so the style's header stays.
  EXPECT_EQ(styled.input->around.header, FindBuiltInStyle(u"nasm")->header);
  EXPECT_EQ(styled.input->around.footer, u"end");
  EXPECT_EQ(styled.input->around.name, u"font_bin");
  EXPECT_EQ(styled.input->around.slice.offset, 3);
  EXPECT_EQ(styled.input->around.slice.length, 2u);

  const Planned stdinput = Plan({u"--style", u"c", u"-"});
  ASSERT_TRUE(stdinput.input);
  // Standard input has no path, so the default name applies.
  EXPECT_EQ(stdinput.input->around.name, u"data");
}

TEST(PlanTest, TheLineLimitLowersTheValuesPerLineCountingTheHeadersPartOfTheFirstLine) {
  // masm: "NAME" then "  db 0FFh,...": 5 characters a value with its comma.
  const Planned within = Plan({u"--style", u"masm", u"--per-line", u"100", u"--max-line", u"40",
                               u"--name", u"abcde", u"in.bin"});
  ASSERT_TRUE(within.input);
  // 40 less 5 for the name and 5 for "  db ", plus 1 because the last value has no comma: 31 / 5
  // gives 6 values, far below the 100 asked for. They take 39 characters; a seventh would need 44.
  EXPECT_EQ(within.input->options.bytesPerLine, (40 - 5 - 5 + 1) / 5);
  // The header's size is counted at its widest: "xx" and 20 digits, then 5 values of 4 with
  // their commas take 46 characters, 6 would take 51.
  const Planned sized = Plan({u"--header", u"xx${size}", u"--base", u"hex", u"--hex-format",
                              u"0x%s", u"--max-line", u"50", u"in.bin"});
  ASSERT_TRUE(sized.input);
  EXPECT_EQ(sized.input->options.bytesPerLine, 5);
  // basic keeps to 80 with its 16 values.
  const Planned basic = Plan({u"--style", u"basic", u"in.bin"});
  ASSERT_TRUE(basic.input);
  EXPECT_EQ(basic.input->options.bytesPerLine, 16);
}

// A text to decode is planned with the name that leaves the most room; the decoder fits the
// values per line to the name it reads (ValuesPerLineFor).
TEST(PlanTest, ATextToDecodeIsPlannedForTheNameItHolds) {
  const Planned decoding = Plan({u"--decode", u"--style", u"masm", u"--max-line", u"10", u"f.inc"});
  ASSERT_TRUE(decoding.input) << Utf8FromText(decoding.error);
  // One value takes 5 characters for "  db " and 4 for 0FFh, so "a" needs exactly 10 and "data"
  // 13.
  EXPECT_EQ(ValuesPerLineFor(*decoding.run, u"a"), 1);
  EXPECT_EQ(ValuesPerLineFor(*decoding.run, u"data"), std::nullopt);
  const Planned named =
      Plan({u"--decode", u"--style", u"masm", u"--max-line", u"10", u"--name", u"data", u"f.inc"});
  // With --name the length is known at once, so PlanInput refuses the limit before any text is
  // read.
  EXPECT_EQ(named.error, u"--max-line 10 is too short for one value a line");
}

TEST(PlanTest, UnusableValuesAreOneLineErrors) {
  // One character over the limit. It is a named variable because the case below keeps the pointer
  // from c_str(), which must stay valid until the loop.
  const Text kTooLongName(kLongestReadName + 1, u'n');
  struct Case {
    std::initializer_list<const char16_t*> words;
    const char16_t* error;
  };
  const Case cases[] = {
      {{u"--style", u"cobol", u"f"},
       u"unknown style 'cobol' (built in: c, c-declare, c-define, cpp, rust, pascal, fpc, nasm, "
       u"gas, "
       u"masm, ca65, z80, "
       u"basic, c64, applesoft, bbc, plain-hex)"},
      {{u"--style", u"c", u"--name", u"int", u"f"}, u"name 'int' is a reserved word in style c"},
      {{u"--style", u"rust", u"fn"},
       u"name 'fn' is a reserved word in style rust (name it with --name)"},
      {{u"--style", u"gas", u"--array", u"f"},
       u"--array would end lines with a comma in style gas"},
      {{u"--style", u"nasm", u"--max-line", u"8", u"f"},
       u"--max-line 8 is too short for one value a line"},
      {{u"--max-line", u"2", u"f"}, u"--max-line 2 is too short for one value a line"},
      {{u"--style", u"basic", u"--prefix",
        u" DATA                                         "
        u"                                              ",
        u"f"},
       u"the line limit 80 of style basic is too short for one value a line"},
      {{u"--offset", u"-1", u"-"},
       u"a negative --offset needs an input of known size, not standard input"},
      {{u"--style", u"c", u"--name", kTooLongName.c_str(), u"f"},
       u"a name of 4097 characters is too long: at most 4096 are read back by --decode"},
      {{u"--decode", u"--style", u"masm", u"--max-line", u"8", u"f.inc"},
       u"--max-line 8 is too short for one value a line"},
      {{u"--style", u"pascal", u"--max-line", u"1024", u"f"},
       u"--max-line 1024 is longer than the lines of 1023 characters that style pascal's target "
       u"reads"},
      {{u"--table-only", u"f"},
       u"--table-only applies to the styles with sections and exports: nasm, gas, ca65"},
      {{u"--style", u"c", u"--table-only", u"f"},
       u"--table-only applies to the styles with sections and exports: nasm, gas, ca65"},
      {{u"--style", u"rust", u"--zero-terminated", u"f"},
       u"--zero-terminated cannot go with a header that states the size (style rust)"},
      {{u"--style", u"c64", u"--zero-terminated", u"f"},
       u"--zero-terminated does not apply to the line-numbered style c64"},
      {{u"--decode", u"--zero-terminated", u"f.inc"}, u"--zero-terminated applies to conversions"},
      {{u"--decode", u"--style", u"c-declare", u"f.h"},
       u"style c-declare declares no bytes: decode its other half"},
  };
  for (const Case& c : cases) {
    // An input that plans without trouble leaves error empty and so fails the comparison.
    EXPECT_EQ(Plan(c.words).error, c.error);
  }
}

}  // namespace
}  // namespace vx
