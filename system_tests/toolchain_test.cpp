// Every style through its real toolchain: random inputs converted by the built vxt, compiled or
// assembled, the bytes taken back out (the toolchain's binary output, objcopy, or a tiny program
// that writes the array out) and compared with the input. A missing toolchain fails the test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/style.h"
#include "test_support/scratch_folder.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// One way of reading a style back. The build script runs in a folder holding x.inc (vxt's text
// of data.bin, named data_bin) with $SIZE the input's size and $VXT the vxt to run, and leaves
// the bytes in out.bin, or in out.txt as one decimal number a line. Scripts of sources used from
// more than one file include or link the text twice.
struct Toolchain {
  const char* row;
  const char* style;  // empty: the default output, the desktop program's text
  const char* flags;  // more vxt flags
  const char* tools;  // the commands the script runs, separated by blanks
  const char* build;
  int32_t maxLine = 0;    // checked on every line when not 0
  bool readsBack = true;  // false: the script only compiles (no way to run the target here)
};

// C: two files include the header; main.c writes the bytes out.
#define VX_C_SOURCES                                                                        \
  "printf '#include <stdio.h>\\n#include \"x.inc\"\\nint main(void);\\nint main(void) {\\n" \
  "  fwrite(data_bin, 1, data_bin_len, stdout);\\n  return 0;\\n}\\n' >main.c\n"            \
  "printf '#include \"x.inc\"\\n#include \"x.inc\"\\nint other(void);\\n"                   \
  "int other(void) { return 0; }\\n' >other.c\n"
#define VX_C_FLAGS " -pedantic-errors -Wall -Wextra -Werror "
constexpr char kGccC[] =
    VX_C_SOURCES "gcc -std=c89" VX_C_FLAGS "-o prog main.c other.c && ./prog >out.bin\n";
constexpr char kClangC[] = VX_C_SOURCES "clang -std=c99" VX_C_FLAGS
                                        "-Wmissing-variable-declarations -o prog main.c other.c\n"
                                        "./prog >out.bin\n";
constexpr char kTccC[] =
    VX_C_SOURCES "tcc -Wall -Werror -o prog main.c other.c && ./prog >out.bin\n";
// A terminating zero after the bytes, which the length leaves out: a C string as it is.
constexpr char kCString[] =
    "printf '#include <stdio.h>\\n#include \"x.inc\"\\n"
    "int main(void);\\nint main(void) {\\n"
    "  if (sizeof data_bin != data_bin_len + 1 || data_bin[data_bin_len] != 0) return 1;\\n"
    "  fwrite(data_bin, 1, data_bin_len, stdout);\\n  return 0;\\n}\\n' >main.c\n"
    "gcc -std=c89" VX_C_FLAGS "-o prog main.c && ./prog >out.bin\n";
// sdcc's targets do not run here: its Z80 and 8051 compilers read both files without a warning.
constexpr char kSdccC[] =
    "printf '#include \"x.inc\"\nunsigned char sum(void);\nunsigned char sum(void) {\n"
    "  unsigned char s = 0;\n  size_t i;\n  for (i = 0; i < data_bin_len; ++i) s += data_bin[i];\n"
    "  return s;\n}\n' >main.c\n"
    "printf '#include \"x.inc\"\n#include \"x.inc\"\nint other(void);\n"
    "int other(void) { return 0; }\n' >other.c\n"
    "for cpu in -mz80 -mmcs51; do sdcc $cpu --Werror -c main.c && sdcc $cpu --Werror -c other.c; "
    "done\n";
