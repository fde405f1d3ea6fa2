// The program from start-up to exit over real files, with the headless window.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/include_text.h"
#include "core/utf8.h"
#include "platform/headless/headless_window.h"
#include "platform/posix/posix_environment.h"
#include "platform/posix/posix_file_system.h"
#include "test_support/scratch_folder.h"
#include "ui/controls.h"
#include "ui/program.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// Both tests compare the settings file byte for byte, so the mark, the blank line and the CRLF
// ends count. StoredOptions() must change with these values.
constexpr char kSettings[] =
    "\xEF\xBB\xBF\r\n[general]\r\ndbstyle = db |dw \r\nhext = 0x%s\r\nbinprefix = %\r\n"
    "[user]\r\nlinenum = 0\r\nnbase = 2\r\ndprefix = 0\r\nhexf = 0\r\nautosave = 1\r\n"
    "ontop = 0\r\narray = 1\r\ndecimalz = 0\r\nbpl = 8\r\nnumberstart = 0\r\nnumberstep = 1\r\n";

// The options that kSettings should load as, written by hand: dprefix = 0 picks the first entry of
// "db |dw ", trailing space included, and hexf = 0 picks "0x%s".
ConversionOptions StoredOptions() {
  ConversionOptions options;
  options.bytesPerLine = 8;
  options.lineStart = 0;
  options.dataPrefix = u"db ";
  options.numberBase = NumberBase::Hexadecimal;
  options.hexTemplates = u"0x%s";
  options.hexFormatIndex = 0;
  options.arrayMode = true;
  options.autosave = true;
  return options;
}

// Runs each test inside a fresh folder of its own as the current directory.
class ProgramFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    folder_ = scratch_.path();
    fs::current_path(folder_);
    Put("vxt.ini", kSettings);
    // As 7 is odd, the first 256 bytes take every value once. At 8 per line, 300 bytes give 37
    // full lines and one of 4.
    for (int i = 0; i < 300; ++i) input_ += static_cast<char>(i * 7);
    Put("data.bin", input_);
  }
  // Leaves the folder before scratch_ is destroyed.
  void TearDown() override { fs::current_path(previous_); }

  // The temporary stream closes at the end of the statement, so the bytes are written before the
  // program runs.
  void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(folder_ / name, std::ios::binary) << bytes;
  }
  std::string Get(const std::string& name) { return ReadWhole(folder_ / name); }
  // Top level only: a sub-folder counts as one name and its contents stay unseen. Sorted because
  // directory order is unspecified.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // Converts input_ directly, past settings and window, so the tests check what surrounds the
  // conversion.
  std::string Converted(const ConversionOptions& options) {
    const auto* data = reinterpret_cast<const uint8_t*>(input_.data());
    return Utf8FromText(BuildIncludeText(std::span<const uint8_t>(data, input_.size()), options));
  }

  fs::path previous_;
  ScratchFolder scratch_{"vx-program-"};
  fs::path folder_;
  std::string input_;
  HeadlessWindow window;
  PosixFileSystem files;
};

TEST_F(ProgramFilesTest, CommandLineWithABareNameWritesIntoTheCurrentFolder) {
  PosixEnvironment environment({"voxtrel", "data.bin"});
  EXPECT_EQ(RunProgram(window, files, environment), 0);
  EXPECT_TRUE(window.Errors().empty());
  EXPECT_EQ(Get("data.inc"), Converted(StoredOptions()));
  EXPECT_EQ(Get("vxt.ini"), kSettings);
  // The exact list also shows that no stray file is left behind.
  EXPECT_EQ(Names(), (std::vector<std::string>{"data.bin", "data.inc", "vxt.ini"}));
}

TEST_F(ProgramFilesTest, DroppedFileIsConvertedAndTheSettingsAreSavedAtEscape) {
  fs::create_directory(folder_ / "sub dir");
  Put("sub dir/data.bin", input_);
  PosixEnvironment environment({"voxtrel"});
  // All input is given before RunProgram. The typed 5 precedes the drop, and the converted file
  // must show it.
  window.UserType(BytesPerLineField, u"5");
  window.UserDrop({TextFromUtf8((folder_ / "sub dir" / "data.bin").string())});
  window.UserPressEscape();
  EXPECT_EQ(RunProgram(window, files, environment), 0);

  ConversionOptions options = StoredOptions();
  options.bytesPerLine = 5;
  EXPECT_TRUE(window.Errors().empty());
  EXPECT_EQ(Get("sub dir/data.inc"), Converted(options));
  std::string saved = kSettings;
  // Only this digit may differ in the saved file.
  saved.replace(saved.find("bpl = 8"), 7, "bpl = 5");
  EXPECT_EQ(Get("vxt.ini"), saved);
  // No data.inc here: the output went beside the dropped file.
  EXPECT_EQ(Names(), (std::vector<std::string>{"data.bin", "sub dir", "vxt.ini"}));
}

}  // namespace
}  // namespace vx
