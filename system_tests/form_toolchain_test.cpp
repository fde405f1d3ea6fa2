// Every form of carrying the bytes through the real compilers and assemblers: inputs converted
// by the built vxt, built (C and C++ as a program of two translation units that share one
// declaration), the bytes and the length taken back out and compared with the input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>

#include "test_support/scratch_folder.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// One way of reading a form back: the script runs in a folder holding data.bin and x.h (vxt's
// text, named data_bin) and leaves the bytes in out.bin.
struct FormChain {
  const char* row;
  const char* flags;  // vxt's flags
  const char* tools;
  const char* build;
  int64_t offset = 0;  // the slice the flags ask for
  int64_t length = -1;
  size_t largest = 70000;  // the Z80's 64 KiB hold less; C's string rows hold 65534 bytes
};

// def.c defines the bytes, main.c uses the same declaration and writes them with their length
// into out.bin (opened in binary mode, which Windows needs).
#define C_PROGRAM(compile)                                                                  \
  "printf '#define VOXTREL_DEFINE\\n#include \"x.h\"\\n"                                    \
  "const unsigned char *other(void) { return data_bin; }\\n' >def.c\n"                      \
  "printf '#include <stdio.h>\\n#include \"x.h\"\\nconst unsigned char *other(void);\\n"    \
  "int main(void) {\\n  if (other() != data_bin) return 1;\\n"                              \
  "  fwrite(data_bin, 1, data_bin_len, fopen(\"out.bin\", \"wb\"));\\n  return 0;\\n}\\n' " \
  ">main.c\n" compile " -Wall -Wextra -Werror -o prog main.c def.c\n"
#define CPP_PROGRAM(compile)                                                             \
  "printf '#define VOXTREL_DEFINE\\n#include \"x.h\"\\n"                                 \
  "const unsigned char *other() { return data_bin; }\\n' >def.cpp\n"                     \
  "printf '#include <cstdio>\\n#include \"x.h\"\\nconst unsigned char *other();\\n"      \
  "int main() {\\n  if (other() != data_bin) return 1;\\n"                               \
  "  std::fwrite(data_bin, 1, data_bin_size, std::fopen(\"out.bin\", \"wb\"));\\n}\\n' " \
  ">main.cpp\n" compile " -Wall -Wextra -Werror -o prog main.cpp def.cpp\n"
#define RUN "./prog\n"
// def.c defines the bytes in C and main.cpp uses the C text's declaration from C++. The same use
// compiled for MSVC's ABI, which decorates the C++ names of variables, still names the C symbols.
#define C_USED_FROM_CPP(cc, cxx)                                                         \
  "printf '#define VOXTREL_DEFINE\\n#include \"x.h\"\\n' >def.c\n"                       \
  "printf '#include <cstdio>\\n#include \"x.h\"\\nint main() {\\n"                       \
  "  std::fwrite(data_bin, 1, data_bin_len, std::fopen(\"out.bin\", \"wb\"));\\n}\\n' "  \
  ">main.cpp\n" cc " -Wall -Wextra -Werror -c def.c\n" cxx                               \
  " -Wall -Wextra -Werror -o prog main.cpp def.o\n"                                      \
  "printf '#include \"x.h\"\\nsize_t used() { return data_bin_len + data_bin[0]; }\\n' " \
  ">abi.cpp\n"                                                                           \
  "clang++ --target=x86_64-pc-windows-msvc -Wall -Wextra -Werror -c -o abi.o abi.cpp\n"  \
  "x86_64-w64-mingw32-nm abi.o >abi.sym\n"                                               \
  "grep -q ' U data_bin\\(_rows\\)\\?$' abi.sym && grep -q ' U data_bin_len$' abi.sym\n"
#define CPP_USED_TOOLS " clang++ x86_64-w64-mingw32-nm"

constexpr char kRust[] =
    "printf 'include!(\"x.h\");\\nuse std::io::Write;\\n"
    "fn main() { std::io::stdout().write_all(&data_bin[..]).unwrap(); }\\n' >main.rs\n"
    "rustc --edition 2021 -D warnings -o prog main.rs && ./prog >out.bin\n";
constexpr char kGas[] =
    "as --fatal-warnings -o x.o x.h && objcopy -O binary -j .rodata x.o out.bin\n"
    "readelf -sW x.o | grep -q 'OBJECT  GLOBAL DEFAULT .* data_bin$' || test ! -s out.bin\n";