// The declaration header and its one definition, used from two C files and from C++.
constexpr char kCPair[] =
    "\"$VXT\" --no-settings --style c-declare -o x.inc data.bin\n"
    "\"$VXT\" --no-settings --style c-define -o data.c data.bin\n" VX_C_SOURCES
    "gcc -std=c89" VX_C_FLAGS
    "-Wmissing-declarations -o prog main.c other.c data.c\n"
    "clang -std=c11" VX_C_FLAGS
    "-Wmissing-variable-declarations -c data.c -o data.o\n"
    "printf '#include <cstdio>\\n#include \"x.inc\"\\nint main() {\\n"
    "  std::fwrite(data_bin, 1, data_bin_len, stdout);\\n}\\n' >main.cpp\n"
    "g++ -std=c++17" VX_C_FLAGS
    "-o cpp_prog main.cpp data.o\n"
    "./cpp_prog >cpp.bin && ./prog >out.bin && cmp out.bin cpp.bin\n";
// C++: two files include the header; the length's earlier name is the same number.
#define VX_CPP_SOURCES                                                                   \
  "printf '#include <cstdio>\\n#include \"x.inc\"\\nstatic_assert(data_bin_size == "     \
  "data_bin_len);\\n"                                                                    \
  "int main() {\\n  std::fwrite(data_bin, 1, data_bin_len, stdout);\\n}\\n' >main.cpp\n" \
  "printf '#include \"x.inc\"\\n#include \"x.inc\"\\n' >other.cpp\n"
constexpr char kGccCpp[] =
    VX_CPP_SOURCES "g++ -std=c++17" VX_C_FLAGS "-o prog main.cpp other.cpp && ./prog >out.bin\n";
constexpr char kClangCpp[] = VX_CPP_SOURCES "clang++ -std=c++20" VX_C_FLAGS
                                            "-o prog main.cpp other.cpp && ./prog >out.bin\n";
constexpr char kRustMain[] =
    "printf 'include!(\"x.inc\");\\nuse std::io::Write;\\n"
    "fn main() {\\n    assert_eq!(data_bin.as_ptr() as usize %% 16, 0);\\n"
    "    std::io::stdout().write_all(data_bin).unwrap();\\n}\\n' >main.rs\n"
    "/usr/bin/rustc --edition 2021 -D warnings -o prog main.rs && ./prog >out.bin\n";
// A library crate that denies missing docs, checked by Debian's rustfmt and clippy.
constexpr char kCargo[] =
    "mkdir -p crate/src && cp x.inc crate/src/data.rs && cd crate\n"
    "printf '[package]\\nname = \"blob\"\\nversion = \"0.1.0\"\\nedition = \"2021\"\\n' "
    ">Cargo.toml\n"
    "printf '//! The bytes.\\n#![deny(missing_docs)]\\n\\nmod data;\\npub use data::data_bin;\\n' "
    ">src/lib.rs\n"
    "export CARGO_HOME=\"$PWD/home\" CARGO_TARGET_DIR=\"$PWD/target\" RUSTC=/usr/bin/rustc\n"
    "/usr/bin/cargo fmt --check\n"
    "/usr/bin/cargo clippy --offline -q -- -D warnings\n"
    "cd .. && cp crate/src/data.rs x.inc\n"
    "printf 'include!(\"x.inc\");\\nuse std::io::Write;\\n"
    "fn main() { std::io::stdout().write_all(data_bin).unwrap(); }\\n' >main.rs\n"
    "/usr/bin/rustc --edition 2021 -o prog main.rs && ./prog >out.bin\n";
#define VX_PASCAL_PROGRAM                                                                     \
  "printf 'program prog;\\n{$I x.inc}\\nvar f: file;\\nbegin\\n  Assign(f, \"out.bin\");\\n"  \
  "  Rewrite(f, 1);\\n  BlockWrite(f, data_bin, SizeOf(data_bin));\\n  Close(f);\\nend.\\n' " \
  "| tr '\"' \"'\" >prog.pas\n"
constexpr char kFreePascalModes[] = VX_PASCAL_PROGRAM
    "for mode in fpc objfpc; do fpc -M$mode -Sew -v0 prog.pas >fpc.log; done\n"
    "./prog\n";
constexpr char kPascalModes[] = VX_PASCAL_PROGRAM
    "for mode in delphi tp objfpc macpas; do fpc -M$mode -Sew -v0 prog.pas >fpc.log; done\n"
    "./prog\n";
