// The layers of ARCHITECTURE.md against the code: each source file includes only its own folder
// and the folders listed below it in the map, so that the map cannot drift from the code.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "test_support/scratch_folder.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = VX_SOURCE_DIR;

// The folders of the map by their level: the line of the layers block they are on.
std::map<std::string, int> Levels() {
  const std::string map = ReadWhole(kSource / "ARCHITECTURE.md");
  const size_t begin = map.find("<!-- layers -->");
  const size_t end = map.find("<!-- /layers -->");
  EXPECT_NE(begin, std::string::npos);
  EXPECT_NE(end, std::string::npos);
  std::istringstream block(map.substr(begin, end - begin));
  std::map<std::string, int> levels;
  std::string line;
  int level = 0;
  while (std::getline(block, line)) {
    if (line.empty() || line.starts_with("<!--") || line.starts_with("```")) continue;
    std::istringstream names(line);
    for (std::string name; names >> name;) levels[name] = level;
    ++level;
  }
  return levels;
}

// A file of a test or a fuzz target, which belongs to no library.
bool IsTest(const fs::path& relative) {
  const std::string name = relative.filename().string();
  return name.ends_with("_test.cpp") || relative.string().find("/fuzz/") != std::string::npos;
}

// Every C++ file of the top folder, relative to the source folder.
std::vector<fs::path> SourcesOf(const std::string& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(kSource / folder)) {
    const std::string extension = entry.path().extension().string();
    if (entry.is_regular_file() &&
        (extension == ".h" || extension == ".cpp" || extension == ".in")) {
      files.push_back(fs::relative(entry.path(), kSource));
    }
  }
  return files;
}

TEST(LayeringTest, EveryIncludePointsDownTheMap) {
  const std::map<std::string, int> levels = Levels();
  ASSERT_TRUE(levels.count("core") && levels.count("test_support")) << "no layers in the map";
  const int testLevel = levels.at("test_support");
  static const std::regex include(R"(^\s*#\s*include\s+"([A-Za-z_]+)/)");
  for (const auto& [folder, level] : levels) {
    for (const fs::path& file : SourcesOf(folder)) {
      // A test may use test support and any library below it.
      const int highest = IsTest(file) ? testLevel : level;
      std::istringstream text(ReadWhole(kSource / file));
      std::string line;
      for (int number = 1; std::getline(text, line); ++number) {
        std::smatch match;
        if (!std::regex_search(line, match, include)) continue;
        const std::string target = match[1];
        const auto found = levels.find(target);
        if (found == levels.end()) continue;  // not one of our folders ("gtest/...")
        const bool allowed =
            target == folder || found->second < level || (IsTest(file) && found->second <= highest);
        EXPECT_TRUE(allowed) << file.string() << ":" << number << " includes " << target
                             << "/, which is not below " << folder << "/ in ARCHITECTURE.md";
      }
    }
  }
}

TEST(LayeringTest, TheMapNamesEveryFolderOfCode) {
  const std::map<std::string, int> levels = Levels();
  for (const auto& entry : fs::directory_iterator(kSource)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_directory() || name.starts_with(".") || name == "build") continue;
    bool holdsCode = false;
    for (const auto& file : fs::recursive_directory_iterator(entry.path())) {
      holdsCode = holdsCode || file.path().extension() == ".cpp";
    }
    if (holdsCode) {
      EXPECT_TRUE(levels.count(name)) << name << "/ is not in ARCHITECTURE.md";
    }
  }
}

}  // namespace
}  // namespace vx