// mingw-w64's assembler and linker take the PE/COFF text into a Windows program, which writes as
// many bytes as the text's length symbol says; the bytes lie in a read-only section.
constexpr char kGasCoff[] = R"(x86_64-w64-mingw32-as --fatal-warnings -o x.o x.h
x86_64-w64-mingw32-objdump -h x.o | grep -A1 ' \.rdata ' | grep -q READONLY
printf '#include <stdio.h>\n#include <stdlib.h>\nextern const unsigned char data_bin[];\n' >main.c
printf 'int main(int argc, char **argv) {\n  (void)argc;\n' >>main.c
printf '  fwrite(data_bin, 1, strtoul(argv[1], 0, 10), fopen("out.bin", "wb"));\n}\n' >>main.c
x86_64-w64-mingw32-gcc -Wall -Wextra -Werror -o prog.exe main.c x.o
length=$(tr -d '\r' <x.h | sed -n 's/^  \.set data_bin_len, //p')
WINEDEBUG=-all /usr/lib/wine/wine64 ./prog.exe "$length"
)";
constexpr char kCa65[] =
    "printf 'MEMORY { M: start = 0, size = $20000, file = %%O; }\\n"
    "SEGMENTS { CODE: load = M, type = ro; }\\n' >x.cfg\n"
    "ca65 -o x.o x.h && ld65 -C x.cfg -o out.bin x.o\n";

const FormChain kChains[] = {
    {"c_string_c89_trigraphs", "--style c --form string", "gcc",
     C_PROGRAM("gcc -std=c89 -trigraphs -pedantic-errors") RUN},
    {"c_string_clang_c99", "--style c --form string --eol lf", "clang",
     C_PROGRAM("clang -std=c99 -pedantic-errors") RUN, 0, -1, 3 * 65534},
    {"cpp_string_trigraphs", "--style cpp --form string", "g++",
     CPP_PROGRAM("g++ -std=c++17 -trigraphs -pedantic-errors") RUN},
    {"cpp_string_clang", "--style cpp --form string", "clang++",
     CPP_PROGRAM("clang++ -std=c++17 -pedantic-errors") RUN},
    {"rust_string", "--style rust --form string", "rustc", kRust},
    {"rust_string_lf", "--style rust --form string --eol lf", "rustc", kRust},
    {"c_string_slice", "--style c --form string --offset 7 --length 2000", "gcc",
     C_PROGRAM("gcc -std=c99 -pedantic-errors") RUN, 7, 2000},
    {"c_string_used_from_cpp", "--style c --form string", "gcc g++" CPP_USED_TOOLS,
     C_USED_FROM_CPP("gcc -std=c99 -pedantic-errors", "g++ -std=c++17 -pedantic-errors") RUN},
    {"c_incbin", "--style c --form incbin", "gcc", C_PROGRAM("gcc -std=c89 -pedantic-errors") RUN},
    {"c_incbin_used_from_cpp", "--style c --form incbin", "clang clang++" CPP_USED_TOOLS,
     C_USED_FROM_CPP("clang -std=c99 -pedantic-errors", "clang++ -std=c++17 -pedantic-errors") RUN},
    {"c_incbin_clang", "--style c --form incbin", "clang",
     C_PROGRAM("clang -std=c99 -pedantic-errors") RUN},
    {"c_incbin_mingw", "--style c --form incbin", "x86_64-w64-mingw32-gcc /usr/lib/wine/wine64",
     C_PROGRAM(
         "x86_64-w64-mingw32-gcc -std=c99 -pedantic-errors") "WINEDEBUG=-all /usr/lib/wine/wine64 "
                                                             "./prog.exe\n"},
    {"cpp_incbin", "--style cpp --form incbin", "g++",
     CPP_PROGRAM("g++ -std=c++17 -pedantic-errors") RUN},
    {"cpp_incbin_clang_slice", "--style cpp --form incbin --offset -1000", "clang++",
     CPP_PROGRAM("clang++ -std=c++17 -pedantic-errors") RUN, -1000},
    {"c_incbin_slice", "--style c --form incbin --offset 7 --length 2000", "gcc",
     C_PROGRAM("gcc -std=c99 -pedantic-errors") RUN, 7, 2000},
    {"rust_incbin", "--style rust --form incbin", "rustc", kRust},
    {"rust_incbin_slice", "--style rust --form incbin --offset 7 --length 2000", "rustc", kRust, 7,
     2000},
    {"gas_incbin", "--style gas --form incbin", "as objcopy readelf", kGas},
    {"gas_incbin_slice", "--style gas --form incbin --offset 7 --length 2000", "as objcopy readelf",
     kGas, 7, 2000},
    {"gas_incbin_coff_slice", "--style gas --form incbin --object-format coff --offset 7",
     "x86_64-w64-mingw32-as x86_64-w64-mingw32-objdump x86_64-w64-mingw32-gcc /usr/lib/wine/wine64",
     kGasCoff, 7},
    {"nasm_incbin", "--style nasm --form incbin", "nasm", "nasm -f bin -o out.bin x.h\n"},
    {"nasm_incbin_slice_with_yasm", "--style nasm --form incbin --offset 7 --length 2000", "yasm",
     "yasm -f bin -o out.bin x.h\n", 7, 2000},
    {"ca65_incbin", "--style ca65 --form incbin", "ca65 ld65", kCa65},
    {"ca65_incbin_slice", "--style ca65 --form incbin --offset 7 --length 2000", "ca65 ld65", kCa65,
     7, 2000},
    {"z80_incbin_with_z80asm", "--style z80 --form incbin", "z80asm", "z80asm -o out.bin x.h\n", 0,
     -1, 60000},
    {"z80_incbin_with_pasmo", "--style z80 --form incbin", "pasmo", "pasmo x.h out.bin\n", 0, -1,
     60000},
};