constexpr char kNasmBin[] = "nasm -f bin -o out.bin x.inc\n";
constexpr char kYasmBin[] = "yasm -f bin -o out.bin x.inc\n";
// An ELF object linked into a C program (position-independent, as Debian's gcc makes them)
// that finds the bytes between the two exported labels; ld warns of no executable stack.
#define VX_ASM_IMPORT                                                                       \
  "printf '#include <stdio.h>\\nextern const unsigned char data_bin[], data_bin_end[];\\n"  \
  "int main(void) {\\n  fwrite(data_bin, 1, (size_t)(data_bin_end - data_bin), stdout);\\n" \
  "  return 0;\\n}\\n' >main.c\n"                                                           \
  "gcc -Wall -Wextra -Werror -Wl,--fatal-warnings -o prog main.c x.o && ./prog >out.bin\n"
constexpr char kNasmElf[] = "nasm -f elf64 -w+all -Werror -o x.o x.inc\n" VX_ASM_IMPORT;
constexpr char kYasmElf[] = "yasm -f elf64 -o x.o x.inc\n" VX_ASM_IMPORT;
constexpr char kGasElf[] = "as --fatal-warnings -o x.o x.inc\n" VX_ASM_IMPORT;
constexpr char kGasBare[] =
    "as --fatal-warnings -o x.o x.inc && objcopy -O binary -j .text x.o out.bin\n";
// Other targets' GNU as, the bytes taken from the object.
constexpr char kGasArm[] =
    "arm-linux-gnueabihf-as --fatal-warnings -o x.o x.inc\n"
    "arm-linux-gnueabihf-objcopy -O binary -j .rodata x.o out.bin\n";
constexpr char kGasAarch64[] =
    "aarch64-linux-gnu-as --fatal-warnings -o x.o x.inc\n"
    "aarch64-linux-gnu-objcopy -O binary -j .rodata x.o out.bin\n";
// The data in its segment, and another module that imports both names.
constexpr char kCa65[] =
    "printf 'MEMORY { M: start = $1000, size = $10000, file = %%O; "
    "R: start = 0, size = 16, file = \"refs.bin\"; }\\n"
    "SEGMENTS { RODATA: load = M, type = ro; REFS: load = R, type = ro; }\\n' >x.cfg\n"
    "printf '.import data_bin, data_bin_len\\n.segment \"REFS\"\\n  .word data_bin, "
    "data_bin_len\\n' "
    ">refs.s\n"
    "ca65 -o x.o x.inc && ca65 -o refs.o refs.s\n"
    "ld65 -C x.cfg -o out.bin x.o refs.o >ld65.log 2>&1 && ! test -s ld65.log\n";
// cc65's C imports both (its C names are the assembler's without the leading "_"), and the
// 6502 simulator runs the program.
constexpr char kCa65FromC[] =
    "printf '#include <stdio.h>\\nextern const unsigned char data_bin[], data_bin_len[];\\n"
    "int main(void) {\\n  fwrite(data_bin, 1, (size_t)data_bin_len, stdout);\\n"
    "  return 0;\\n}\\n' >main.c\n"
    "cp x.inc x.s && cl65 -t sim6502 -O -o prog main.c x.s && sim65 prog >out.bin\n";
constexpr char kCa65Bare[] =
    "printf 'MEMORY { M: start = 0, size = $10000, file = %%O; }\\n"
    "SEGMENTS { CODE: load = M, type = ro; }\\n' >x.cfg\n"
    "ca65 -o x.o x.inc && ld65 -C x.cfg -o out.bin x.o\n";
