// vxt end to end: the built binary run through the shell in a fresh folder, its exit code,
// standard streams and the files it leaves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli/vxt_arguments.h"
#include "core/include_text.h"
#include "core/utf8.h"
#include "platform/headless/headless_environment.h"
#include "platform/headless/headless_window.h"
#include "platform/posix/posix_file_system.h"
#include "test_support/scratch_folder.h"
#include "ui/program.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// Bytes 00, 7F, FF: small enough to write every expected text by hand.
constexpr char kThree[] = "\x00\x7F\xFF";

constexpr char kUsageHint[] = "Try 'vxt --help' for more information.\n";

struct Result {
  int exitCode = -1;
  std::string out;
  std::string err;
};

std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 31 + 5);
  return bytes;
}

// Each test runs in a fresh folder "work"; the shell's own files lie beside it in "io", so that
// "work" holds exactly what vxt leaves.
class VxtCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = scratch_.path();
    work_ = base_ / "work";
    io_ = base_ / "io";
    fs::create_directory(work_);
    fs::create_directory(io_);
  }

  void Put(const std::string& name, const std::string& bytes) {
    fs::create_directories((work_ / name).parent_path());
    std::ofstream(work_ / name, std::ios::binary) << bytes;
  }
  std::string Get(const std::string& name) const { return ReadWhole(work_ / name); }
  bool Exists(const std::string& name) const { return fs::exists(work_ / name); }
  // The names in work (and its sub-folders), sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(work_)) {
      if (!entry.is_directory()) names.push_back(entry.path().lexically_relative(work_).string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Runs a shell script in work with $VXT naming the binary, input as standard input.
  Result Shell(const std::string& script, const std::string& input = "") {
    std::ofstream(io_ / "in", std::ios::binary) << input;
    std::ofstream(io_ / "script") << "cd '" << work_.string() << "' || exit 99\nVXT='" << VXT_BINARY
                                  << "'\n{\n"
                                  << script << "\n} <'" << (io_ / "in").string() << "' >'"
                                  << (io_ / "out").string() << "' 2>'" << (io_ / "err").string()
                                  << "'\necho $? >'" << (io_ / "rc").string() << "'\n";
    const std::string command = "sh '" + (io_ / "script").string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    Result result;
    result.exitCode = std::stoi(ReadWhole(io_ / "rc"));
    result.out = ReadWhole(io_ / "out");
    result.err = ReadWhole(io_ / "err");
    return result;
  }
  // Runs vxt with arguments, a shell fragment ('quote' what needs it).
  Result Vxt(const std::string& arguments, const std::string& input = "") {
    return Shell("\"$VXT\" " + arguments, input);
  }

  // The command that runs vxt without privileges: as nobody (with the extra groups given) when
  // the tests run as root, as CI does, so that permissions apply; as the user otherwise. The
  // binary is copied beside work, where nobody may run it wherever the build lies, and the
  // folders become writable for everyone.
  std::string UnprivilegedVxt(const std::string& groups = "") {
    for (const fs::path& folder : {base_, work_}) {
      fs::permissions(folder, fs::perms::all, fs::perm_options::replace);
    }
    const fs::path copy = base_ / "vxt";
    fs::copy_file(VXT_BINARY, copy, fs::copy_options::overwrite_existing);
    fs::permissions(copy, fs::perms(0755));
    // Appended piece by piece: "literal" + std::string trips a false -Wrestrict warning of GCC 12.
    std::string command;
    if (geteuid() == 0) {
      command = "setpriv --reuid=nobody --regid=nogroup ";
      command += groups.empty() ? std::string("--clear-groups") : "--groups=" + groups;
      command += ' ';
    }
    command += '\'';
    command += copy.string();
    command += '\'';
    return command;
  }
  // The names in work that look like temporary files.
  std::vector<std::string> Temporaries() const {
    std::vector<std::string> found;
    for (const std::string& name : Names()) {
      if (name.find(".tmp") != std::string::npos) found.push_back(name);
    }
    return found;
  }

  ScratchFolder scratch_{"vxt-cli-"};
  fs::path base_, work_, io_;
};

TEST_F(VxtCliTest, EachFlagShapesTheText) {
  struct Case {
    const char* flags;
    const char* text;
  };
  const Case cases[] = {
      // The controls' initial values: binary with "%", ten per line, no directive.
      {"", "%00000000,%01111111,%11111111"},
      {"--base hex", "00,7F,FF"},
      {"--base dec", "0,127,255"},
      {"-b bin --binary-prefix 0b", "0b00000000,0b01111111,0b11111111"},
      {"--base=hex --hex-format '0x%s'", "0x00,0x7F,0xFF"},
      {"-b hex -x '%s%sh'", "0000h,7F7Fh,FFFFh"},
      {"-b hex -x ''", "00,7F,FF"},
      {"-b hex -x '$%s' -p 'db ' --per-line 2", "db $00,$7F\r\ndb $FF"},
      {"-b hex -p '  .byte  ' -n 3", "  .byte  00,7F,FF\r\n"},
      {"-b dec --decimal-width 3 -n 2 --line-numbers after --start 10 --step 10 -p 'db '",
       "db 000,127;10\r\ndb 255"},
      {"-b dec -w 2", "00,12,25"},
      {"--binary-prefix % -n 1 -l first --start 1 --step 1 --array -p 'db '",
       "1db %00000000,\r\n2db %01111111,\r\n3db %11111111\r\n"},
      {"-b dec -n 1 -l first --start -1 --step -1", "-10\r\n-2127\r\n-3255\r\n"},
      {"-b dec -n 1 -l first --start 2147483647",
       "21474836470\r\n-2147483648127\r\n"
       "-2147483647255\r\n"},
      {"-b dec -n 2 -a", "0,127,\r\n255"},
      {"-b dec -n 2 --array --no-array", "0,127\r\n255"},
      {"-b dec -n -4", "0\r\n127\r\n255\r\n"},
      {"-b dec -n '$2' -l after --start '%100' --step 0", "0,127;4\r\n255"},
  };
  Put("in.bin", std::string(kThree, 3));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    const Result r = Vxt(std::string("--no-settings ") + c.flags + " -o - in.bin");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, c.text);
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(VxtCliTest, WritesBesideTheInputUnderTheDesktopProgramsName) {
  Put("data.bin", "\x01");
  Put("sub/archive.tar.gz", "\x02");
  Put("sub/.profile", "\x03");
  Put("my file.txt", "\x04");
  Put("\xC3\xBC/\xC3\x9F.bin", "\x05");
  const Result r =
      Vxt("--no-settings -b hex data.bin sub/archive.tar.gz sub/.profile 'my file.txt' "
          "'\xC3\xBC/\xC3\x9F.bin'");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Get("data.inc"), "01");
  EXPECT_EQ(Get("sub/archive.tar.inc"), "02");
  EXPECT_EQ(Get("sub/.profile.inc"), "03");
  EXPECT_EQ(Get("my file.inc"), "04");
  EXPECT_EQ(Get("\xC3\xBC/\xC3\x9F.inc"), "05");

  const Result o = Vxt("--no-settings -b hex -o out/x.txt data.bin");
  EXPECT_EQ(o.exitCode, 1);  // the folder does not exist
  EXPECT_EQ(o.err, "vxt: cannot write: out/x.txt: No such file or directory\n");
  fs::create_directory(work_ / "out");
  EXPECT_EQ(Vxt("--no-settings -b hex -o out/x.txt data.bin").exitCode, 0);
  EXPECT_EQ(Get("out/x.txt"), "01");
}

TEST_F(VxtCliTest, FlagsOverTheSettingsFileOverTheInitialValues) {
  // Stored autosave off must not matter: vxt always writes.
  const std::string stored =
      "[general]\r\ndbstyle = db |dw \r\nhext = $%s|0x%s\r\n[user]\r\nnbase = 2\r\n"
      "dprefix = 1\r\nhexf = 1\r\nbpl = 2\r\nautosave = 0\r\n";
  Put("vxt.ini", stored);
  Put("other.ini", "[user]\nnbase = 1\nbpl = 3\n");
  Put("in.bin", std::string(kThree, 3));

  struct Case {
    const char* flags;
    const char* text;
  };
  const Case cases[] = {
      {"", "dw 0x00,0x7F\r\ndw 0xFF"},
      {"-n 3 -p '.db '", ".db 0x00,0x7F,0xFF\r\n"},
      {"-x 'h%s'", "dw h00,h7F\r\ndw hFF"},
      {"--settings other.ini", "0,127,255\r\n"},
      {"-s other.ini -b hex", "00,7F,FF\r\n"},
      {"--no-settings", "%00000000,%01111111,%11111111"},
      {"--no-settings -n 2", "%00000000,%01111111\r\n%11111111"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    const Result r = Vxt(std::string(c.flags) + " in.bin");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Get("in.inc"), c.text);
  }
  // The settings file is read, never written.
  EXPECT_EQ(Get("vxt.ini"), stored);
  EXPECT_EQ(Names(), (std::vector<std::string>{"in.bin", "in.inc", "other.ini", "vxt.ini"}));
}

TEST_F(VxtCliTest, ASettingsFileNamedButMissingStopsTheRun) {
  Put("in.bin", "\x01");
  const Result r = Vxt("--settings nothere.ini in.bin");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "vxt: cannot read: nothere.ini: No such file or directory\n");
  EXPECT_EQ(Names(), std::vector<std::string>{"in.bin"});
}