void PrintTo(const FormChain& chain, std::ostream* out) { *out << chain.row; }

// Every byte value, the sequences that need care in a string literal (trigraphs, octal escapes
// before digits, blanks after a Rust line break), then random bytes up to size.
std::string TestBytes(size_t size) {
  std::string bytes;
  for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<char>(value));
  bytes += std::string(
      "?\?=?\?/?\?'?\?(?\?)?\?!?\?<?\?>?\?-?\?\?=\0"
      "1\x1b"
      "7\xff"
      "0 ",
      36);
  std::mt19937 random(static_cast<uint32_t>(size));
  while (bytes.size() < size) bytes.push_back(static_cast<char>(random() & 0xFF));
  bytes.resize(size);
  return bytes;
}

// A scratch folder of its own for each test, and scripts run in it.
class ScratchFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = scratch_.path(); }

  bool Run(const fs::path& folder, const std::string& script) {
    std::ofstream(folder / "script.sh")
        << "set -e\ncd '" << folder.string() << "'\nPATH=/usr/bin:/bin:$PATH\n"
        << "export WINEPREFIX='" << (dir_ / "wine").string() << "'\n"
        << script;
    const std::string command =
        "sh '" + (folder / "script.sh").string() + "' 2>'" + (folder / "err").string() + "'";
    return std::system(command.c_str()) == 0;
  }

  // Fails the test for a tool of the blank-separated list that is missing.
  void RequireTools(const std::string& list) {
    std::istringstream tools(list);
    for (std::string tool; tools >> tool;) {
      ASSERT_TRUE(Run(dir_, "command -v " + tool + " >/dev/null\n"))
          << tool << " is missing: scripts/install-deps.sh installs it";
    }
  }

  ScratchFolder scratch_{"vxt-forms-"};
  fs::path dir_;
};

class FormToolchainTest : public ScratchFolderTest,
                          public ::testing::WithParamInterface<FormChain> {};

