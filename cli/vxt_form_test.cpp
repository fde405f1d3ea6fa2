// The forms as vxt runs them: which style and flags each takes, the path an included file is
// written with, and standard input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/vxt_program.h"
#include "platform/headless/headless_environment.h"
#include "test_support/memory_file_system.h"
#include "test_support/vxt_test_console.h"

namespace vx {
namespace {

struct FormRun {
  int exitCode;
  std::string output;
  Text error;  // the first line on standard error
};

// Runs the whole program once in a fresh memory file system and returns what it wrote. The
// arguments are taken by value because one is put in front of them.
FormRun RunWithForm(std::vector<Text> arguments, const std::string& input = "") {
  MemoryFileSystem files;
  // Relative inputs are made absolute against this folder, so in.bin is included as /work/in.bin.
  HeadlessEnvironment environment{u"/work/"};
  TestConsole console;
  console.input = input;
  VxtSystem system{files, environment, console};
  // The memory's files are found by the name given, relative or not.
  for (const Text name : {u"in.bin", u"./in.bin", u"a\"b.bin", u"/work/a\"b.bin"}) {
    files.SetFile(name, "abc");
  }
  arguments.insert(arguments.begin(), u"--no-settings");
  const int exitCode = RunVxt(arguments, system);
  // Only the first error line is kept, so these tests do not notice further lines.
  return {exitCode, console.output, console.errors.empty() ? Text() : console.errors.front()};
}

TEST(VxtFormTest, RefusesWhatAFormCannotDo) {
  struct Case {
    std::vector<Text> arguments;
    Text error;
  };
  // The rows go from an unknown form, through styles that lack the form, to options and inputs the
  // form cannot use. The last three concern --object-format: its value is checked first under gas
  // with incbin, where it belongs, then a valid value is refused both for another style and for
  // gas without incbin.
  const Case cases[] = {
      {{u"--form", u"blob", u"in.bin"},
       u"vxt: invalid form 'blob' (choose array, string, incbin or embed)"},
      {{u"--form", u"string", u"in.bin"}, u"vxt: --form string needs a built-in --style"},
      {{u"--style", u"nasm", u"--form", u"string", u"in.bin"},
       u"vxt: style nasm has no --form string (its forms: array, incbin)"},
      {{u"--style", u"pascal", u"--form", u"incbin", u"in.bin"},
       u"vxt: style pascal has no --form incbin (its forms: array)"},
      {{u"--style", u"c", u"--form", u"string", u"--base", u"dec", u"in.bin"},
       u"vxt: --base shapes the array form only, not --form string"},
      {{u"--style", u"c", u"--form", u"incbin", u"--header", u"x", u"in.bin"},
       u"vxt: --header shapes the array form only, not --form incbin"},
      {{u"--style", u"gas", u"--form", u"incbin", u"-"},
       u"vxt: --form incbin includes the input file, which standard input is not"},
      {{u"--style", u"z80", u"--form", u"incbin", u"--offset", u"1", u"in.bin"},
       u"vxt: the Z80 assemblers' incbin takes the whole file: --offset and --length do not "
       u"apply to --form incbin in style z80"},
      {{u"--style", u"ca65", u"--form", u"incbin", u"a\"b.bin"},
       u"vxt: the path of the input holds '\"', which --form incbin cannot write in style ca65"},
      {{u"--decode", u"--style", u"c", u"--form", u"string", u"in.inc"},
       u"vxt: --decode reads the array form only"},
      {{u"--style", u"gas", u"--form", u"incbin", u"--object-format", u"macho", u"in.bin"},
       u"vxt: invalid object format 'macho' (choose elf or coff)"},
      {{u"--style", u"nasm", u"--form", u"incbin", u"--object-format", u"coff", u"in.bin"},
       u"vxt: --object-format applies to --form incbin in style gas"},
      {{u"--style", u"gas", u"--object-format", u"coff", u"in.bin"},
       u"vxt: --object-format applies to --form incbin in style gas"},
  };
  for (const Case& c : cases) {
    // Narrows the text one character at a time, which works because the messages in the table are
    // plain ASCII.
    SCOPED_TRACE(std::string(c.error.begin(), c.error.end()));
    const FormRun run = RunWithForm(c.arguments);
    EXPECT_EQ(run.exitCode, kExitUsage);
    EXPECT_EQ(run.error, c.error);
  }
}

TEST(VxtFormTest, IncludesTheInputByItsAbsolutePathEscapedForTheTarget) {
  struct Case {
    Text style;
    Text input;
    std::string line;
  };
  // The ", 0, 3" is the offset and the length of "abc". For a quote in the path, gas escapes it
  // and nasm switches to single quotes. In C the directive sits inside a string literal, so the
  // path is escaped twice: a"b becomes a\"b for the assembler and then a\\\"b in the source. The
  // rust row shows that "./" is joined to the folder as it stands, not tidied away.
  const Case cases[] = {
      {u"gas", u"in.bin", "  .incbin \"/work/in.bin\", 0, 3\n"},
      {u"gas", u"/work/a\"b.bin", "  .incbin \"/work/a\\\"b.bin\", 0, 3\n"},
      {u"nasm", u"a\"b.bin", "  incbin '/work/a\"b.bin', 0, 3\n"},
      {u"c", u"a\"b.bin", "        \"\\t.incbin \\\"/work/a\\\\\\\"b.bin\\\", 0, 3\\n\"\n"},
      {u"rust", u"./in.bin", "pub static in_bin: &[u8; 3] = include_bytes!(\"/work/./in.bin\");\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Sending the output to "-" puts it in run.output, and --eol lf lets the expected lines end in
    // a plain "\n".
    const FormRun run = RunWithForm(
        {u"--style", c.style, u"--form", u"incbin", u"--eol", u"lf", u"-o", u"-", c.input});
    ASSERT_EQ(run.exitCode, kExitSuccess) << std::string(run.error.begin(), run.error.end());
    // Looks for the one line only, so the text around it may change without breaking this test.
    EXPECT_NE(run.output.find(c.line), std::string::npos) << run.output;
  }
}

TEST(VxtFormTest, TheStringFormReadsStandardInputWhole) {
  // The explicit length 3 is needed because a string built from the pointer alone would end at the
  // zero byte.
  const FormRun run = RunWithForm({u"--style", u"c", u"--form", u"string", u"--eol", u"lf", u"-"},
                                  std::string("a\0b", 3));
  ASSERT_EQ(run.exitCode, kExitSuccess);
  // The array size stands before the bytes, so the input must be read to its end before anything
  // is written. Size 3 leaves out the literal's closing zero, which C allows.
  EXPECT_NE(run.output.find("const unsigned char data[3] =\n  \"a\\0b\";\n"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("const size_t data_len = 3;\n"), std::string::npos);
}

}  // namespace
}  // namespace vx