TEST_F(VxtCliTest, SettingsFromAPipeAreReadToTheirEnd) {
  // Pipes report a size of 0; the settings must still be read whole.
  Put("in.bin", std::string(kThree, 3));
  const char* scripts[] = {
      "printf '[user]\\nnbase = 1\\nbpl = 3\\n' | \"$VXT\" --settings /dev/stdin in.bin",
      "bash -c '\"$0\" -s <(printf \"[user]\\nnbase = 1\\nbpl = 3\\n\") in.bin' \"$VXT\"",
  };
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    fs::remove(work_ / "in.inc");
    const Result r = Shell(script);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Get("in.inc"), "0,127,255\r\n");
  }
  // A named pipe is opened once: a dependency file names it without reading it again.
  fs::remove(work_ / "in.inc");
  const Result r = Shell(
      "mkfifo s.fifo\nprintf '[user]\\nnbase = 1\\nbpl = 3\\n' >s.fifo &\n"
      "timeout 10 \"$VXT\" -s s.fifo --depfile in.d in.bin; rc=$?\nrm s.fifo\n(exit $rc)");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Get("in.inc"), "0,127,255\r\n");
  EXPECT_EQ(Get("in.d"), "in.inc: in.bin s.fifo\ns.fifo:\n");
}

TEST_F(VxtCliTest, NamesAndTextsThatAreNotUtf8RoundTripByteForByte) {
  // File names on POSIX are bytes; \xE9 alone is not UTF-8.
  Put("lat\xE9n.bin", std::string(kThree, 3));
  Put("dir\xE9/x.bin", std::string(kThree, 3));
  Put("set\xE9.ini", "[user]\nnbase = 2\n");
  struct Case {
    const char* script;
    const char* output;  // the file it writes
    const char* text;
  };
  const Case cases[] = {
      {"\"$VXT\" --no-settings -b hex 'lat\xE9n.bin'", "lat\xE9n.inc", "00,7F,FF"},
      {"\"$VXT\" --no-settings -b hex -o 'out\xE9.inc' 'lat\xE9n.bin'", "out\xE9.inc", "00,7F,FF"},
      {"\"$VXT\" --no-settings -b hex 'dir\xE9/x.bin'", "dir\xE9/x.inc", "00,7F,FF"},
      {"cd 'dir\xE9' && \"$VXT\" --no-settings -b dec x.bin", "dir\xE9/x.inc", "0,127,255"},
      {"\"$VXT\" -s 'set\xE9.ini' -o s.inc 'lat\xE9n.bin'", "s.inc", "00,7F,FF"},
      {"\"$VXT\" --no-settings -b hex --depfile 'd\xE9.d' 'lat\xE9n.bin'", "d\xE9.d",
       "lat\xE9n.inc: lat\xE9n.bin\n"},
      // Directive and template bytes go into the text as they were given, UTF-8 or not.
      {"\"$VXT\" --no-settings -b hex -p '\xE9 d\xC3\xA9 ' -x '\xFF%s' -o p.inc 'lat\xE9n.bin'",
       "p.inc",
       "\xE9 d\xC3\xA9 \xFF"
       "00,\xFF"
       "7F,\xFF"
       "FF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const Result r = Shell(c.script);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Get(c.output), c.text);
  }
  EXPECT_FALSE(Exists("out\xEF\xBF\xBD.inc"));
  EXPECT_FALSE(Exists("lat\xEF\xBF\xBDn.inc"));
  // A message shows each such byte escaped, so that it stays readable text.
  const Result r = Vxt("--no-settings 'no\xE9.bin'");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("no\\xE9.bin"), std::string::npos) << r.err;
}

TEST_F(VxtCliTest, AnExistingSettingsFileThatCannotBeReadStopsTheRun) {
  // Found in the current folder or named: either way its options are what the user asked for.
  Put("in.bin", std::string(kThree, 3));
  Put("vxt.ini", "[user]\nnbase = 1\n");
  fs::permissions(work_ / "vxt.ini", fs::perms::none);
  const std::string vxt = UnprivilegedVxt();
  for (const char* flags : {" in.bin", " -s vxt.ini in.bin", " -o - in.bin"}) {
    SCOPED_TRACE(flags);
    const Result r = Shell(vxt + flags);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "vxt: cannot read: vxt.ini: Permission denied\n");
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(Exists("in.inc"));
  }
  const Result r = Shell(vxt + " --no-settings -b dec in.bin");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(Get("in.inc"), "0,127,255");
}

TEST_F(VxtCliTest, ZeroBytesPerLineIsRefusedBeforeAnythingIsTouched) {
  Put("in.bin", "\x01");
  Put("in.inc", "kept");
  Put("bad.ini", "[user]\nbpl = none\n");
  Put("vxt.ini", "[user]\nbpl = 0\n");
  const struct {
    const char* flags;
    const char* message;
  } cases[] = {
      {"--per-line 0 in.bin", "vxt: Wrong parametr 'bytes per line':0\n"},
      {"--settings bad.ini in.bin",
       "vxt: Wrong parametr 'bytes per line':0 (read from the settings file bad.ini)\n"},
      {"in.bin", "vxt: Wrong parametr 'bytes per line':0 (read from the settings file vxt.ini)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    const Result r = Vxt(c.flags);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(Get("in.inc"), "kept");
  }
}

TEST_F(VxtCliTest, AStyleWritesAWholeDeclarationAndAUsersStyleComesFromTheSettings) {
  Put("font.bin", std::string(kThree, 3));
  Result r = Vxt("--style c -o - font.bin");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out,
            "#ifndef font_bin_H\n#define font_bin_H\n#include <stddef.h>\n"
            "static const unsigned char font_bin[] = {\n  0x00,0x7F,0xFF\n};\n"
            "static const size_t font_bin_len = 3;\n#endif\n");
  r = Vxt("--style rust --eol crlf --lowercase --name DATA --offset 1 -", std::string(kThree, 3));
  EXPECT_EQ(r.out,
            "/// The 2 bytes of DATA, aligned to 16 bytes.\r\n#[rustfmt::skip]\r\n"
            "#[allow(non_upper_case_globals)]\r\npub static DATA: &[u8; 2] = {\r\n"
            "    #[repr(C, align(16))]\r\n    struct Aligned<T>(T);\r\n"
            "    static ALIGNED: Aligned<[u8; 2]> = Aligned([\r\n        0x7f,0xff\r\n"
            "    ]);\r\n    &ALIGNED.0\r\n};\r\n");
  // The declaration holds no bytes; --table-only leaves the sections and exports out.
  r = Vxt("--style c-declare -o - font.bin");
  EXPECT_NE(r.out.find("extern const unsigned char font_bin[];\nextern const size_t font_bin_len;"),
            std::string::npos);
  EXPECT_EQ(r.out.find("0x"), std::string::npos);
  r = Vxt("--style c-define --zero-terminated --per-line 4 -o - font.bin");
  EXPECT_NE(r.out.find("  0x00,0x7F,0xFF,0x00\n};\nconst size_t font_bin_len = 3;\n"),
            std::string::npos)
      << r.out;
  r = Vxt("--style gas --zero-terminated --per-line 3 -o - font.bin");
  EXPECT_NE(r.out.find("  .byte 0x00,0x7F,0xFF\n  .byte 0x00\n  .size font_bin"), std::string::npos)
      << r.out;
  r = Vxt("--style nasm --table-only -o - font.bin");
  EXPECT_EQ(r.out, "font_bin:\n  db 0x00,0x7F,0xFF\nfont_bin_len equ 3\n");
  // A user's style from a built-in one is one too: its last line is ended.
  Put("vxt.ini",
      "[style words]\nnbase = 1\nbpl = 2\ndbstyle = dw \nfooter = end\n"
      "[style lines]\nfrom = basic\nbpl = 2\n");
  r = Vxt("--style words -o - font.bin");
  EXPECT_EQ(r.out, "dw 0,127\r\ndw 255\r\nend\r\n");
  r = Vxt("--style lines -o - font.bin");
  EXPECT_EQ(r.out, "1000 DATA 0,127\n1010 DATA 255\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(VxtCliTest, ASliceOfAFileOrOfAPipe) {
  Put("in.bin", "abcdef");
  Result r = Vxt("--no-settings -b dec --offset 2 --length 3 -o - in.bin");
  EXPECT_EQ(r.out, "99,100,101");
  r = Vxt("--no-settings -b dec --offset -2 -o - in.bin");
  EXPECT_EQ(r.out, "101,102");
  // A pipe cannot seek: it is skipped by reading.
  r = Shell(
      "mkfifo in.fifo\nprintf abcdef >in.fifo &\n"
      "\"$VXT\" --no-settings -b dec --offset 4 -o - in.fifo\nrm in.fifo");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "101,102");
  // Numbers as addresses are written, and a slice past the end is refused with the size.
  r = Vxt("--no-settings -b dec --offset 0x2 --length 0b11 -o - in.bin");
  EXPECT_EQ(r.out, "99,100,101");
  const std::string outside =
      ": the slice runs past its end: it has 6 bytes (--length end takes the rest, however "
      "long)\n";
  for (const char* slice : {"--offset 4 --length 3", "--offset 7", "--offset -7"}) {
    r = Vxt(std::string("--no-settings ") + slice + " -o out.inc in.bin");
    EXPECT_EQ(r.exitCode, 1) << slice;
    EXPECT_EQ(r.err, "vxt: cannot read: in.bin" + outside) << slice;
    EXPECT_FALSE(Exists("out.inc"));
  }
  r = Vxt("--no-settings -b dec --offset 4 --length 3 -o - -", "abcdef");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "vxt: cannot read: standard input" + outside);
  EXPECT_EQ(r.out, "");
  r = Vxt("--no-settings -b dec --offset 4 --length end -o - in.bin");
  EXPECT_EQ(r.out, "101,102");
}