TEST_P(FormToolchainTest, GivesBackTheBytesAndTheirLength) {
  const FormChain& chain = GetParam();
  ASSERT_NO_FATAL_FAILURE(RequireTools(chain.tools));
  // No bytes, a few, several pieces of literals, and more than one MSVC literal holds.
  for (size_t size : {size_t{0}, size_t{1}, size_t{3000}, chain.largest}) {
    const bool sliced = chain.offset != 0 || chain.length >= 0;
    if (sliced && size < 3000) continue;
    SCOPED_TRACE(std::to_string(size) + " bytes");
    const fs::path folder = dir_ / std::to_string(size);
    fs::create_directory(folder);
    const std::string input = TestBytes(size);
    std::ofstream(folder / "data.bin", std::ios::binary) << input;
    const std::string convert =
        std::string("'") + VXT_BINARY + "' --no-settings " + chain.flags + " -o x.h data.bin\n";
    ASSERT_TRUE(Run(folder, convert + chain.build)) << ReadWhole(folder / "err") << "\n--- x.h:\n"
                                                    << ReadWhole(folder / "x.h").substr(0, 4000);
    const size_t from = chain.offset < 0 ? size - static_cast<size_t>(-chain.offset)
                                         : static_cast<size_t>(chain.offset);
    const std::string expected = input.substr(
        from, chain.length < 0 ? std::string::npos : static_cast<size_t>(chain.length));
    EXPECT_TRUE(ReadWhole(folder / "out.bin") == expected)
        << "the bytes read back differ; x.h:\n"
        << ReadWhole(folder / "x.h").substr(0, 4000);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryForm, FormToolchainTest, ::testing::ValuesIn(kChains),
                         [](const auto& info) { return std::string(info.param.row); });

// The bundles: a program lists every path of the table, checks that the lookup finds it and
// that its bytes are the file's, and that a missing path is not found.
struct BundleChain {
  const char* row;
  const char* flags;
  const char* tools;
  const char* build;  // builds ./prog from res.h in a folder holding assets/
};

#define C_SAME_AS_FILE                                                                         \
  "#include <stdio.h>\n#include <string.h>\n"                                                  \
  "static int same(const char *path, const unsigned char *data, size_t size) {\n"              \
  "  static unsigned char buffer[1 << 16];\n  char name[512];\n  FILE *file;\n  size_t got;\n" \
  "  sprintf(name, \"assets/%s\", path);\n  file = fopen(name, \"rb\");\n"                     \
  "  if (!file) return 0;\n  got = fread(buffer, 1, sizeof buffer, file);\n  fclose(file);\n"  \
  "  return got == size && memcmp(buffer, data, size) == 0;\n}\n"

constexpr char kBundleCMain[] =
    "#define VOXTREL_DEFINE\n#include \"res.h\"\n" C_SAME_AS_FILE
    "int main(void) {\n  size_t i;\n  for (i = 0; i < res_count; ++i) {\n"
    "    const struct res_entry *e = &res_entries[i];\n"
    "    if (res_find(e->path) != e || !same(e->path, e->data, e->size)) return 1;\n"
    "    printf(\"%s\\n\", e->path);\n  }\n  return res_find(\"missing\") == NULL ? 0 : 1;\n}\n";
constexpr char kBundleAsmMain[] =
    "#include <stddef.h>\n" C_SAME_AS_FILE
    "struct entry { const char *path; const unsigned char *data; size_t size; };\n"
    "extern const struct entry res_entries[];\n"
    "int main(void) {\n  const struct entry *e;\n  for (e = res_entries; e->path; ++e) {\n"
    "    if (!same(e->path, e->data, e->size)) return 1;\n    printf(\"%s\\n\", e->path);\n"
    "  }\n  return 0;\n}\n";
constexpr char kBundleCppMain[] =
    "#define VOXTREL_DEFINE\n#include \"res.h\"\n#include <cstdio>\n#include <fstream>\n"
    "#include <iterator>\n#include <string>\n"
    "static_assert(res::count == 5 && res::find(\"a_b.txt\")->size == 1, \"found at compile "
    "time\");\n"
    "int main() {\n  for (const res::Entry& e : res::entries) {\n"
    "    std::ifstream in(\"assets/\" + std::string(e.path), std::ios::binary);\n"
    "    const std::string bytes{std::istreambuf_iterator<char>(in), {}};\n"
    "    if (res::find(e.path) != &e || bytes != std::string(e.bytes().begin(), e.bytes().end()))\n"
    "      return 1;\n    std::printf(\"%s\\n\", std::string(e.path).c_str());\n  }\n"
    "  return res::find(\"missing\") == nullptr ? 0 : 1;\n}\n";
constexpr char kBundleRustMain[] =
    "include!(\"res.h\");\nfn main() {\n  for (path, data) in res::ENTRIES.iter() {\n"
    "    let bytes = std::fs::read(format!(\"assets/{}\", path)).unwrap();\n"
    "    assert!(bytes == *data && res::find(path) == Some(*data));\n    println!(\"{}\", path);\n"
    "  }\n  assert!(res::find(\"missing\").is_none());\n}\n";

// The 8-bit tables start the image at address 0: rows of (path, data, size) in 16-bit words.
constexpr char kWalkSmallTable[] =
    "cat >walk.py <<'PY'\nimport struct\nimage = open('image.bin', 'rb').read()\nat = 0\n"
    "while True:\n    path, data, size = struct.unpack_from('<HHH', image, at)\n"
    "    if path == 0: break\n    name = image[path:image.index(0, path)].decode()\n"
    "    if image[data:data + size] != open('assets/' + name, 'rb').read(): raise SystemExit(1)\n"
    "    print(name)\n    at += 6\nPY\n"
    "printf '#!/bin/sh\\nexec python3 walk.py\\n' >prog && chmod +x prog\n";

const BundleChain kBundles[] = {
    {"ca65_incbin", "--style ca65", "ca65 ld65 python3",
     "printf 'MEMORY { M: start = 0, size = $10000, file = %%O; }\\n"
     "SEGMENTS { RODATA: load = M, type = ro; }\\n' >x.cfg\n"
     "ca65 -o res.o res.h && ld65 -C x.cfg -o image.bin res.o\n"
     "%s"},
    {"z80_incbin_with_z80asm", "--style z80 --name pak", "z80asm python3",
     "z80asm -o image.bin res.h\n%s"},
    {"z80_incbin_with_pasmo", "--style z80 --name pak", "pasmo python3",
     "pasmo res.h image.bin\n%s"},
    {"c_incbin", "--style c", "gcc",
     "gcc -std=c89 -pedantic-errors -Wall -Wextra -Werror -o prog main.c\n"},
    {"c_string_clang", "--style c --form string", "clang",
     "clang -std=c99 -pedantic-errors -Wall -Wextra -Werror -o prog main.c\n"},
    {"cpp_incbin", "--style cpp", "g++",
     "g++ -std=c++20 -pedantic-errors -Wall -Wextra -Werror -o prog main.cpp\n"},
    {"cpp_string_clang", "--style cpp --form string", "clang++",
     "clang++ -std=c++20 -pedantic-errors -Wall -Wextra -Werror -o prog main.cpp\n"},
    {"rust_incbin", "--style rust", "rustc", "rustc --edition 2021 -D warnings -o prog main.rs\n"},
    {"rust_string", "--style rust --form string --eol lf", "rustc",
     "rustc --edition 2021 -D warnings -o prog main.rs\n"},
    {"gas_incbin", "--style gas", "as gcc",
     "as --fatal-warnings -o res.o res.h && gcc -Wall -Werror -o prog asm_main.c res.o\n"},
    {"nasm_incbin", "--style nasm", "nasm gcc",
     "nasm -f elf64 -o res.o res.h && gcc -Wall -Werror -o prog asm_main.c res.o\n"},
};

void PrintTo(const BundleChain& chain, std::ostream* out) { *out << chain.row; }

class BundleToolchainTest : public ScratchFolderTest,
                            public ::testing::WithParamInterface<BundleChain> {};

TEST_P(BundleToolchainTest, LooksUpEveryPathAndItsBytes) {
  const BundleChain& chain = GetParam();
  ASSERT_NO_FATAL_FAILURE(RequireTools(chain.tools));
  // Two paths that give one name, an empty file, a blank in a folder's name, deep folders, and
  // a file that the pattern leaves out.
  for (const char* folder : {"assets/sub dir", "assets/deep/x/y"})
    fs::create_directories(dir_ / folder);
  std::ofstream(dir_ / "assets/a-b.txt") << "hello";
  std::ofstream(dir_ / "assets/a_b.txt") << "x";
  std::ofstream(dir_ / "assets/empty.bin");
  std::ofstream(dir_ / "assets/skip.tmp") << "left out";
  std::ofstream(dir_ / "assets/deep/x/y/z.bin", std::ios::binary) << TestBytes(300);
  std::ofstream(dir_ / "assets/sub dir/big.dat", std::ios::binary) << TestBytes(3000);
  std::ofstream(dir_ / "main.c") << kBundleCMain;
  std::ofstream(dir_ / "asm_main.c") << kBundleAsmMain;
  std::ofstream(dir_ / "main.cpp") << kBundleCppMain;
  std::ofstream(dir_ / "main.rs") << kBundleRustMain;
  const std::string convert =
      std::string("'") + VXT_BINARY +
      "' --no-settings --bundle --root assets --exclude '*.tmp' --name res " + chain.flags +
      " -o res.h assets\n";
  // "%s" at the end of a build stands for the walk of an 8-bit table.
  std::string build = chain.build;
  if (build.ends_with("%s")) build.replace(build.size() - 2, 2, kWalkSmallTable);
  ASSERT_TRUE(Run(dir_, convert + build + "./prog >listed\n"))
      << ReadWhole(dir_ / "err") << "\n--- res.h:\n"
      << ReadWhole(dir_ / "res.h").substr(0, 6000);
  EXPECT_EQ(ReadWhole(dir_ / "listed"),
            "a-b.txt\na_b.txt\ndeep/x/y/z.bin\nempty.bin\nsub dir/big.dat\n");
}

INSTANTIATE_TEST_SUITE_P(EveryStyle, BundleToolchainTest, ::testing::ValuesIn(kBundles),
                         [](const auto& info) { return std::string(info.param.row); });

}  // namespace
}  // namespace vx
