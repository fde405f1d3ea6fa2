/*
 * Checks the built-in styles against the functions that guard them: template expansion, name
 * derivation and checking, option checking, and the limits on slice size and line length. Several
 * tests run a table of cases and compare the exact message, where an empty message means the input
 * is accepted, so a reworded message must be changed here too. Option tests start from a style's
 * own defaults and alter a copy, so a refusal comes from the alteration. The limit tests at the
 * end sit on exact boundaries, one value that just fits beside one that just does not.
 */
#include "core/style.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/utf8.h"

namespace vx {
namespace {

// Expects the exact lower-case name of a built-in style, and reports a missing one by that name.
// The result is const, so tests that vary options copy them, or the whole Style, first.
const Style& Get(const char16_t* name) {
  const Style* style = FindBuiltInStyle(name);
  EXPECT_NE(style, nullptr) << Utf8FromText(name);
  return *style;
}

// Holds a new style to the same rules as the others: its own defaults must pass the option check,
// its default line must fit its own limit, and common names must be usable in it.
TEST(StyleTest, BuiltInTableHoldsEveryTargetOnceAndEachDefaultIsReadBack) {
  // Gathered in table order, so the one comparison after the loop finds a missing, repeated or
  // misplaced style.
  std::vector<std::string> names;
  for (const Style& style : BuiltInStyles()) {
    names.push_back(Utf8FromText(style.name));
    EXPECT_EQ(MessageOf(CheckStyleOptions(style, style.options)), u"") << names.back();
    // The default values per line already keep within the style's line limit.
    EXPECT_EQ(
        ValuesPerLineWithin(style.options, style.maxLine,
                            FirstLineHead(ExpandTemplate(style.header, {u"n", 1}, LineEnd::CrLf))),
        style.options.bytesPerLine)
        << names.back();
    // The description is shown by --help, so a style without one would leave a blank entry there.
    EXPECT_FALSE(style.description.empty());
    // The name of standard input, and a usual derived name, suit every target.
    EXPECT_EQ(MessageOf(CheckName(style, u"data")), u"") << names.back();
    // The path gives "font_bin": the folder is dropped and the dot becomes "_".
    EXPECT_EQ(MessageOf(CheckName(style, DerivedName(u"assets/font.bin"))), u"") << names.back();
  }
  // The order matters as well as the set, because --help lists the styles in this order. A new
  // style needs its name inserted here at its table position.
  EXPECT_EQ(names, (std::vector<std::string>{"c", "c-declare", "c-define", "cpp", "rust", "pascal",
                                             "fpc", "nasm", "gas", "masm", "ca65", "z80", "basic",
                                             "c64", "applesoft", "bbc", "plain-hex"}));
  // Lookup does not fold case: "c" is a style, "C" is not. Both this and an unknown name give null
  // rather than a default style.
  EXPECT_EQ(FindBuiltInStyle(u"C"), nullptr);
  EXPECT_EQ(FindBuiltInStyle(u"cobol"), nullptr);
}

// Text that is not exactly a known placeholder must come through untouched, since braces, "$" and
// "%" are ordinary characters in many targets' sources.
TEST(StyleTest, TemplatesReplaceTheirPlaceholdersAndKeepAllOtherText) {
  // size is the number of bytes that ${size} writes; ${last} writes one less.
  struct Case {
    const char16_t* text;
    uint64_t size;
    LineEnd lineEnd;
    const char16_t* expanded;
  };
  // Size 5 gives a last index of 4, and size 0 gives -1. Each "$$" becomes one "$", so "$$$" is
  // "$$": one escaped, one left over. LF and CRLF both become the run's line end, without doubling
  // the CR, while a lone CR stays. The UINT64_MAX case rules out signed 64-bit arithmetic for
  // ${last}, which would give -2.
  const Case cases[] = {
      {u"${name}[${size}] ${last}", 5, LineEnd::CrLf, u"img[5] 4"},
      {u"${last}", 0, LineEnd::CrLf, u"-1"},
      {u"$$name $${name} $$$", 1, LineEnd::CrLf, u"$name ${name} $$"},
      {u"${other} ${NAME} $ {name} ${name", 1, LineEnd::CrLf, u"${other} ${NAME} $ {name} ${name"},
      {u"%s a\nb\r\nc\rd", 1, LineEnd::CrLf, u"%s a\r\nb\r\nc\rd"},
      {u"a\nb\r\n", 1, LineEnd::Lf, u"a\nb\n"},
      {u"${size}", 4294967296, LineEnd::Lf, u"4294967296"},
      {u"${size} ${last}", UINT64_MAX, LineEnd::Lf, u"18446744073709551615 18446744073709551614"},
      {u"", 3, LineEnd::Lf, u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExpandTemplate(c.text, {u"img", c.size}, c.lineEnd), c.expanded)
        << Utf8FromText(c.text);
  }
  // ${last} counts as a use of the size too, because it cannot be written before the number of
  // bytes is known.
  EXPECT_TRUE(UsesSize(u"[u8; ${size}]"));
  EXPECT_TRUE(UsesSize(u"0..${last}"));
  // In "$${size}" the "$$" is an escaped dollar, which leaves "{size}" as plain text. "$$${name}"
  // is an escaped dollar and then a real ${name}, which needs no size.
  EXPECT_FALSE(UsesSize(u"${name} $${size} $$${name}"));
}

// The derived name has to be a plain ASCII identifier whatever the path holds, so these cases
// cover both separators, a leading digit, non-ASCII characters and an empty file part.
TEST(StyleTest, NamesAreDerivedFromTheFilePartOfThePath) {
  struct Case {
    const char16_t* path;
    const char16_t* name;
  };
  const Case cases[] = {
      {u"font.bin", u"font_bin"},
      {u"assets/9lives.dat", u"_9lives_dat"},
      {u"C:\\data\\a-b c.tar.gz", u"a_b_c_tar_gz"},
      {u"\u00e9t\u00e9.raw", u"_t__raw"},
      {u"x\U0001F600y", u"x_y"},
      {u"dir/", u"data"},
      {u"", u"data"},
      {u"_Ok_1", u"_Ok_1"},
  };
  for (const Case& c : cases) EXPECT_EQ(DerivedName(c.path), c.name) << Utf8FromText(c.path);
}

// Covers each part of NameRule: reserved words with and without regard to case, extra characters
// allowed first or inside, reserved underscore forms, and length limits.
TEST(StyleTest, NamesAreCheckedAgainstEachTarget) {
  struct Case {
    const char16_t* style;
    Text name;
    Text error;  // empty: accepted
  };
  // 244 + 4 characters make 248, one too many, so the limit on the name itself is 243. Dropping
  // one character with substr(1) gives the longest accepted name.
  const Text longName(244, u'a');  // with "_len", more than MASM's 247 characters
  // One character above the limit of 4091, so that substr(1) lands exactly on it.
  const Text longNasmName(4092, u'n');
  // Neighbouring cases show where a rule stops. In c "_x" passes, but "_Data" and "__x" do not; in
  // nasm "__x" passes, and "__LINE__" fails because it has the underscores at both ends. "log" is
  // taken in c-define, while "Log" is free in c, which respects case; pascal refuses "Begin" in
  // any case. In nasm "?" may begin a name but is not one by itself. In basic even "9 any-thing"
  // passes, since no name is declared there.
  const Case cases[] = {
      {u"c", u"font_bin", u""},
      {u"c", u"int", u"name 'int' is a reserved word in style c"},
      {u"c", u"_Data", u"name '_Data' is reserved for the implementation in style c"},
      {u"c", u"__x", u"name '__x' is reserved for the implementation in style c"},
      {u"c", u"_x", u""},
      {u"c", u"9x", u"name '9x' cannot start with '9' in style c"},
      {u"c", u"a-b", u"name 'a-b' cannot hold '-' in style c"},
      {u"c", u"", u"the name is empty in style c"},
      {u"cpp", u"class", u"name 'class' is a reserved word in style cpp"},
      {u"c", u"class", u""},
      {u"rust", u"fn", u"name 'fn' is a reserved word in style rust"},
      {u"rust", u"_", u"name '_' is a reserved word in style rust"},
      {u"pascal", u"Begin", u"name 'Begin' is a reserved word in style pascal"},
      {u"pascal", u"BYTE", u"name 'BYTE' is a reserved word in style pascal"},
      {u"nasm", u"EAX", u"name 'EAX' is a reserved word in style nasm"},
      {u"nasm", u"?tbl.x", u""},
      {u"gas", u"Ltbl.1$", u""},
      {u"gas", u".text", u"name '.text' cannot start with '.' in style gas"},
      {u"cpp", u"size_t", u"name 'size_t' is a reserved word in style cpp"},
      {u"cpp", u"std", u"name 'std' is a reserved word in style cpp"},
      {u"c", u"size_t", u"name 'size_t' is a reserved word in style c"},
      // Names the tools take: the C library's, the compilers' macros, later editions' words.
      {u"c", u"main", u"name 'main' is a reserved word in style c"},
      {u"c-define", u"log", u"name 'log' is a reserved word in style c-define"},
      {u"c", u"printf", u"name 'printf' is a reserved word in style c"},
      {u"c", u"EOF", u"name 'EOF' is a reserved word in style c"},
      {u"cpp", u"memcpy", u"name 'memcpy' is a reserved word in style cpp"},
      {u"c", u"unix", u"name 'unix' is a reserved word in style c"},
      {u"cpp", u"linux", u"name 'linux' is a reserved word in style cpp"},
      {u"c", u"Log", u""},
      {u"rust", u"gen", u"name 'gen' is a reserved word in style rust"},
      {u"pascal", u"BitPacked", u"name 'BitPacked' is a reserved word in style pascal"},
      {u"pascal", u"otherwise", u"name 'otherwise' is a reserved word in style pascal"},
      {u"pascal", u"cppclass", u"name 'cppclass' is a reserved word in style pascal"},
      {u"nasm", u"__LINE__",
       u"name '__LINE__' is reserved for the assembler's own macros in style nasm"},
      {u"masm", u"__any__",
       u"name '__any__' is reserved for the assembler's own macros in style masm"},
      {u"nasm", u"__x", u""},
      {u"ca65", u"sp", u"name 'sp' is a reserved word in style ca65"},
      {u"ca65", u"R15", u"name 'R15' is a reserved word in style ca65"},
      {u"z80", u"low", u"name 'low' is a reserved word in style z80"},
      {u"z80", u"MOD", u"name 'MOD' is a reserved word in style z80"},
      {u"z80", u"shl", u"name 'shl' is a reserved word in style z80"},
      {u"masm", u"STD", u"name 'STD' is a reserved word in style masm"},
      {u"masm", u"lodsb", u"name 'lodsb' is a reserved word in style masm"},
      {u"nasm", u"xmm0", u"name 'xmm0' is a reserved word in style nasm"},
      {u"nasm", u"st0", u"name 'st0' is a reserved word in style nasm"},
      {u"nasm", u"?", u"name '?' is a reserved word in style nasm"},
      {u"nasm", longNasmName,
       u"name '" + longNasmName + u"' is longer than 4091 characters in style nasm"},
      {u"nasm", longNasmName.substr(1), u""},
      {u"masm", u"@tbl", u""},
      {u"masm", longName, u"name '" + longName + u"' is longer than 243 characters in style masm"},
      {u"masm", longName.substr(1), u""},
      {u"ca65", u"X", u"name 'X' is a reserved word in style ca65"},
      {u"z80", u"hl", u"name 'hl' is a reserved word in style z80"},
      {u"z80", u"defb", u"name 'defb' is a reserved word in style z80"},
      {u"basic", u"9 any-thing", u""},
  };
  // The message must quote the name as it was given, not folded to lower case, as with 'EAX' in
  // nasm.
  for (const Case& c : cases) {
    EXPECT_EQ(MessageOf(CheckName(Get(c.style), c.name)), c.error)
        << Utf8FromText(c.style) << " " << Utf8FromText(c.name);
  }
}

// Width 3 holds the largest byte value, 255, so the rule against widths that cut values does not
// apply and the leading zeros alone are judged. In gas, for instance, a leading 0 means octal, so
// 010 would be read as 8.
void ZeroFilledDecimals(ConversionOptions& o) {
  o.numberBase = NumberBase::Decimal;
  o.decimalWidth = 3;
}

// Each case makes one change to a style's defaults and expects either acceptance or a message that
// names the option at fault.
TEST(StyleTest, OptionsThatWouldNotReadBackAreRefused) {
  // The lambdas in the table capture nothing, so they convert to this plain function pointer; a
  // capturing one would not compile.
  struct Case {
    const char16_t* style;
    void (*change)(ConversionOptions&);
    const char16_t* error;
  };
  // The comma rule works both ways: c needs array mode on and gas needs it off. In basic a start
  // of 32766 is still accepted, since one line can carry it, and 32767 is not. A prefix may vary
  // in its blanks but not in its directive: nasm takes "\tdb\t" but refuses "  db", which would
  // run into the first value. For c the directive is empty, so blanks alone or nothing will do.
  const Case cases[] = {
      {u"c", [](ConversionOptions& o) { o.numberBase = NumberBase::Binary; },
       u"this --base cannot be read back in style c"},
      {u"cpp", [](ConversionOptions& o) { o.numberBase = NumberBase::Binary; }, u""},
      {u"c", [](ConversionOptions& o) { o.arrayMode = false; },
       u"--no-array would leave out the commas between lines in style c"},
      {u"gas", [](ConversionOptions& o) { o.arrayMode = true; },
       u"--array would end lines with a comma in style gas"},
      {u"nasm", [](ConversionOptions& o) { o.lineNumberMode = LineNumberMode::NumberAfter; }, u""},
      {u"nasm", [](ConversionOptions& o) { o.lineNumberMode = LineNumberMode::NumberFirst; },
       u"these --line-numbers cannot be read back in style nasm"},
      {u"basic", [](ConversionOptions& o) { o.lineNumberMode = LineNumberMode::NoLineNumber; },
       u"these --line-numbers cannot be read back in style basic"},
      {u"gas", ZeroFilledDecimals,
       u"zero-filled decimal values are not read as decimals in style gas"},
      {u"z80", ZeroFilledDecimals,
       u"zero-filled decimal values are not read as decimals in style z80"},
      {u"nasm", ZeroFilledDecimals, u""},
      {u"basic", [](ConversionOptions& o) { o.decimalWidth = 2; },
       u"a --decimal-width below 3 cuts values in style basic"},
      {u"basic", [](ConversionOptions& o) { o.decimalWidth = -1; },
       u"a --decimal-width below 3 cuts values in style basic"},
      {u"basic", [](ConversionOptions& o) { o.lineStart = -10; },
       u"--start -10 is outside the line numbers 0 to 32766 in style basic"},
      {u"basic", [](ConversionOptions& o) { o.lineStart = 32767; },
       u"--start 32767 is outside the line numbers 0 to 32766 in style basic"},
      {u"basic", [](ConversionOptions& o) { o.lineStart = 32766; }, u""},
      {u"basic", [](ConversionOptions& o) { o.lineStep = 0; },
       u"--step 0 would not make the line numbers rise in style basic"},
      {u"basic", [](ConversionOptions& o) { o.lineStep = -10; },
       u"--step -10 would not make the line numbers rise in style basic"},
      {u"nasm",
       [](ConversionOptions& o) {
         // The number now follows the values behind a ";", which nasm reads as a comment, so a
         // falling step does no harm. The same step is refused in basic, where the numbers order
         // the program.
         o.lineNumberMode = LineNumberMode::NumberAfter;
         o.lineStep = -10;
       },
       u""},
      {u"ca65", [](ConversionOptions& o) { o.hexTemplates = u""; },
       u"a --hex-format without %s gives no values in style ca65"},
      {u"ca65", [](ConversionOptions& o) { o.hexFormatIndex = 3; },
       u"a --hex-format without %s gives no values in style ca65"},
      // The prefix is part of what the target reads: the style's directive, blanks around it.
      {u"c", [](ConversionOptions& o) { o.dataPrefix = u"  -"; },
       u"--prefix '  -' is not read as the directive in style c (use '  ')"},
      {u"c", [](ConversionOptions& o) { o.dataPrefix = u"\t"; }, u""},
      {u"c", [](ConversionOptions& o) { o.dataPrefix = u""; }, u""},
      {u"nasm", [](ConversionOptions& o) { o.dataPrefix = u"  dw "; },
       u"--prefix '  dw ' is not read as the directive in style nasm (use '  db ')"},
      {u"nasm", [](ConversionOptions& o) { o.dataPrefix = u"  db"; },
       u"--prefix '  db' is not read as the directive in style nasm (use '  db ')"},
      {u"nasm", [](ConversionOptions& o) { o.dataPrefix = u"db 1,"; },
       u"--prefix 'db 1,' is not read as the directive in style nasm (use '  db ')"},
      {u"nasm", [](ConversionOptions& o) { o.dataPrefix = u"\tdb\t"; }, u""},
      {u"z80", [](ConversionOptions& o) { o.dataPrefix = u"defb "; },
       u"--prefix 'defb ' is not read as the directive in style z80 (use '  defb ')"},
      {u"gas", [](ConversionOptions& o) { o.dataPrefix = u"    .byte  "; }, u""},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so that no change carries over into the next one.
    ConversionOptions options = Get(c.style).options;
    c.change(options);
    EXPECT_EQ(MessageOf(CheckStyleOptions(Get(c.style), options)), c.error)
        << Utf8FromText(c.error);
  }
}

// A form is judged by whether it works for all digits. "%sh" in masm turns 255 into "FFh", which
// reads as a name, while "0%sh" gives "0FFh", a number.
TEST(StyleTest, OnlyTheTargetsOwnHexadecimalAndBinaryFormsAreAccepted) {
  struct Case {
    const char16_t* style;
    NumberBase base;
    const char16_t* form;  // the hexadecimal template or the binary prefix
    const char16_t* error;
  };
  constexpr auto kHex = NumberBase::Hexadecimal;
  constexpr auto kBin = NumberBase::Binary;
  // The hint after "use" lists the style's own forms: one stands alone, two are joined by "or",
  // and longer lists take commas before the last "or". The order is part of the expected text, so
  // reordering a style's forms changes these messages.
  const Case cases[] = {
      {u"c", kHex, u"0X%s", u""},
      {u"c", kHex, u"%s",
       u"--hex-format '%s' is not read as a hexadecimal number in style c (use '0x%s' or "
       u"'0X%s')"},
      {u"rust", kHex, u"0x%su8", u""},
      {u"rust", kHex, u"0X%s",
       u"--hex-format '0X%s' is not read as a hexadecimal number in style rust (use '0x%s' or "
       u"'0x%su8')"},
      {u"pascal", kHex, u"0x%s",
       u"--hex-format '0x%s' is not read as a hexadecimal number in style pascal (use '$%s')"},
      {u"nasm", kHex, u"$0%s", u""},
      {u"nasm", kHex, u"0%sH", u""},
      {u"nasm", kHex, u"$%s",
       u"--hex-format '$%s' is not read as a hexadecimal number in style nasm (use '0x%s', "
       u"'0X%s', '0%sh', '0%sH' or '$0%s')"},
      {u"gas", kHex, u"$%s",
       u"--hex-format '$%s' is not read as a hexadecimal number in style gas (use '0x%s' or "
       u"'0X%s')"},
      {u"masm", kHex, u"%sh",
       u"--hex-format '%sh' is not read as a hexadecimal number in style masm (use '0%sh' or "
       u"'0%sH')"},
      {u"ca65", kHex, u"0%sh", u""},
      {u"ca65", kHex, u"0x%s",
       u"--hex-format '0x%s' is not read as a hexadecimal number in style ca65 (use '$%s', "
       u"'0%sh' or '0%sH')"},
      {u"z80", kHex, u"$%s", u""},
      {u"z80", kHex, u"#%s",
       u"--hex-format '#%s' is not read as a hexadecimal number in style z80 (use '0%sh', "
       u"'0%sH', '$%s' or '0x%s')"},
      {u"cpp", kBin, u"0B", u""},
      {u"cpp", kBin, u"%",
       u"--binary-prefix '%' is not read as a binary number in style cpp (use '0b' or '0B')"},
      {u"gas", kBin, u"",
       u"--binary-prefix '' is not read as a binary number in style gas (use '0b' or '0B')"},
      {u"fpc", kBin, u"0b",
       u"--binary-prefix '0b' is not read as a binary number in style fpc (use '%')"},
      {u"pascal", kBin, u"%", u"this --base cannot be read back in style pascal"},
      {u"z80", kBin, u"",
       u"--binary-prefix '' is not read as a binary number in style z80 (use '%')"},
      {u"rust", kBin, u"B",
       u"--binary-prefix 'B' is not read as a binary number in style rust (use '0b')"},
      // YASM reads no binary prefix at all.
      {u"nasm", kBin, u"0b", u"this --base cannot be read back in style nasm"},
      {u"masm", kBin, u"", u"this --base cannot be read back in style masm"},
  };
  for (const Case& c : cases) {
    ConversionOptions options = Get(c.style).options;
    // Set before the form, because the base decides which of the two options is looked at; a base
    // that the target does not read is refused with its own message, whatever the form.
    options.numberBase = c.base;
    (c.base == kHex ? options.hexTemplates : options.binaryPrefix) = c.form;
    // The form is a list of one template, so index 0 selects it even if the style's default index
    // is another.
    options.hexFormatIndex = 0;
    EXPECT_EQ(MessageOf(CheckStyleOptions(Get(c.style), options)), c.error)
        << Utf8FromText(c.error);
  }
  // Only the chosen template of a list counts, and only with its base.
  ConversionOptions listed = Get(u"ca65").options;
  // "|" separates the templates. Index 1 picks "$%s", which ca65 reads, although "0x%s" at index 0
  // is refused for it in the table above.
  listed.hexTemplates = u"0x%s|$%s";
  listed.hexFormatIndex = 1;
  EXPECT_EQ(MessageOf(CheckStyleOptions(Get(u"ca65"), listed)), u"");
  // With decimal values no template is used, so selecting the unsuitable "0x%s" is no longer a
  // reason to refuse.
  listed.numberBase = NumberBase::Decimal;
  listed.hexFormatIndex = 0;
  EXPECT_EQ(MessageOf(CheckStyleOptions(Get(u"ca65"), listed)), u"");
  // A copy of gas with its checks off stands in for a user's dialect. Array mode and an empty
  // template list, both refusable in a checked style, must then pass together.
  Style mine = Get(u"gas");
  mine.limits.checked = false;
  ConversionOptions anything = mine.options;
  anything.arrayMode = true;
  anything.hexTemplates = u"";
  EXPECT_EQ(MessageOf(CheckStyleOptions(mine, anything)), u"");
}

// The size limit follows from the highest line number a style allows and from the start, step and
// values per line of the run.
TEST(StyleTest, BasicLineNumbersNumberOnlySoManyBytes) {
  const Style& basic = Get(u"basic");
  ConversionOptions o = basic.options;  // from 1000 by 10, 16 a line: 3177 lines
  // (32766 - 1000) / 10 is 3176 whole steps, and the starting line makes 3177. The last number is
  // 32760, and 3177 lines of 16 bytes hold 50832.
  EXPECT_EQ(MostBytesNumbered(basic, o), 3177u * 16);
  EXPECT_EQ(MessageOf(CheckSliceSize(basic, o, 50832)), u"");
  // One byte more needs another line, whose number would be 32770.
  EXPECT_EQ(MessageOf(CheckSliceSize(basic, o, 50833)),
            u"50833 bytes need line numbers past 32766 in style basic (at most 50832 bytes with "
            u"these --start, --step and --per-line)");
  // Starting at the highest number leaves room for a single line, so the limit is that line's 3
  // bytes.
  o.lineStart = 32766;
  o.bytesPerLine = 3;
  EXPECT_EQ(MostBytesNumbered(basic, o), 3u);
  // Numbers that never rise never pass the limit, so there is no bound to give, and the step must
  // not be used as a divisor.
  o.lineStep = 0;  // refused by CheckStyleOptions
  EXPECT_EQ(MostBytesNumbered(basic, o), std::nullopt);
  // No highest line number applies to nasm, so no size is too large on that account.
  EXPECT_EQ(MostBytesNumbered(Get(u"nasm"), Get(u"nasm").options), std::nullopt);
}

// The widths are written out as sums, prefix first, so that each limit can be checked by hand.
// Without array mode the last value has no comma: n values take 3 + 4n + (n - 1) characters. The
// same options object is changed step by step, so the order of the statements matters.
TEST(StyleTest, LineLimitLowersTheValuesPerLine) {
  ConversionOptions hex;  // "0x%s,": 5 characters a value with its comma
  hex.numberBase = NumberBase::Hexadecimal;
  hex.hexTemplates = u"0x%s";
  hex.hexFormatIndex = 0;
  hex.dataPrefix = u"db ";
  hex.bytesPerLine = 100;
  // A limit of 0 means none, so the full 100 values stay.
  EXPECT_EQ(ValuesPerLineWithin(hex, 0, 0), 100);
  EXPECT_EQ(ValuesPerLineWithin(hex, 3 + 4 * 5 + 4, 0), 5);      // exactly five
  EXPECT_EQ(ValuesPerLineWithin(hex, 3 + 4 * 5 + 4 - 1, 0), 4);  // one short of five
  EXPECT_EQ(ValuesPerLineWithin(hex, 3 + 4, 0), 1);
  // Not even one value fits in 6 characters. The answer is nullopt rather than 0, so that a caller
  // cannot take it for a usable count.
  EXPECT_EQ(ValuesPerLineWithin(hex, 3 + 3, 0), std::nullopt);
  EXPECT_EQ(ValuesPerLineWithin(hex, 3 + 4 + 2, 2), 1);  // the header's part of the first line
  // 3 + 3 + 4 is 10, one more than the 9 allowed; with a head of 2 the sum was exactly 9.
  EXPECT_EQ(ValuesPerLineWithin(hex, 3 + 4 + 2, 3), std::nullopt);
  hex.arrayMode = true;  // a comma ends every complete line
  // The same 27 characters now hold one value less: five with their closing comma need 3 + 5 * 5 =
  // 28, four need 23.
  EXPECT_EQ(ValuesPerLineWithin(hex, 3 + 4 * 5 + 4, 0), 4);
  hex.arrayMode = false;
  hex.lineNumberMode = LineNumberMode::NumberFirst;  // room for "-2147483648"
  EXPECT_EQ(ValuesPerLineWithin(hex, 11 + 3 + 4, 0), 1);
  EXPECT_EQ(ValuesPerLineWithin(hex, 11 + 3 + 3, 0), std::nullopt);
  hex.lineNumberMode = LineNumberMode::NumberAfter;  // room for ";-2147483648"
  EXPECT_EQ(ValuesPerLineWithin(hex, 12 + 3 + 4, 0), 1);
  // Numbers that do not change, or rise to a style's highest, count at their widest.
  hex.lineNumberMode = LineNumberMode::NumberFirst;
  hex.lineStart = 7;
  hex.lineStep = 0;
  // The number stays 7, one character wide, so 1 + 3 + 4 is enough.
  EXPECT_EQ(ValuesPerLineWithin(hex, 1 + 3 + 4, 0), 1);
  hex.lineStart = -7;
  // The minus sign counts: "-7" takes two characters and the line needs 9.
  EXPECT_EQ(ValuesPerLineWithin(hex, 1 + 3 + 4, 0), std::nullopt);
  hex.lineStart = 1000;
  hex.lineStep = 10;
  // 1000 has four digits, but the numbers may rise as far as 32766, so five are reserved.
  EXPECT_EQ(ValuesPerLineWithin(hex, 5 + 3 + 4, 0, 32766), 1);
  EXPECT_EQ(ValuesPerLineWithin(hex, 5 + 3 + 4 - 1, 0, 32766), std::nullopt);
  hex.lineStep = -10;  // falls without end: the widest 32-bit number
  // The highest number bounds only rising numbers. Here 11 characters are reserved for the number,
  // and 11 + 3 + 4 is more than 12.
  EXPECT_EQ(ValuesPerLineWithin(hex, 5 + 3 + 4, 0, 32766), std::nullopt);
  hex.lineNumberMode = LineNumberMode::NumberAfter;
  hex.lineStep = 0;
  EXPECT_EQ(ValuesPerLineWithin(hex, 5 + 3 + 4, 0), 1);  // ";1000"
  hex.lineNumberMode = LineNumberMode::NoLineNumber;
  // With no separator, array mode has no comma to add at the line's end, so five values take
  // exactly 3 + 4 * 5 = 23 characters.
  hex.separator = ValueSeparator::None;  // "0x%s": 4 characters, also with --array
  hex.arrayMode = true;
  EXPECT_EQ(ValuesPerLineWithin(hex, 3 + 4 * 5, 0), 5);
  EXPECT_EQ(ValuesPerLineWithin(hex, 3 + 4 * 5 - 1, 0), 4);
  // The list has one template, so index 1 is past its end. The values take no room, and a limit of
  // 3, the prefix alone, holds all 100.
  hex.hexFormatIndex = 1;  // no template selected: empty values
  EXPECT_EQ(ValuesPerLineWithin(hex, 3, 0), 100);
  // A count below 1 is raised to 1, not returned as it is, however wide the limit.
  hex.bytesPerLine = -5;
  EXPECT_EQ(ValuesPerLineWithin(hex, 1000, 0), 1);
  // Only "bc" shares the line with the first values. A header without a line end counts whole, and
  // one that ends with a line end leaves nothing.
  EXPECT_EQ(FirstLineHead(u"a\r\nbc"), 2u);
  EXPECT_EQ(FirstLineHead(u"name"), 4u);
  EXPECT_EQ(FirstLineHead(u"a\n"), 0u);
}

}  // namespace
}  // namespace vx
