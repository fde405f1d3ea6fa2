// Settings files of random bytes: nothing crashes, reading and closing without writes changes
// nothing, and once a file is in the tool's own line form, rewriting it again gives the same
// bytes. A file whose lines do not fit in memory opens empty and is left alone.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

namespace {
// While set below SIZE_MAX, every allocation of more bytes fails as when memory runs out.
std::size_t gLargestAllocation = SIZE_MAX;

struct AllocationLimit {
  explicit AllocationLimit(std::size_t largest) { gLargestAllocation = largest; }
  ~AllocationLimit() { gLargestAllocation = SIZE_MAX; }
  AllocationLimit(const AllocationLimit&) = delete;
  AllocationLimit& operator=(const AllocationLimit&) = delete;
};
}  // namespace

void* operator new(std::size_t size) {
  if (size > gLargestAllocation) throw std::bad_alloc();
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

#include "settings/fuzz/settings_file_rounds.h"
#include "settings/settings_file.h"
#include "test_support/memory_file_system.h"

namespace vx {
namespace {

const Text kPath = u"vxt.ini";

// Bytes that steer the line rules, mixed with letters, NUL, the marks of UTF-8 and UTF-16 and
// bytes beyond ASCII.
std::string RandomFile(std::mt19937& random) {
  static constexpr char kPieces[][4] = {
      "\r",       "\n",   "\r\n", " ",        "\t",       "[",       "]", ";", "=",
      "a",        "B",    "k",    "g",        "0",        "7",       "-", "#", "\xEF\xBB\xBF",
      "\xC3\xA9", "\xFF", "\x80", "\xE2\x82", "\xFF\xFE", "\xFE\xFF"};
  std::uniform_int_distribution<size_t> piece(0, std::size(kPieces));
  std::uniform_int_distribution<int> length(1, 60);
  std::string file;
  for (int n = length(random); n > 0; --n) {
    const size_t at = piece(random);
    if (at == std::size(kPieces)) {
      file.push_back('\0');
    } else {
      file += kPieces[at];
    }
  }
  return file;
}

TEST(SettingsFileRobustnessTest, RandomFilesSurviveAndReachAFixedForm) {
  std::mt19937 random(20240607);
  for (int round = 0; round < 2000; ++round) {
    const std::string original = RandomFile(random);
    ASSERT_EQ(SettingsRoundFault(original), "") << testing::PrintToString(original);
  }
}

TEST(SettingsFileRobustnessTest, FileWhoseLinesDoNotFitInMemoryIsNeverRewritten) {
  // Its bytes can be read, but not the twice as large text they make without the mark.
  const std::string original = "[g]\nk=" + std::string(size_t{1} << 20, '\xE9') + "\n";
  MemoryFileSystem files;
  files.SetFile(kPath, original);
  SettingsFile settings(files);
  bool opened = false;
  {
    const AllocationLimit limit(original.size() + 64);
    opened = settings.Open(kPath);
  }
  EXPECT_TRUE(opened);
  EXPECT_FALSE(settings.SelectGroup(u"g"));
  settings.WriteText(u"k", u"v");
  settings.Close();
  EXPECT_EQ(files.Content(kPath), original);
  EXPECT_EQ(files.FilePaths(), std::vector<Text>{kPath});
}

}  // namespace
}  // namespace vx