// With the defaults, BASIC's lines 1000 to 32760 hold 3177 * 16 bytes.
TEST_F(VxtCliTest, BasicRefusesMoreBytesThanItsLineNumbersCanNumber) {
  const std::string most(3177 * 16, '\x07');
  Put("most.bin", most);
  Put("over.bin", most + "x");
  Result r = Vxt("--no-settings --style basic -o most.bas most.bin");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(Get("most.bas").find("\n32760 DATA 7,"), std::string::npos);
  // A file's size is known: a usage error before anything is written.
  r = Vxt("--no-settings --style basic -o over.bas over.bin");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err,
            "vxt: 50833 bytes need line numbers past 32766 in style basic (at most 50832 bytes "
            "with these --start, --step and --per-line)\n" +
                std::string(kUsageHint));
  EXPECT_EQ(Vxt("--no-settings --style basic --offset 1 -o over.bas over.bin").exitCode, 0);
  // Standard input stops at the byte too many, with nothing written.
  for (const char* output : {"-o piped.bas", "-o -"}) {
    r = Vxt(std::string("--no-settings --style basic ") + output + " -", most + "xyz");
    EXPECT_EQ(r.exitCode, 1) << output;
    EXPECT_EQ(r.err,
              "vxt: cannot read: standard input: it has more than 50832 bytes, more than the "
              "style's line numbers can number\n");
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(Exists("piped.bas"));
  r = Vxt("--no-settings --style basic -o - -", most);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, Get("most.bas"));
  // Numbers that stay below 32767 take five characters at most: two values fit in 20.
  r = Vxt("--no-settings --style basic --max-line 20 -o - -", "\x51\x49\xbf");
  EXPECT_EQ(r.out, "1000 DATA 81,73\n1010 DATA 191\n");
}

// A pipe's, a device's or a /proc file's reported size (0) says nothing: such an input is read
// whole where the header needs its size, and has no end for a negative offset to count from.
TEST_F(VxtCliTest, AnInputWithoutASizeIsReadWholeAndHasNoEndToCountFrom) {
  Put("in.bin", "abc");
  const std::string fifo = "mkfifo in.fifo\nprintf abc >in.fifo &\n";
  const std::string unknown = ": its size, which the offset counts from, is unknown\n";
  const struct {
    std::string script;
    int exitCode;
    std::string out;
    std::string err;
  } cases[] = {
      {fifo + "\"$VXT\" OPTIONS -o - in.fifo", 0, "3:97,98,99", ""},
      {"printf abc | \"$VXT\" OPTIONS -o - /dev/stdin", 0, "3:97,98,99", ""},
      {"\"$VXT\" OPTIONS -o - /dev/stdin <in.bin", 0, "3:97,98,99", ""},  // a file after all
      {fifo + "\"$VXT\" OPTIONS --offset -1 -o - in.fifo", 1, "",
       "vxt: cannot read: in.fifo" + unknown},
      {"printf abc | \"$VXT\" OPTIONS --offset -1 -o - /dev/stdin", 1, "",
       "vxt: cannot read: /dev/stdin" + unknown},
      {"\"$VXT\" OPTIONS --offset -1 -o - /dev/stdin <in.bin", 0, "1:99", ""},
      {"\"$VXT\" OPTIONS --offset -1 -o - /proc/self/cmdline", 1, "",
       "vxt: cannot read: /proc/self/cmdline" + unknown},
  };
  for (const auto& c : cases) {
    std::string script = c.script;
    script.replace(script.find("OPTIONS"), 7, "--no-settings -b dec --header '${size}:'");
    SCOPED_TRACE(script);
    const Result r = Shell(script + "\nrc=$?\nrm -f in.fifo\n(exit $rc)");
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
  // A /proc file of size 0 that holds bytes: vxt's own command line, NUL after each argument.
  const Result r = Vxt("--no-settings -b dec -n 1000 --header '${size}:' -o - /proc/self/cmdline");
  EXPECT_EQ(r.exitCode, 0);
  const size_t colon = r.out.find(':');
  ASSERT_NE(colon, std::string::npos);
  const std::string values = r.out.substr(colon + 1);
  EXPECT_EQ(std::stoul(r.out.substr(0, colon)), std::count(values.begin(), values.end(), ',') + 1u);
  EXPECT_EQ(values.substr(values.size() - 2), ",0");
}

// An empty slice has no array in C: a file's is a usage error, an empty standard input ends
// the run with nothing written; a slice with a byte is converted.
TEST_F(VxtCliTest, StandardInputReadWholeForItsSizeKeepsMemoryFlat) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizers' own memory does not fit under a limit of the address space";
#else
  // 64 MiB through a pipe under a limit of 40 MB of address space: what does not fit in a few
  // MiB goes to a scratch file, and the text is whole.
  Result r = Shell(
      "ulimit -v 40000\nhead -c 64M /dev/zero | \"$VXT\" --no-settings -b hex -n 16 --eol lf "
      "--header 'size ${size}\n' --footer 'end\n' - >out.txt\necho $?\nhead -c 56 out.txt\n"
      "tail -c 52 out.txt\nwc -c <out.txt\nrm out.txt");
  EXPECT_EQ(r.err, "");
  const std::string line = "00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00\n";
  EXPECT_EQ(r.out, "0\nsize 67108864\n" + line.substr(0, 42) + line + "end\n" +
                       std::to_string(14 + 4194304 * line.size() + 4) + "\n");
  // Where nothing can be kept aside, memory runs out: said so, nothing written.
  r = Shell(
      "ulimit -v 40000\nhead -c 64M /dev/zero | TMPDIR=/nonexistent \"$VXT\" --no-settings "
      "--header '${size}' -o out.inc -");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "vxt: cannot read: standard input: Cannot allocate memory\n");
  EXPECT_EQ(Names(), std::vector<std::string>{});
#endif
}

TEST_F(VxtCliTest, AStyleWithoutEmptyArraysRefusesAnEmptySlice) {
  Put("abc.bin", "abc");
  const std::string refusal = "no bytes to convert, and style c cannot declare an empty array\n";
  Result r = Vxt("--no-settings --style c --offset 3 -o abc.h abc.bin");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "vxt: " + refusal + kUsageHint);
  for (const char* output : {"-o piped.h", "-o -"}) {
    r = Vxt(std::string("--no-settings --style c ") + output + " -");
    EXPECT_EQ(r.exitCode, 1) << output;
    EXPECT_EQ(r.err, "vxt: cannot read: standard input: " + refusal);
    EXPECT_EQ(r.out, "");
    r = Vxt(std::string("--no-settings --style pascal --length 0 ") + output + " -", "abc");
    EXPECT_EQ(r.exitCode, 1) << output;
  }
  EXPECT_EQ(Names(), std::vector<std::string>{"abc.bin"});
  r = Vxt("--no-settings --style c-define --offset 2 -o - -", "abc");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(
      r.out,
      "#include <stddef.h>\nextern const unsigned char data[];\nextern const size_t data_len;\n"
      "const unsigned char data[] = {\n  0x63\n};\nconst size_t data_len = 1;\n");
}

TEST_F(VxtCliTest, WrongStyleValuesExitTwoWithOneLineAndTouchNothing) {
  struct Case {
    const char* flags;
    const char* line;
  };
  const Case cases[] = {
      {"--style cobol in.bin",
       "vxt: unknown style 'cobol' (built in: c, c-declare, c-define, cpp, rust, pascal, fpc, "
       "nasm, "
       "gas, masm, ca65, z80, "
       "basic, c64, applesoft, bbc, plain-hex)"},
      {"--style c --name 'my table' in.bin", "vxt: name 'my table' cannot hold ' ' in style c"},
      {"--offset abc in.bin",
       "vxt: invalid number 'abc' for --offset (write a count such as 4096, 0x8010, $8010, "
       "0b1010, 64K or 2M)"},
      {"--max-line 0 in.bin", "vxt: --max-line must be at least 1, not '0'"},
      {"--style nasm --array in.bin", "vxt: --array would end lines with a comma in style nasm"},
      {"--style pascal in.bin Begin",
       "vxt: name 'Begin' is a reserved word in style pascal (name it with --name)"},
      {"--style gas -x '$%s' in.bin",
       "vxt: --hex-format '$%s' is not read as a hexadecimal number in style gas (use '0x%s' or "
       "'0X%s')"},
      {"--style nasm -b bin in.bin", "vxt: this --base cannot be read back in style nasm"},
      {"--style nasm --prefix '  dw ' in.bin",
       "vxt: --prefix '  dw ' is not read as the directive in style nasm (use '  db ')"},
      {"--style z80 -b dec -w 3 in.bin",
       "vxt: zero-filled decimal values are not read as decimals in style z80"},
      {"--style fpc -b bin --binary-prefix '' in.bin",
       "vxt: --binary-prefix '' is not read as a binary number in style fpc (use '%')"},
      {"--style pascal -b bin in.bin", "vxt: this --base cannot be read back in style pascal"},
      {"--style masm --name cld in.bin", "vxt: name 'cld' is a reserved word in style masm"},
      {"--style basic --step 0 in.bin",
       "vxt: --step 0 would not make the line numbers rise in style basic"},
  };
  Put("in.bin", "\x01");
  Put("Begin", "\x02");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    const Result r = Vxt(c.flags);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, std::string(c.line) + "\n" + kUsageHint);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Begin", "in.bin"}));
  }
}

