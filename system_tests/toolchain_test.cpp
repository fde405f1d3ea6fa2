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

namespace vx {
namespace {

namespace fs = std::filesystem;

// One way of reading a style back. The build script runs in a folder holding x.inc (vxt's text
// of data.bin, named data_bin) with $SIZE the input's size, and leaves the bytes in out.bin, or
// in out.txt as one decimal number a line.
struct Toolchain {
  const char* row;
  const char* style;  // empty: the default output, the desktop program's text
  const char* flags;  // more vxt flags
  const char* tools;  // the commands the script runs, separated by blanks
  const char* build;
  int32_t maxLine = 0;  // checked on every line when not 0
};

constexpr char kCMain[] =
    "printf '#include <stdio.h>\\n#include \"x.inc\"\\nint main(void) {\\n"
    "  fwrite(data_bin, 1, data_bin_len, stdout);\\n  return 0;\\n}\\n' >main.c\n"
    "gcc -std=c89 -pedantic-errors -Wall -Wextra -Werror -o prog main.c && ./prog >out.bin\n";
constexpr char kCppMain[] =
    "printf '#include <cstdio>\\n#include \"x.inc\"\\nint main() {\\n"
    "  std::fwrite(data_bin, 1, data_bin_size, stdout);\\n}\\n' >main.cpp\n"
    "g++ -std=c++17 -pedantic-errors -Wall -Wextra -Werror -o prog main.cpp && ./prog >out.bin\n";
constexpr char kRustMain[] =
    "printf 'include!(\"x.inc\");\\nuse std::io::Write;\\n"
    "fn main() { std::io::stdout().write_all(&data_bin).unwrap(); }\\n' >main.rs\n"
    "rustc --edition 2021 -D warnings -o prog main.rs && ./prog >out.bin\n";
constexpr char kPascalMain[] =
    "printf 'program prog;\\n{$I x.inc}\\nvar f: file;\\nbegin\\n  Assign(f, \"out.bin\");\\n"
    "  Rewrite(f, 1);\\n  BlockWrite(f, data_bin, SizeOf(data_bin));\\n  Close(f);\\nend.\\n' "
    "| tr '\"' \"'\" >prog.pas\n"
    "fpc -Sew -v0 prog.pas >fpc.log && ./prog\n";
constexpr char kNasm[] = "nasm -f bin -o out.bin x.inc\n";
constexpr char kYasm[] = "yasm -f bin -o out.bin x.inc\n";
constexpr char kGas[] =
    "as --fatal-warnings -o x.o x.inc && objcopy -O binary -j .rodata x.o out.bin\n";
constexpr char kCa65[] =
    "printf 'MEMORY { M: start = 0, size = $10000, file = %%O; }\\n"
    "SEGMENTS { CODE: load = M, type = ro; }\\n' >x.cfg\n"
    "ca65 -o x.o x.inc && ld65 -C x.cfg -o out.bin x.o\n";
constexpr char kZ80asm[] = "z80asm -o out.bin x.inc\n";
constexpr char kPasmo[] = "pasmo x.inc out.bin\n";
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
    {"c", "c", "", "gcc", kCMain},
    {"c_lowercase_lf_decimal", "c", "--lowercase --eol lf --base dec", "gcc", kCMain},
    {"cpp", "cpp", "", "g++", kCppMain},
    {"cpp_binary", "cpp", "--base bin --lowercase", "g++", kCppMain},
    {"cpp_upper_prefixes", "cpp", "--base bin --binary-prefix 0B", "g++", kCppMain},
    {"c_upper_hex_prefix", "c", "--hex-format 0X%s", "gcc", kCMain},
    {"rust", "rust", "", "rustc", kRustMain},
    {"rust_decimal_lf", "rust", "--base dec --decimal-width 3 --eol lf", "rustc", kRustMain},
    {"rust_typed_hex", "rust", "--hex-format 0x%su8", "rustc", kRustMain},
    {"pascal", "pascal", "", "fpc", kPascalMain, 1023},
    {"pascal_binary_short_lines", "pascal", "--base bin --max-line 50", "fpc", kPascalMain, 50},
    {"nasm", "nasm", "", "nasm", kNasm},
    {"nasm_numbered_suffix_hex", "nasm", "--line-numbers after --hex-format 0%sH", "nasm", kNasm},
    {"nasm_with_yasm", "nasm", "--lowercase", "yasm", kYasm},
    {"nasm_dollar_hex_with_yasm", "nasm", "--hex-format '$0%s' --line-numbers after", "yasm",
     kYasm},
    {"nasm_decimal_with_yasm", "nasm", "--base dec --decimal-width 3", "yasm", kYasm},
    {"gas", "gas", "", "as objcopy", kGas},
    {"gas_decimal_lf", "gas", "--base dec --eol lf --per-line 30", "as objcopy", kGas},
    {"gas_binary_upper_hex", "gas", "--base bin --binary-prefix 0B", "as objcopy", kGas},
    {"gas_upper_hex_prefix", "gas", "--hex-format 0X%s --lowercase", "as objcopy", kGas},
    // No MASM runs on Debian; NASM reads the same label-on-db lines and equ.
    {"masm_with_nasm", "masm", "", "nasm", kNasm, 512},
    {"masm_decimal_short_lines", "masm", "--base dec --decimal-width 3 --max-line 60 --name tbl",
     "nasm", kNasm, 60},
    {"ca65", "ca65", "", "ca65 ld65", kCa65},
    {"ca65_binary_numbered", "ca65", "--base bin --line-numbers after", "ca65 ld65", kCa65},
    {"ca65_suffix_hex", "ca65", "--hex-format 0%sh --lowercase", "ca65 ld65", kCa65},
    {"z80_with_z80asm", "z80", "", "z80asm", kZ80asm},
    {"z80_with_pasmo", "z80", "--base bin", "pasmo", kPasmo},
    {"z80_binary_with_z80asm", "z80", "--base bin", "z80asm", kZ80asm},
    {"z80_dollar_hex_with_z80asm", "z80", "--hex-format '$%s' --lowercase", "z80asm", kZ80asm},
    {"z80_c_hex_with_pasmo", "z80", "--hex-format 0x%s --line-numbers after", "pasmo", kPasmo},
    {"z80_upper_suffix_with_z80asm", "z80", "--hex-format 0%sH", "z80asm", kZ80asm},
    {"basic", "basic", "", "bwbasic", kBasic, 80},
    {"basic_lf", "basic", "--eol lf --step 1", "bwbasic", kBasic, 80},
};

void PrintTo(const Toolchain& chain, std::ostream* out) { *out << chain.row; }

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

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
  void SetUp() override {
    std::random_device random;
    do {
      dir_ = fs::temp_directory_path() / ("vxt-toolchain-" + std::to_string(random()));
    } while (!fs::create_directory(dir_));
  }
  void TearDown() override { fs::remove_all(dir_); }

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
  const bool empty = style != nullptr && style->limits.emptyArray && chain.build != kBasic;
  const size_t sizes[] = {empty ? size_t{0} : size_t{1}, 1, static_cast<size_t>(perLine) - 1,
                          static_cast<size_t>(perLine), static_cast<size_t>(perLine) + 1, 3000};
  for (size_t at = 0; at < std::size(sizes); ++at) {
    const size_t size = sizes[at];
    if ((size == 0 && !empty) || (at > 0 && size == sizes[at - 1])) continue;
    SCOPED_TRACE(std::to_string(size) + " bytes");
    const fs::path folder = dir_ / std::to_string(size);
    fs::create_directory(folder);
    const std::string input = RandomBytes(size, static_cast<uint32_t>(size) * 7919u);
    std::ofstream(folder / "data.bin", std::ios::binary) << input;
    const std::string styleFlag = style != nullptr ? "--style " + styleName : "";
    const std::string convert = std::string("'") + VXT_BINARY + "' --no-settings " + styleFlag +
                                " " + chain.flags +
                                " -o x.inc data.bin\nexport SIZE=" + std::to_string(size) + "\n";
    const bool built = Run(folder, convert + chain.build);
    ASSERT_TRUE(built) << ReadWhole(folder / "err") << ReadWhole(folder / "fpc.log")
                       << "\n--- x.inc:\n"
                       << ReadWhole(folder / "x.inc");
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