constexpr char kZ80asm[] = "z80asm -o out.bin x.inc\n";
constexpr char kPasmo[] = "pasmo x.inc out.bin\n";
// Hex dump text: xxd reads it back, and its own plain form of the input is the same text.
constexpr char kXxd[] = "xxd -r -p x.inc >out.bin\nxxd -p data.bin | cmp - x.inc\n";
constexpr char kXxdReads[] = "xxd -r -p x.inc >out.bin\n";
// BBC BASIC (brandy, its window held off the screen) writes the bytes with BPUT.
constexpr char kBbcBasic[] =
    "printf '10 F%%=OPENOUT(\"out.bin\")\n20 FOR I%% = 1 TO %s\n30 READ B%%\n"
    "40 BPUT#F%%, B%%\n50 NEXT\n60 CLOSE#F%%\n70 QUIT\n' \"$SIZE\" >prog.bas\n"
    "cat x.inc >>prog.bas\n"
    "SDL_VIDEODRIVER=dummy brandy -quit prog.bas </dev/null >brandy.log 2>&1\n"
    "test -f out.bin\n";
constexpr char kBasic[] =
    "printf '10 OPEN \"O\", #1, \"out.txt\"\\n20 FOR I = 1 TO %s\\n30 READ B\\n40 PRINT #1, B\\n"
    "50 NEXT I\\n60 CLOSE #1\\n70 SYSTEM\\n' \"$SIZE\" >prog.bas\n"
    "cat x.inc >>prog.bas && bwbasic prog.bas </dev/null >bwbasic.log\n";
// The desktop program's text, unchanged, inside a C array.
constexpr char kDefaultInC[] =
    "printf '#include <stdio.h>\\nstatic const unsigned char d[] = {\\n#include \"x.inc\"\\n};\\n"
    "int main(void) {\\n  fwrite(d, 1, sizeof d, stdout);\\n  return 0;\\n}\\n' >main.c\n"
    "gcc -std=c99 -pedantic-errors -Wall -Werror -o prog main.c && ./prog >out.bin\n";