TEST_F(VxtCliTest, StandardStreamsStandForDash) {
  const std::string big = Pattern(300000);  // more than a pipe holds at once
  Put("big.bin", big);
  const Result toFile = Vxt("--no-settings -b hex -o big.inc big.bin");
  ASSERT_EQ(toFile.exitCode, 0);
  const std::string text = Get("big.inc");

  Result r = Vxt("--no-settings -b hex -", big);  // standard input goes to standard output
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, text);

  r = Shell("cat big.bin | \"$VXT\" --no-settings -b hex - ");  // from a pipe
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, text);

  r = Vxt("--no-settings -b hex -o from-stdin.inc -", big);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(Get("from-stdin.inc"), text);

  r = Vxt("--no-settings -b hex -o - big.bin");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, text);
}

TEST_F(VxtCliTest, AFailingStandardOutputIsReported) {
  Put("big.bin", Pattern(1 << 20));
  for (const char* arguments : {"--no-settings -o - big.bin", "--help", "--version"}) {
    SCOPED_TRACE(arguments);
    const Result r = Vxt(std::string(arguments) + " >/dev/full");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "vxt: cannot write: standard output: No space left on device\n");
  }

  // A reader that goes away early ends the run quietly, with the status of SIGPIPE, as cat's.
  const Result r =
      Shell("{ \"$VXT\" --no-settings -o - big.bin; echo \"vxt=$?\" >&2; } | head -c 10");
  EXPECT_EQ(r.out.size(), 10u);
  EXPECT_EQ(r.err, "vxt=141\n");
}

TEST_F(VxtCliTest, SeveralFilesAreAllTriedAndAFailureSetsTheExitCode) {
  Put("a.bin", "\x0A");
  Put("c.bin", "\x0C");
  fs::create_directory(work_ / "folder.bin");
  const Result r =
      Vxt("--no-settings -b hex a.bin missing.bin folder.bin c.bin 'd\xC3\xA9j\xC3\xA0.bin'");
  EXPECT_EQ(r.exitCode, 1);
  // Names beyond ASCII come back as they were given, in UTF-8.
  EXPECT_EQ(r.err,
            "vxt: cannot read: missing.bin: No such file or directory\n"
            "vxt: cannot read: folder.bin: Is a directory\n"
            "vxt: cannot read: d\xC3\xA9j\xC3\xA0.bin: No such file or directory\n");
  EXPECT_EQ(Get("a.inc"), "0A");
  EXPECT_EQ(Get("c.inc"), "0C");
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.bin", "a.inc", "c.bin", "c.inc"}));
}

TEST_F(VxtCliTest, UsageErrorsTouchNothing) {
  Put("in.bin", "\x01");
  Put("vxt.ini", "[user]\n");
  const char* cases[] = {
      "",
      "--bogus in.bin",
      "--base oct in.bin",
      "--per-line 16x in.bin",
      "--start 4294967296 in.bin",
      "--line-numbers last in.bin",
      "in.bin --step",
      "-o out.inc in.bin in.bin",
      "--hex-format '$%s|0x%s' in.bin",
      "--depfile in.d -o - in.bin",
      "--depfile in.d 'in;1.bin'",
      "--decode --no-settings -b dec -w 2 in.bin",
      "--decode --no-settings in.bin",
      "--check -o x.inc in.bin",
      "-o '' in.bin",
      "''",
      "in.bin ''",
      // Two inputs for one output, or an output over another input: nothing is written.
      "in.bin in.dat",
      "in.bin ./in.bin",
      "sub//in.bin sub/./in.bin",
      // The dependency file over an input, the output or the settings file; an output over the
      // settings file.
      "--depfile in.bin in.bin",
      "--depfile ./in.bin -o x.inc in.bin",
      "--depfile x.inc -o x.inc in.bin",
      "--depfile in.inc in.bin",
      "--depfile vxt.ini in.bin",
      "--settings vxt.ini --depfile ./vxt.ini in.bin",
      "-o vxt.ini in.bin",
      "--decode -o vxt.ini -b dec in.bin",
  };
  for (const char* arguments : cases) {
    SCOPED_TRACE(arguments);
    const Result r = Vxt(arguments);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    // One line naming the fault, then the hint.
    ASSERT_GT(r.err.size(), sizeof(kUsageHint) - 1);
    EXPECT_EQ(r.err.substr(0, 5), "vxt: ");
    EXPECT_EQ(r.err.substr(r.err.size() - (sizeof(kUsageHint) - 1)), kUsageHint);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"in.bin", "vxt.ini"}));
    EXPECT_EQ(Get("in.bin"), "\x01");
    EXPECT_EQ(Get("vxt.ini"), "[user]\n");
  }
}

TEST_F(VxtCliTest, IfChangedLeavesAnOutputWithTheSameTextUntouched) {
  Put("in.bin", Pattern(300000));
  ASSERT_EQ(Vxt("--no-settings -b hex in.bin").exitCode, 0);
  // An old time, so that a rewrite could not keep it by chance.
  const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (work_ / "in.inc").c_str(), old, 0), 0);
  struct stat before {};
  ASSERT_EQ(stat((work_ / "in.inc").c_str(), &before), 0);

  Result r = Vxt("--no-settings -b hex --if-changed in.bin");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  struct stat after {};
  ASSERT_EQ(stat((work_ / "in.inc").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, 1000000000);
  EXPECT_EQ(Names(), (std::vector<std::string>{"in.bin", "in.inc"}));

  // A different text replaces it as always.
  r = Vxt("--no-settings -b dec --if-changed in.bin");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(stat((work_ / "in.inc").c_str(), &after), 0);
  EXPECT_NE(after.st_mtim.tv_sec, 1000000000);
  EXPECT_EQ(Get("in.inc").substr(0, 5), "5,36,");
  EXPECT_EQ(Names(), (std::vector<std::string>{"in.bin", "in.inc"}));
}

TEST_F(VxtCliTest, ADepfileNamesEachOutputWithItsInputAndTheSettingsFileRead) {
  Put("a.bin", "\x01");
  Put("sub dir/b.bin", "\x02");
  Put("my vxt.ini", "[user]\r\nnbase = 2\r\n");
  Result r = Vxt("--depfile deps.d --settings 'my vxt.ini' a.bin 'sub dir/b.bin'");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Get("deps.d"),
            "a.inc: a.bin my\\ vxt.ini\n"
            "sub\\ dir/b.inc: sub\\ dir/b.bin my\\ vxt.ini\n"
            "my\\ vxt.ini:\n");
  EXPECT_EQ(Get("sub dir/b.inc"), "02");

  // vxt.ini counts when it is there; standard input is no file to name.
  Put("vxt.ini", "[user]\r\n");
  r = Vxt("--depfile deps.d -o 'out$.inc' -", "\x03");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Get("deps.d"), "out$$.inc: vxt.ini\nvxt.ini:\n");
  r = Vxt("--no-settings --depfile deps.d -o out.inc a.bin");
  EXPECT_EQ(Get("deps.d"), "out.inc: a.bin\n");

  // A built-in style reads no settings file; a style of the settings file is read from it.
  Put("vxt.ini", "[style mine]\r\nfrom = c\r\n");
  r = Vxt("--style c --depfile deps.d -o out.h a.bin");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Get("deps.d"), "out.h: a.bin\n");
  r = Vxt("--style mine --depfile deps.d -o out.h a.bin");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Get("deps.d"), "out.h: a.bin vxt.ini\nvxt.ini:\n");
}

TEST_F(VxtCliTest, EveryNameIsCheckedBeforeAnythingIsWritten) {
  Put("in.bin", "\x01");
  fs::create_directory(work_ / "sub");
  const struct {
    const char* arguments;
    int exitCode;
    const char* message;
  } cases[] = {
      {"--depfile '' -o out.inc in.bin", 2, "vxt: --depfile needs a file name\n"},
      {"--settings '' -o out.inc in.bin", 2, "vxt: an empty file name for --settings\n"},
      {"--depfile sub -o out.inc in.bin", 1, "vxt: cannot write: sub: Is a directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Result r = Vxt("--no-settings " + std::string(c.arguments));
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.err, c.message + std::string(c.exitCode == 2 ? kUsageHint : ""));
    EXPECT_EQ(Names(), std::vector<std::string>{"in.bin"});
  }
}

TEST_F(VxtCliTest, AFailedConversionLeavesTheDepfileAsItWas) {
  Put("a.bin", "\x01");
  Put("deps.d", "old");
  Result r = Vxt("--no-settings --depfile deps.d a.bin missing.bin");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(Get("deps.d"), "old");
  fs::create_directory(work_ / "folder.d");
  r = Vxt("--no-settings --depfile folder.d a.bin");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "vxt: cannot write: folder.d: Is a directory\n");
}

// Random option sets through the binary: what a conversion writes, decoding gives back, and
// the options under which two bytes share a text are refused before anything is read.
TEST_F(VxtCliTest, DecodingGivesBackWhatTheConversionWrote) {
  std::mt19937 random(1224);
  auto pick = [&](std::initializer_list<const char*> items) {
    return std::string(items.begin()[random() % items.size()]);
  };
  int decoded = 0, refused = 0;
  for (int round = 0; round < 40; ++round) {
    const std::string base = pick({"bin", "dec", "hex", "hex"});
    const std::string hexFormat = pick({"'0x%s'", "'$%s'", "'%s%s'", "'x'", "''"});
    const std::string width = pick({"0", "2", "3", "5"});
    const std::string flags = "--no-settings -b " + base + " -n " + pick({"1", "3", "16", "7"}) +
                              " -p " + pick({"''", "'db '", "'.byte '", "','", "'1'"}) + " -x " +
                              hexFormat + " --binary-prefix " + pick({"''", "'%'", "'0b'"}) +
                              " -w " + width + " -l " + pick({"none", "first", "after"}) +
                              " --start " + pick({"0", "-5", "2147483647"}) + " --step " +
                              pick({"1", "10", "-3"}) + " " + pick({"-a", "--no-array"});
    // Two bytes share a text: a template without "%s", a width that cuts the digits.
    const bool shared = (base == "hex" && hexFormat == "'x'") || (base == "dec" && width == "2");
    SCOPED_TRACE(flags);
    std::string input(random() % 300, '\0');
    for (char& c : input) c = static_cast<char>(random());
    Put("in.bin", input);
    ASSERT_EQ(Vxt(flags + " in.bin").exitCode, 0);
    const Result r = Vxt(flags + " --decode in.inc -o out.bin");
    if (shared) {
      ++refused;
      EXPECT_EQ(r.exitCode, 2);
      EXPECT_EQ(r.err.rfind("vxt: cannot decode: ", 0), 0u) << r.err;
      EXPECT_FALSE(Exists("out.bin"));
      continue;
    }
    ++decoded;
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Get("out.bin"), input);
    fs::remove(work_ / "out.bin");
  }
  EXPECT_GT(decoded, 10);
  EXPECT_GT(refused, 0);
}

// Every built-in style and a few hand-written style groups: decoding the styled text gives the
// bytes back, with the declaration's name given or read from the text.
TEST_F(VxtCliTest, DecodingReadsEveryStylesTextBack) {
  Put("vxt.ini",
      "[style words]\nnbase = 1\nbpl = 2\ndbstyle = dw \nheader = ; ${size} bytes\\n\n"
      "footer = end ${last}\n"
      "[style tight]\nfrom = gas\nbpl = 4\n"
      "[style numbered]\nnbase = 2\nhext = $%s\nhexf = 0\nlinenum = 1\nnumberstart = 100\n"
      "numberstep = 10\nbpl = 3\ndbstyle = .byte \nheader = ${name}\\n\n"
      "footer = ${name}_end ${size}\\n\n");
  std::mt19937 random(2412);
  const char* styles[] = {"c",
                          "c-define",
                          "cpp",
                          "rust",
                          "pascal",
                          "nasm",
                          "gas",
                          "masm",
                          "ca65",
                          "z80",
                          "basic",
                          "plain-hex",
                          "words",
                          "tight",
                          "numbered",
                          "nasm --table-only",
                          "gas --table-only",
                          "ca65 --table-only"};
  // Line limits that leave one value, a few or a whole line beside the name on the first line.
  const char* const maxLines[] = {"", " --max-line 30", " --max-line 47", " --max-line 75"};
  for (const char* style : styles) {
    for (const char* maxLine : maxLines) {
      for (size_t size : {size_t{0}, size_t{1}, size_t{17}, size_t{300}}) {
        std::string flags = std::string("--style ") + style + maxLine;
        if (random() % 2 != 0) flags += " --lowercase";
        if (random() % 2 != 0) flags += " --eol crlf";
        SCOPED_TRACE(flags + ", " + std::to_string(size) + " bytes");
        std::string input(size, '\0');
        for (char& c : input) c = static_cast<char>(random());
        Put("data.bin", input);
        // C, C++, Pascal and MASM have no empty array: refused before anything is written.
        const std::string noEmpty[] = {"c", "c-define", "cpp", "pascal", "masm"};
        if (size == 0 &&
            std::find(std::begin(noEmpty), std::end(noEmpty), style) != std::end(noEmpty)) {
          fs::remove(work_ / "data.inc");
          const Result refused = Vxt(flags + " data.bin");
          EXPECT_EQ(refused.exitCode, 2);
          EXPECT_EQ(refused.err, "vxt: no bytes to convert, and style " + std::string(style) +
                                     " cannot declare an empty array\n" + kUsageHint);
          EXPECT_FALSE(Exists("data.inc"));
          continue;
        }
        // The name the conversion writes: derived, or a longer one given.
        const std::string written = random() % 3 == 0 ? " --name a_longer_name_of_19" : "";
        ASSERT_EQ(Vxt(flags + written + " data.bin").exitCode, 0);
        const std::string given = written.empty() ? " --name data_bin" : written;
        const std::string named = random() % 2 != 0 ? given : "";
        const Result r = Vxt(flags + named + " --decode data.inc -o out.bin");
        ASSERT_EQ(r.exitCode, 0) << r.err << Get("data.inc");
        EXPECT_EQ(Get("out.bin"), input);
      }
    }
  }
}

TEST_F(VxtCliTest, DecodeRefusesOptionsThatCannotTellBytesApartAndWritesNothingOnAMismatch) {
  Put("in.inc", "db 25,255");
  Result r = Vxt("--no-settings -b dec -w 2 -p 'db ' --decode in.inc");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err,
            "vxt: cannot decode: a decimal width of 2 cuts the digits (25 and 255 are both "
            "written '25')\n" +
                std::string(kUsageHint));
  r = Vxt("--no-settings -b dec -p 'db ' -n 4 --decode in.inc -o -");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "\x19\xFF");
  Put("in.inc", "db 25,256\r\n");
  r = Vxt("--no-settings -b dec -p 'db ' --decode in.inc");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err,
            "vxt: in.inc:1:7: expected a value 0 to 255 without leading zeros, found '256'\n");
  EXPECT_EQ(Names(), std::vector<std::string>{"in.inc"});
  // A text from a pipe is read once, streamed.
  r = Shell(
      "mkfifo in.fifo\nprintf 'db 1,2' >in.fifo &\n"
      "\"$VXT\" --no-settings -b dec -p 'db ' --decode in.fifo -o -\nrc=$?\nwait\n(exit $rc)");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "\x01\x02");
}

// The plain-hex style is byte for byte what xxd -p writes, and each reads the other's text back.
TEST_F(VxtCliTest, PlainHexIsTheTextThatXxdWritesAndReads) {
  std::mt19937 random(2512);
  for (size_t size : {0, 1, 29, 30, 31, 60, 61, 4103}) {
    SCOPED_TRACE(std::to_string(size) + " bytes");
    std::string input(size, '\0');
    for (char& c : input) c = static_cast<char>(random());
    Put("data.bin", input);
    const Result r = Shell(
        "xxd -p data.bin >xxd.txt && \"$VXT\" --style plain-hex -o vxt.txt data.bin &&\n"
        "xxd -r -p vxt.txt >xxd.bin && \"$VXT\" -d --style plain-hex -o vxt.bin xxd.txt");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Get("vxt.txt"), Get("xxd.txt"));
    EXPECT_EQ(Get("xxd.bin"), input);
    EXPECT_EQ(Get("vxt.bin"), input);
  }
}

// Without a separator, values of one length follow each other and read back; a short line ends
// where its values end.
TEST_F(VxtCliTest, ValuesWithoutASeparatorReadBackUnlessTheyRunTogether) {
  struct Case {
    const char* flags;
    const char* text;
  };
  const Case cases[] = {
      {"-b hex -x 0x%s -n 2", "0x000x7F\r\n0xFF"},
      {"-b bin --binary-prefix '' -n 3 -p 'db '", "db 000000000111111111111111\r\n"},
      {"-b dec -w 3 -n 2 -l after --eol lf", "000127;0\n255"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    Put("data.bin", std::string(kThree, 3));
    Result r = Vxt(std::string("--no-settings --separator none ") + c.flags + " -o - data.bin");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, c.text);
    r = Vxt(std::string("--no-settings --separator none ") + c.flags + " -d -o - -", r.out);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, std::string(kThree, 3));
  }
  Result r = Vxt("--no-settings --separator none -b dec -d -o - -", "1212");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err,
            "vxt: cannot decode: decimal values without zero fill run together without a "
            "separator (1, 2 and 12 are all written '12'; use --decimal-width 3)\n" +
                std::string(kUsageHint));
  r = Vxt("--style plain-hex -d -o - -", "4142\n43\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "vxt: standard input:1:5: expected a value '00' to 'ff', found a line end\n");
  r = Vxt("--style c --separator none -o - -", "AB");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "vxt: --separator none would run the values together in style c\n" +
                       std::string(kUsageHint));
}