const Toolchain kToolchains[] = {
    {"default_in_c", "", "--base hex --hex-format 0x%s --array", "gcc", kDefaultInC},
    {"c", "c", "", "gcc", kGccC},
    {"c_decimal_crlf", "c", "--lowercase --eol crlf --base dec", "gcc", kGccC},
    {"c_with_clang", "c", "", "clang", kClangC},
    {"c_with_tcc", "c", "", "tcc", kTccC},
    {"c_with_sdcc", "c", "", "sdcc", kSdccC, 0, false},
    {"c_upper_hex_prefix", "c", "--hex-format 0X%s", "gcc", kGccC},
    {"c_declare_and_define", "c", "", "gcc clang g++", kCPair},
    {"c_zero_terminated", "c", "--zero-terminated", "gcc", kCString},
    {"cpp", "cpp", "", "g++", kGccCpp},
    {"cpp_binary_with_clang", "cpp", "--base bin --lowercase", "clang++", kClangCpp},
    {"cpp_upper_prefixes", "cpp", "--base bin --binary-prefix 0B", "g++", kGccCpp},
    {"rust", "rust", "", "/usr/bin/rustc", kRustMain},
    {"rust_decimal_crlf", "rust", "--base dec --eol crlf", "/usr/bin/rustc", kRustMain},
    {"rust_typed_hex", "rust", "--hex-format 0x%su8", "/usr/bin/rustc", kRustMain},
    {"rust_in_a_crate", "rust", "", "/usr/bin/cargo /usr/bin/cargo-fmt /usr/bin/cargo-clippy",
     kCargo},
    {"pascal", "pascal", "", "fpc", kPascalModes, 1023},
    {"pascal_decimal_short_lines", "pascal", "--base dec --max-line 50", "fpc", kPascalModes, 50},
    {"fpc", "fpc", "", "fpc", kFreePascalModes, 1023},
    {"fpc_binary_short_lines", "fpc", "--base bin --max-line 50", "fpc", kFreePascalModes, 50},
    {"nasm", "nasm", "", "nasm gcc", kNasmElf},
    {"nasm_bare", "nasm", "--table-only", "nasm", kNasmBin},
    {"nasm_numbered_suffix_hex", "nasm", "--line-numbers after --hex-format 0%sH", "nasm gcc",
     kNasmElf},
    {"nasm_with_yasm", "nasm", "--lowercase", "yasm gcc", kYasmElf},
    {"nasm_bare_dollar_hex_with_yasm", "nasm",
     "--table-only --hex-format '$0%s' --line-numbers after", "yasm", kYasmBin},
    {"nasm_bare_decimal_with_yasm", "nasm", "--table-only --base dec --decimal-width 3", "yasm",
     kYasmBin},
    {"gas", "gas", "", "as gcc", kGasElf},
    {"gas_bare", "gas", "--table-only --base dec --per-line 30", "as objcopy", kGasBare},
    {"gas_binary_upper_hex_arm", "gas", "--base bin --binary-prefix 0B",
     "arm-linux-gnueabihf-as arm-linux-gnueabihf-objcopy", kGasArm},
    {"gas_upper_hex_prefix_aarch64", "gas", "--hex-format 0X%s --lowercase",
     "aarch64-linux-gnu-as aarch64-linux-gnu-objcopy", kGasAarch64},
    // No MASM runs on Debian; NASM reads the same label-on-db lines and equ.
    {"masm_with_nasm", "masm", "", "nasm", kNasmBin, 512},
    {"masm_decimal_short_lines", "masm", "--base dec --decimal-width 3 --max-line 60 --name tbl",
     "nasm", kNasmBin, 60},
    {"ca65", "ca65", "", "ca65 ld65", kCa65},
    {"ca65_binary_numbered", "ca65", "--base bin --line-numbers after", "ca65 ld65", kCa65},
    {"ca65_from_cc65_c", "ca65", "--name _data_bin", "cl65 sim65", kCa65FromC},
    {"ca65_bare_suffix_hex", "ca65", "--table-only --hex-format 0%sh --lowercase", "ca65 ld65",
     kCa65Bare},
    {"z80_with_z80asm", "z80", "", "z80asm", kZ80asm},
    {"z80_with_pasmo", "z80", "--base bin", "pasmo", kPasmo},
    {"z80_binary_with_z80asm", "z80", "--base bin", "z80asm", kZ80asm},
    {"z80_dollar_hex_with_z80asm", "z80", "--hex-format '$%s' --lowercase", "z80asm", kZ80asm},
    {"z80_c_hex_with_pasmo", "z80", "--hex-format 0x%s --line-numbers after", "pasmo", kPasmo},
    {"z80_upper_suffix_with_z80asm", "z80", "--hex-format 0%sH", "z80asm", kZ80asm},
    {"basic", "basic", "", "bwbasic", kBasic, 80},
    {"basic_crlf", "basic", "--eol crlf --step 1", "bwbasic", kBasic, 80},
    // No Commodore or Apple BASIC runs on Debian: bwbasic reads the same DATA lines.
    {"c64_with_bwbasic", "c64", "", "bwbasic", kBasic, 80},
    {"applesoft_with_bwbasic", "applesoft", "--step 1", "bwbasic", kBasic, 239},
    {"bbc_with_brandy", "bbc", "", "brandy", kBbcBasic, 238},
    {"bbc_crlf_with_brandy", "bbc", "--eol crlf --start 0 --step 1", "brandy", kBbcBasic, 238},
    {"plain_hex_with_xxd", "plain-hex", "", "xxd cmp", kXxd},
    {"plain_hex_crlf_with_xxd", "plain-hex", "--per-line 16 --eol crlf --max-line 20", "xxd",
     kXxdReads, 20},
};

void PrintTo(const Toolchain& chain, std::ostream* out) { *out << chain.row; }

// The bytes of a text of one decimal number a line.
std::string FromDecimalLines(const std::string& text) {
  std::istringstream in(text);
  std::string bytes;
  for (int value; in >> value;) bytes.push_back(static_cast<char>(value));
  return bytes;
}

std::string RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
  return bytes;
}