TEST_F(VxtCliTest, ByteOrderMarksInsideATextAreTextAndShowInMessages) {
  // Only a mark at the very start is skipped: a footer that begins with one, after no values, is
  // read back as the conversion wrote it.
  Put("empty.bin", "");
  const std::string footer = "--footer \"$(printf '\\357\\273\\277; end')\"";
  ASSERT_EQ(Vxt("--no-settings -b hex " + footer + " -o empty.inc empty.bin").exitCode, 0);
  Result r = Vxt("--no-settings -b hex " + footer + " -d -o empty.out empty.inc");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Get("empty.out"), "");
  // A mark further on takes no room: the message shows it escaped.
  Put("marked.inc",
      "db 01\r\n\xEF\xBB\xBF"
      "db 02\r\n");
  r = Vxt("--no-settings -b hex -n 1 -p 'db ' -d -o marked.out marked.inc");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "vxt: marked.inc:2:1: expected 'db ', found '\\uFEFFdb'\n");
}

TEST_F(VxtCliTest, CheckTellsWhetherAnIncludeFileIsWhatConvertingGivesNow) {
  Put("data.bin", "\x01\x02\x03");
  ASSERT_EQ(Vxt("--no-settings -b hex -n 2 data.bin").exitCode, 0);
  Result r = Vxt("--no-settings -b hex -n 2 --check data.bin");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  r = Vxt("--no-settings -b hex -n 2 --check data.bin data.inc");
  EXPECT_EQ(r.exitCode, 0);
  Put("data.bin", "\x01\x02\x04");
  r = Vxt("--no-settings -b hex -n 2 --check data.bin data.inc");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err,
            "vxt: data.inc:2: differs from the conversion of data.bin\n"
            "  conversion: 04\n  file:       03\n");
  EXPECT_EQ(Names(), (std::vector<std::string>{"data.bin", "data.inc"}));
}

TEST_F(VxtCliTest, HelpAndVersion) {
  Result r = Vxt("--version");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "Voxtrel 0.9\n");
  r = Vxt("--help");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out.rfind("Usage: vxt [OPTIONS] FILE...\n", 0), 0u);
  for (const VxtFlag& flag : VxtFlags()) {
    const std::string name = "--" + Utf8FromText(Text(flag.longName));
    EXPECT_NE(r.out.find(name), std::string::npos) << name;
  }
  // The templates' words, and every built-in style.
  for (const char* word : {"${size}", "  pascal ", "  z80 "}) {
    EXPECT_NE(r.out.find(word), std::string::npos) << word;
  }
}

TEST_F(VxtCliTest, AFailedRunKeepsTheExistingOutputAndLeavesNoTemporaryFile) {
  Put("in.bin", Pattern(200000));
  Put("in.inc", "precious");
  // A file-size limit of 64 KiB (128 blocks of 512 bytes) makes the writes fail part-way.
  Result r = Shell("ulimit -f 128 && \"$VXT\" --no-settings in.bin");
  EXPECT_EQ(r.exitCode, 1);
  // A bare input name gives a bare output name.
  EXPECT_EQ(r.err, "vxt: cannot write: in.inc: File too large\n");
  EXPECT_EQ(Get("in.inc"), "precious");
  EXPECT_EQ(Names(), (std::vector<std::string>{"in.bin", "in.inc"}));

  // An input that opens but cannot be read.
  if (fs::exists("/proc/self/mem")) {
    r = Vxt("--no-settings -o in.inc /proc/self/mem");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "vxt: cannot read: /proc/self/mem: Input/output error\n");
    EXPECT_EQ(Get("in.inc"), "precious");
    EXPECT_EQ(Names(), (std::vector<std::string>{"in.bin", "in.inc"}));
  }
}

TEST_F(VxtCliTest, AnInputIsReadWholeBeforeItIsReplacedByItsOwnText) {
  const std::string old = Pattern(500000);
  Put("x.inc", old);
  const Result r = Vxt("--no-settings -b hex x.inc");
  EXPECT_EQ(r.exitCode, 0);
  Put("copy.bin", old);
  EXPECT_EQ(Vxt("--no-settings -b hex -o copy.inc copy.bin").exitCode, 0);
  EXPECT_EQ(Get("x.inc"), Get("copy.inc"));
}

TEST_F(VxtCliTest, APipeOrDeviceIsWrittenInPlaceNotReplaced) {
  Put("in.bin", "\x01\x02");
  // As root, device nodes of the test's own: a binary that replaced one must not get at the
  // machine's /dev/null. Other users cannot replace those, so the system's serve them.
  const bool ownNodes = geteuid() == 0;
  const std::string null = ownNodes ? "null" : "/dev/null";
  const std::string full = ownNodes ? "full" : "/dev/full";
  if (ownNodes) {
    ASSERT_EQ(mknod((work_ / null).c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    ASSERT_EQ(mknod((work_ / full).c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
  }
  const std::string noSpace = "vxt: cannot write: " + full + ": No space left on device\n";
  // The pipe's reader gives up after a while, should vxt never open the pipe.
  const std::string fifo = "mkfifo out.fifo\ntimeout 20 cat out.fifo >got.txt &\n";
  const std::string after = "\nrc=$?\nwait\nrm out.fifo\n(exit $rc)";
  const struct {
    std::string script;
    int exitCode;
    std::string err;
    std::string got;  // what the pipe's reader got
  } cases[] = {
      {fifo + "\"$VXT\" OPTIONS -o out.fifo in.bin" + after, 0, "", "01,02"},
      {fifo + "\"$VXT\" OPTIONS --depfile out.fifo -o x.inc in.bin" + after, 0, "",
       "x.inc: in.bin\n"},
      {"\"$VXT\" OPTIONS -o " + null + " in.bin", 0, "", ""},
      {"\"$VXT\" OPTIONS --depfile " + null + " -o x.inc in.bin", 0, "", ""},
      {"\"$VXT\" OPTIONS -o " + full + " in.bin", 1, noSpace, ""},
      {"\"$VXT\" OPTIONS --depfile " + full + " -o x.inc in.bin", 1, noSpace, ""},
  };
  for (const char* options : {"--no-settings -b hex", "--no-settings -b hex --fsync"}) {
    for (const auto& c : cases) {
      std::string script = c.script;
      script.replace(script.find("OPTIONS"), 7, options);
      SCOPED_TRACE(script);
      fs::remove(work_ / "got.txt");
      const Result r = Shell(script);
      EXPECT_EQ(r.exitCode, c.exitCode);
      EXPECT_EQ(r.err, c.err);
      if (!c.got.empty()) {
        EXPECT_EQ(Get("got.txt"), c.got);
      }
      EXPECT_EQ(Temporaries(), std::vector<std::string>{});
      for (const std::string& node : {null, full}) {
        EXPECT_TRUE(fs::is_character_file(ownNodes ? work_ / node : fs::path(node))) << node;
      }
    }
  }
  // A stream, a log appended to, keeps its lines.
  Put("log.txt", "earlier lines\n");
  const Result r = Vxt("--no-settings --fsync --depfile /dev/stdout -o x.inc in.bin >>log.txt");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(Get("log.txt"), "earlier lines\nx.inc: in.bin\n");
}

// The desktop program, run over the same folder with the same settings file (autosave on),
// writes what vxt writes.
TEST_F(VxtCliTest, WritesWhatTheDesktopProgramWritesForTheSameStoredOptions) {
  const char* settingsFiles[] = {
      // Hand-written lists with their stored positions, line numbers first.
      "\xEF\xBB\xBF\r\n[general]\r\ndbstyle = db |dw |dd \r\nhext = $%s|0%sh|0x%s\r\n"
      "binprefix = %\r\n[user]\r\nlinenum = 1\r\nnbase = 2\r\ndprefix = 1\r\nhexf = 1\r\n"
      "autosave = 1\r\narray = 0\r\ndecimalz = 0\r\nbpl = 16\r\nnumberstart = 100\r\n"
      "numberstep = 10\r\n",
      // Binary with its prefix, numbers after, array mode, a negative step.
      "[general]\nbinprefix = 0b\n[user]\nlinenum = 2\nnbase = 0\nautosave = 1\narray = 1\n"
      "bpl = 7\nnumberstart = -3\nnumberstep = -2\n",
      // Decimal zero-filled, a directive with characters beyond ASCII read as ISO 8859-1.
      "[general]\ndbstyle = d\xE9"
      "fb \n[user]\nnbase = 1\ndecimalz = 4\nautosave = 1\n"
      "bpl = $20\n",
      // Quirks: a template position past the list gives empty values; keys missing from a file
      // that exists take their read defaults (line numbers from 10).
      "[general]\nhext = $%s\n[user]\nnbase = 2\nhexf = 5\nlinenum = 1\nautosave = 1\n",
  };
  Put("data.bin", Pattern(5000));
  for (const char* settings : settingsFiles) {
    SCOPED_TRACE(settings);
    Put("vxt.ini", settings);
    fs::remove(work_ / "data.inc");

    HeadlessWindow window;
    PosixFileSystem files;
    HeadlessEnvironment environment(TextFromUtf8(work_.string() + "/"), u"voxtrel.exe data.bin");
    const fs::path previous = fs::current_path();
    fs::current_path(work_);
    RunProgram(window, files, environment);
    fs::current_path(previous);
    ASSERT_TRUE(window.Errors().empty());
    const std::string desktop = Get("data.inc");
    ASSERT_FALSE(desktop.empty());

    const Result r = Vxt("-o vxt.inc data.bin");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Get("vxt.inc"), desktop);
  }
}

TEST_F(VxtCliTest, OutputsAreCheckedBeforeAnythingIsWritten) {
  Put("font.bin", "\x01");
  Put("font.inc", "kept");
  Put("font.png", "\x02");
  Result r = Vxt("--no-settings -b hex *");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err,
            "vxt: font.bin and font.inc would both write font.inc\n" + std::string(kUsageHint));
  EXPECT_EQ(Get("font.inc"), "kept");

  // A link makes another name for an output.
  fs::create_symlink("font.inc", work_ / "alias");
  r = Vxt("--no-settings font.bin alias");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "vxt: font.bin would write font.inc, which is also an input\n" +
                       std::string(kUsageHint));
  EXPECT_EQ(Get("font.inc"), "kept");
  EXPECT_EQ(Names(), (std::vector<std::string>{"alias", "font.bin", "font.inc", "font.png"}));
}

TEST_F(VxtCliTest, OutputsSpelledOtherwiseAreOneOutputBeforeTheyExist) {
  Put("a.bin", "\x01");
  Put("a.dat", "\x02");
  fs::create_directory(work_ / "sub");
  fs::create_symlink(".", work_ / "here");
  const struct {
    std::string arguments;
    std::string message;
  } cases[] = {
      {"a.bin \"$PWD/a.dat\"",
       "vxt: a.bin and " + (work_ / "a.dat").string() + " would both write a.inc\n"},
      {"a.bin sub/../a.dat", "vxt: a.bin and sub/../a.dat would both write a.inc\n"},
      {"a.bin here/a.dat", "vxt: a.bin and here/a.dat would both write a.inc\n"},
      {"-o out.inc --depfile \"$PWD/out.inc\" a.bin", "vxt: the dependency file " +
                                                          (work_ / "out.inc").string() +
                                                          " is also the output of a.bin\n"},
      {"-o out.inc --depfile here/out.inc a.bin",
       "vxt: the dependency file here/out.inc is also the output of a.bin\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Result r = Vxt("--no-settings " + c.arguments);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, c.message + kUsageHint);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.bin", "a.dat"}));
  }
}

TEST_F(VxtCliTest, AnOutputThatIsALinkIsWrittenThroughUnlessItLeadsToTheInput) {
  Put("a.bin", "\x01");
  fs::create_symlink("a.bin", work_ / "a.inc");
  Result r = Vxt("--no-settings a.bin");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err,
            "vxt: a.bin would write a.inc, a link to the input itself\n" + std::string(kUsageHint));
  EXPECT_EQ(Get("a.bin"), "\x01");
  // Named as itself, an input is replaced by its text on purpose.
  EXPECT_EQ(Vxt("--no-settings -b hex -o ./a.bin a.bin").exitCode, 0);
  EXPECT_EQ(Get("a.bin"), "01");
  fs::remove(work_ / "a.inc");

  // A link to another file, or a dangling one, keeps the link and writes the file it leads to.
  fs::create_directory(work_ / "real");
  fs::create_symlink("real/kept.inc", work_ / "a.inc");
  fs::create_symlink("real/new.inc", work_ / "b.inc");
  Put("real/kept.inc", "old");
  Put("b.bin", "\x02");
  r = Vxt("--no-settings -b hex a.bin b.bin");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(fs::is_symlink(work_ / "a.inc"));
  EXPECT_TRUE(fs::is_symlink(work_ / "b.inc"));
  EXPECT_EQ(Get("real/kept.inc"), "30,31");
  EXPECT_EQ(Get("real/new.inc"), "02");
}

TEST_F(VxtCliTest, AStandardStreamThatIsTheInputIsRefusedAndAClosedOneIsReported) {
  Put("x.bin", "\x01\x02");
  Put("x.inc", "01,02");
  const struct {
    const char* script;
    const char* message;
  } cases[] = {
      {"\"$VXT\" --no-settings - <x.bin >>x.bin",
       "vxt: standard input: input file is output file\n"},
      {"\"$VXT\" --no-settings -o /dev/stdout - <x.bin >>x.bin",
       "vxt: standard input: input file is output file\n"},
      {"\"$VXT\" --no-settings -b hex -d -o - x.inc >>x.inc",
       "vxt: x.inc: input file is output file\n"},
      {"\"$VXT\" --no-settings -b hex -d - <x.inc >>x.inc",
       "vxt: standard input: input file is output file\n"},
      {"\"$VXT\" --no-settings -b hex -d -o - x.inc 1<>x.inc",
       "vxt: x.inc: input file is output file\n"},
      {"\"$VXT\" --no-settings -b hex -d -o /dev/stdout x.inc >>x.inc",
       "vxt: x.inc: input file is output file\n"},
      // A stream the process was started without is closed, whatever is opened later.
      {"\"$VXT\" --no-settings -o - x.bin >&-",
       "vxt: cannot write: standard output: Bad file descriptor\n"},
      {"\"$VXT\" --no-settings -b hex -d -o - x.inc >&-",
       "vxt: cannot write: standard output: Bad file descriptor\n"},
      {"\"$VXT\" --no-settings -o out.inc - <&-",
       "vxt: cannot read: standard input: Bad file descriptor\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const Result r = Shell(c.script);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(Get("x.bin"), "\x01\x02");
    EXPECT_EQ(Get("x.inc"), "01,02");
  }
  EXPECT_EQ(Shell("\"$VXT\" --no-settings x.bin 2>&-").exitCode, 0);
}

TEST_F(VxtCliTest, AReaderThatGoesAwayEndsADecodingAsItEndsAConversion) {
  std::string text;
  for (int i = 0; i < 200000; ++i) text += "00,01,02,03\n";
  Put("big.inc", text);
  // The status is passed through a file: sh has no PIPESTATUS.
  const Result piped = Shell(
      "{ \"$VXT\" --no-settings -b hex -n 4 --eol lf -d -o - big.inc; echo $? >rc; } | head -c 1 "
      ">/dev/null\nrc=$(cat rc); rm rc; (exit $rc)");
  EXPECT_EQ(piped.exitCode, 141);
  EXPECT_EQ(piped.err, "");
}

TEST_F(VxtCliTest, PermissionsAreObeyed) {
  Put("in.bin", "\x01");
  Put("locked.inc", "kept");
  fs::permissions(work_ / "locked.inc", fs::perms(0444));
  const std::string vxt = UnprivilegedVxt();
  Result r = Shell(vxt + " --no-settings -o locked.inc in.bin");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "vxt: cannot write: locked.inc: Permission denied\n");
  EXPECT_EQ(Get("locked.inc"), "kept");
  EXPECT_EQ(Temporaries(), std::vector<std::string>{});

  // A read-only output is refused whoever runs vxt (root too, as CI does): a conversion's, a
  // decoded file and a dependency file.
  Put("in.inc", "00");
  for (const char* arguments : {"-o locked.inc in.bin", "-d -b hex -o locked.inc in.inc",
                                "--depfile locked.inc -o out.inc in.bin"}) {
    SCOPED_TRACE(arguments);
    r = Vxt("--no-settings " + std::string(arguments));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "vxt: cannot write: locked.inc: Permission denied\n");
    EXPECT_EQ(Get("locked.inc"), "kept");
  }
  fs::remove(work_ / "out.inc");
  fs::remove(work_ / "in.inc");

  // In a folder that may not be written, an existing writable output is written in place; a new
  // one cannot be made.
  fs::create_directory(work_ / "shut");
  Put("shut/open.inc", "old");
  fs::permissions(work_ / "shut/open.inc", fs::perms(0666));
  fs::permissions(work_ / "shut", fs::perms(0555));
  r = Shell(vxt + " --no-settings -b hex -o shut/open.inc in.bin");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Get("shut/open.inc"), "01");
  r = Shell(vxt + " --no-settings -b hex -o shut/new.inc in.bin");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "vxt: cannot write: shut/new.inc: Permission denied\n");
  fs::permissions(work_ / "shut", fs::perms(0755));
}

TEST_F(VxtCliTest, ATemporaryFileIsTheOwnersAloneWhileItIsWritten) {
  // A protected output and a new one (under umask 022); the run reads a pipe that stays open,
  // so that its temporary file can be looked at while it is written.
  Put("secret.inc", "old");
  fs::permissions(work_ / "secret.inc", fs::perms(0600));
  const struct {
    const char* command;
    const char* output;
    const char* finalMode;
  } cases[] = {
      {"--no-settings -o secret.inc feed", "secret.inc", "600"},
      {"--no-settings -o fresh.inc feed", "fresh.inc", "644"},
      {"--no-settings -b hex --decode -o fresh.bin feed", "fresh.bin", "644"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const Result r = Shell(
        "umask 022\nmkfifo feed\n(printf 00; sleep 60) >feed & writer=$!\n"
        "\"$VXT\" " +
        std::string(c.command) +
        " & vxt=$!\n"
        "for i in $(seq 200); do ls -A | grep -q '^\\.vxt.*\\.tmp$' && break; sleep 0.05; done\n"
        "stat -c %a .vxt*.tmp\nkill $writer; wait $vxt; rc=$?\nrm feed\n"
        "stat -c %a " +
        c.output + "\n(exit $rc)");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "600\n" + std::string(c.finalMode) + "\n");
    EXPECT_EQ(Temporaries(), std::vector<std::string>{});
  }
}