// The longest line of a text, line ends not counted.
size_t LongestLine(const std::string& text) {
  size_t longest = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    size_t length = end - start;
    if (length > 0 && text[end - 1] == '\r') --length;
    longest = std::max(longest, length);
    start = end + 1;
  }
  return longest;
}

class ToolchainTest : public ::testing::TestWithParam<Toolchain> {
 protected:
  void SetUp() override { dir_ = scratch_.path(); }

  // Runs a script in a fresh folder under dir_ (Debian's tools first on the path); true when it
  // exited with 0. Its standard error goes to the file "err".
  bool Run(const fs::path& folder, const std::string& script) {
    std::ofstream(folder / "script.sh")
        << "set -e\ncd '" << folder.string() << "'\nPATH=/usr/bin:/bin:$PATH\n"
        << script;
    const std::string command =
        "sh '" + (folder / "script.sh").string() + "' 2>'" + (folder / "err").string() + "'";
    return std::system(command.c_str()) == 0;
  }

  ScratchFolder scratch_{"vxt-toolchain-"};
  fs::path dir_;
};

TEST_P(ToolchainTest, GivesBackTheInputBytes) {
  const Toolchain& chain = GetParam();
  std::istringstream tools(chain.tools);
  for (std::string tool; tools >> tool;) {
    ASSERT_TRUE(Run(dir_, "command -v " + tool + " >/dev/null\n"))
        << tool << " is missing: scripts/install-deps.sh installs it";
  }
  const std::string styleName = chain.style;
  const Style* style = FindBuiltInStyle(Text(styleName.begin(), styleName.end()));
  const int32_t perLine = style != nullptr ? style->options.bytesPerLine : 10;
  // No bytes too, where the target declares an empty array (the others refuse it); BASIC's
  // FOR loop runs at least once, so its READ loop cannot read no bytes.
  const bool empty = style != nullptr && style->limits.emptyArray && chain.build != kBasic &&
                     chain.build != kBbcBasic;
  const size_t sizes[] = {empty ? size_t{0} : size_t{1},    1,
                          static_cast<size_t>(perLine) - 1, static_cast<size_t>(perLine),
                          static_cast<size_t>(perLine) + 1, 3000};
  for (size_t at = 0; at < std::size(sizes); ++at) {
    const size_t size = sizes[at];
    if ((size == 0 && !empty) || (at > 0 && size == sizes[at - 1])) continue;
    SCOPED_TRACE(std::to_string(size) + " bytes");
    const fs::path folder = dir_ / std::to_string(size);
    fs::create_directory(folder);
    const std::string input = RandomBytes(size, static_cast<uint32_t>(size) * 7919u);
    std::ofstream(folder / "data.bin", std::ios::binary) << input;
    const std::string styleFlag = style != nullptr ? "--style " + styleName : "";
    const std::string convert = std::string("export VXT='") + VXT_BINARY +
                                "' SIZE=" + std::to_string(size) + "\n\"$VXT\" --no-settings " +
                                styleFlag + " " + chain.flags + " -o x.inc data.bin\n";
    const bool built = Run(folder, convert + chain.build);
    ASSERT_TRUE(built) << ReadWhole(folder / "err") << ReadWhole(folder / "fpc.log")
                       << ReadWhole(folder / "ld65.log") << "\n--- x.inc:\n"
                       << ReadWhole(folder / "x.inc");
    if (!chain.readsBack) continue;
    const std::string bytes = fs::exists(folder / "out.txt")
                                  ? FromDecimalLines(ReadWhole(folder / "out.txt"))
                                  : ReadWhole(folder / "out.bin");
    EXPECT_TRUE(bytes == input) << "the bytes read back differ; x.inc:\n"
                                << ReadWhole(folder / "x.inc");
    if (chain.maxLine != 0) {
      EXPECT_LE(LongestLine(ReadWhole(folder / "x.inc")), static_cast<size_t>(chain.maxLine));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryStyle, ToolchainTest, ::testing::ValuesIn(kToolchains),
                         [](const auto& info) { return std::string(info.param.row); });

}  // namespace
}  // namespace vx