TEST_F(VxtCliTest, AReplacedOutputKeepsItsGroupAndItsOwnerWhereTheProcessMay) {
  if (geteuid() != 0) GTEST_SKIP() << "giving files away needs root to set up";
  Put("in.bin", "\x01");
  // Owned by root, group "users" (100), writable by everyone: nobody, a member of "users",
  // cannot keep the owner but can keep the group.
  Put("shared.inc", "old");
  ASSERT_EQ(chown((work_ / "shared.inc").c_str(), 0, 100), 0);
  fs::permissions(work_ / "shared.inc", fs::perms(0666));
  const Result r = Shell(UnprivilegedVxt("100") + " --no-settings -o shared.inc in.bin");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  struct stat status {};
  ASSERT_EQ(stat((work_ / "shared.inc").c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 65534u);
  EXPECT_EQ(status.st_gid, 100u);
  EXPECT_EQ(status.st_mode & 07777, 0666u);

  // Root keeps both.
  ASSERT_EQ(chown((work_ / "shared.inc").c_str(), 65534, 65534), 0);
  EXPECT_EQ(Vxt("--no-settings -o shared.inc in.bin").exitCode, 0);
  ASSERT_EQ(stat((work_ / "shared.inc").c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 65534u);
  EXPECT_EQ(status.st_gid, 65534u);
}

TEST_F(VxtCliTest, AStreamNamedAsOutputIsWrittenWhereItStands) {
  Put("in.bin", "\x01\x02");
  const char* outputs[] = {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1", "out-link"};
  fs::create_symlink("/dev/stdout", work_ / "out-link");
  for (const char* output : outputs) {
    SCOPED_TRACE(output);
    Put("log.txt", "earlier lines\n");
    const Result r =
        Shell("\"$VXT\" --no-settings -b hex -o " + std::string(output) + " in.bin >>log.txt");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Get("log.txt"), "earlier lines\n01,02");
    EXPECT_EQ(Temporaries(), std::vector<std::string>{});
  }
  Put("log.txt", "earlier lines\n");
  const Result r = Shell("\"$VXT\" --no-settings -b hex -o /dev/fd/5 in.bin 5>>log.txt");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(Get("log.txt"), "earlier lines\n01,02");
}

TEST_F(VxtCliTest, StandardOutputThatIsAnInputIsRefused) {
  Put("g.bin", "\x01\x02");
  for (const char* output : {"-", "/dev/stdout"}) {
    SCOPED_TRACE(output);
    const Result r = Vxt("--no-settings -o " + std::string(output) + " g.bin >>g.bin");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "vxt: g.bin: input file is output file\n");
    EXPECT_EQ(Get("g.bin"), "\x01\x02");
  }
}

TEST_F(VxtCliTest, MessagesStayOneLineAndNamesStayAsGiven) {
  Result r = Vxt("--no-settings \"$(printf 'two\\nlines\\033.bin')\"");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "vxt: cannot read: two\\nlines\\x1B.bin: No such file or directory\n");

  // Output names up to the system's limit, beside their inputs and relative as given.
  const std::string stem(251, 'n');
  Put(stem + ".bin", "\x01");
  r = Vxt("--no-settings -b hex " + stem + ".bin");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Get(stem + ".inc"), "01");
}

TEST_F(VxtCliTest, AnOutputDeepBelowALongCurrentFolderIsWritten) {
  // A current folder of over 5000 characters, longer than any path the system takes whole: the
  // output's name must stay relative. The folders are made and removed by descriptors, as no
  // path reaches them.
  const std::string part(250, 'd');
  std::vector<int> folders{open(work_.c_str(), O_RDONLY | O_DIRECTORY)};
  for (int i = 0; i < 21; ++i) {
    ASSERT_EQ(mkdirat(folders.back(), part.c_str(), 0755), 0);
    folders.push_back(openat(folders.back(), part.c_str(), O_RDONLY | O_DIRECTORY));
    ASSERT_GE(folders.back(), 0);
  }
  const int input = openat(folders.back(), "f.bin", O_WRONLY | O_CREAT, 0644);
  ASSERT_EQ(write(input, "\x01", 1), 1);
  close(input);
  const int previous = open(".", O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(fchdir(folders.back()), 0);
  const std::string command = std::string("'") + VXT_BINARY + "' --no-settings -b hex f.bin 2>'" +
                              (io_ / "err").string() + "'";
  const int status = std::system(command.c_str());
  ASSERT_EQ(fchdir(previous), 0);
  close(previous);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadWhole(io_ / "err"), "");
  char text[8] = {};
  const int output = openat(folders.back(), "f.inc", O_RDONLY);
  EXPECT_EQ(read(output, text, sizeof text), 2);
  close(output);
  EXPECT_EQ(std::string(text), "01");
  unlinkat(folders.back(), "f.bin", 0);
  unlinkat(folders.back(), "f.inc", 0);
  for (size_t i = folders.size() - 1; i > 0; --i) {
    close(folders[i]);
    EXPECT_EQ(unlinkat(folders[i - 1], part.c_str(), AT_REMOVEDIR), 0);
  }
  close(folders[0]);
}

TEST_F(VxtCliTest, ASignalRemovesTheTemporaryFileAndEndsTheProcessAsTheSignalWould) {
  Put("out.inc", "kept");
  const struct {
    const char* signal;
    int status;
  } cases[] = {{"INT", 130}, {"TERM", 143}, {"HUP", 129}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signal);
    // vxt reads a pipe that stays open, so that the run is under way, its temporary file made,
    // when the signal comes. A shell without job control starts it with SIGINT ignored unless
    // told otherwise.
    const std::string signal = c.signal;
    const Result r = Shell(
        "mkfifo feed\nsleep 60 >feed & writer=$!\n"
        "env --default-signal=INT \"$VXT\" --no-settings -o out.inc - <feed & vxt=$!\n"
        "for i in $(seq 200); do ls -A | grep -q '^\\.vxt.*\\.tmp$' && break; sleep 0.05; done\n"
        "ls -A | grep -c '^\\.vxt.*\\.tmp$'\n"
        "kill -" +
        signal + " $vxt; wait $vxt; rc=$?\nkill $writer; rm feed\n(exit $rc)");
    EXPECT_EQ(r.exitCode, c.status);
    EXPECT_EQ(r.out, "1\n") << "the temporary file was there";
    EXPECT_EQ(Get("out.inc"), "kept");
    EXPECT_EQ(Names(), std::vector<std::string>{"out.inc"});
  }
}

TEST_F(VxtCliTest, RepeatedAndOverlappingSignalsStillRemoveTheTemporaryFile) {
  // A second signal that comes while the first is being handled (timeout sends its signal to
  // the command and to its group, a user presses Ctrl-C twice, a supervisor repeats TERM) waits
  // until the temporary file is gone; the process then ends by the first. Every signal that ends
  // a process by default is covered. The run reads an endless input, so that it is under way.
  Put("out.inc", "kept");
  const std::string signals[] = {"INT", "TERM", "HUP", "QUIT", "USR1", "USR2", "ALRM"};
  std::random_device device;
  const unsigned seed = device();
  std::mt19937 random(seed);
  std::string script;
  constexpr int kRuns = 40;
  for (int run = 0; run < kRuns; ++run) {
    const std::string& first = signals[random() % std::size(signals)];
    const std::string& second = random() % 2 == 0 ? first : signals[random() % std::size(signals)];
    const unsigned delay = random() % 25;  // milliseconds after the file is there
    const unsigned gap = random() % 3;     // between the two signals
    script +=
        "head -c 8G /dev/zero | env --default-signal \"$VXT\" --no-settings -o out.inc - &\n"
        "p=$!\n"
        "for i in $(seq 400); do ls -A | grep -q '^\\.vxt.*\\.tmp$' && break; sleep 0.005; "
        "done\n"
        "sleep 0.0" +
        std::to_string(delay / 10) + std::to_string(delay % 10) + "; kill -" + first +
        " $p; sleep 0.00" + std::to_string(gap) + "; kill -" + second +
        " $p 2>/dev/null\n"
        "wait $p\necho \"" +
        first + " " + second + " $? $(ls -A | grep -c '^\\.vxt.*\\.tmp$')\"\n";
  }
  const Result r = Shell(script);
  // The shell's own lines about the ended jobs go to standard error.
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::istringstream lines(r.out);
  std::string first, second;
  int status = 0, temporaries = 0, runs = 0;
  const auto statusOf = [](const std::string& name) {
    const std::map<std::string, int> numbers{
        {"INT", SIGINT},   {"TERM", SIGTERM}, {"HUP", SIGHUP},  {"QUIT", SIGQUIT},
        {"USR1", SIGUSR1}, {"USR2", SIGUSR2}, {"ALRM", SIGALRM}};
    return 128 + numbers.at(name);
  };
  while (lines >> first >> second >> status >> temporaries) {
    SCOPED_TRACE(first + " then " + second);
    ++runs;
    EXPECT_TRUE(status == statusOf(first) || status == statusOf(second)) << status;
    EXPECT_EQ(temporaries, 0);
  }
  EXPECT_EQ(runs, kRuns);
  EXPECT_EQ(Get("out.inc"), "kept");
}

}  // namespace
}  // namespace vx
