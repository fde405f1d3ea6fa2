// The manual page, the options reference and the bash completion against the flag table: each
// names every flag of vxt and no other, the completion offers the words of a flag that takes one of
// its words, and it completes nothing after a flag that takes a free value.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/vxt_arguments.h"
#include "core/style.h"
#include "core/utf8.h"
#include "test_support/scratch_folder.h"

namespace vx {
namespace {

std::string ReadText(const char* path) {
  std::string text = ReadWhole(path);
  EXPECT_FALSE(text.empty()) << path;
  return text;
}

std::string LongName(const VxtFlag& flag) { return "--" + Utf8FromText(Text(flag.longName)); }
std::string ShortName(const VxtFlag& flag) {
  if (flag.shortName == 0) return {};
  return std::string(1, '-').append(Utf8FromText(Text(1, flag.shortName)));
}

// Every name of every flag of the table.
std::set<std::string> TableNames() {
  std::set<std::string> names;
  for (const VxtFlag& flag : VxtFlags()) {
    names.insert(LongName(flag));
    if (flag.shortName != 0) names.insert(ShortName(flag));
  }
  return names;
}

// The flag names in a text: "-b", "--base", each after a blank, a quote, a bar or the start.
std::set<std::string> NamesIn(const std::string& text) {
  static const std::regex name(R"((?:^|[\s"'|(])(--?[A-Za-z][A-Za-z-]*))");
  std::set<std::string> names;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), name); it != std::sregex_iterator();
       ++it) {
    names.insert((*it)[1]);
  }
  return names;
}

// The lines of the manual page that name a flag: the line after each ".TP", with the dashes
// unescaped.
std::vector<std::string> ManualTags() {
  std::istringstream manual(ReadText(VX_MANUAL_PAGE));
  std::vector<std::string> tags;
  std::string line;
  bool tagNext = false;
  while (std::getline(manual, line)) {
    if (tagNext) tags.push_back(std::regex_replace(line, std::regex(R"(\\-)"), "-"));
    tagNext = line == ".TP";
  }
  return tags;
}

TEST(FlagDocsTest, TheManualPageDescribesEveryFlagWithBothItsNames) {
  const std::vector<std::string> tags = ManualTags();
  std::set<std::string> described;
  for (const std::string& tag : tags) described.merge(NamesIn(tag));
  EXPECT_EQ(described, TableNames());
  for (const VxtFlag& flag : VxtFlags()) {
    if (flag.shortName == 0) continue;
    bool together = false;
    for (const std::string& tag : tags) {
      const std::set<std::string> names = NamesIn(tag);
      together = together || (names.count(LongName(flag)) && names.count(ShortName(flag)));
    }
    EXPECT_TRUE(together) << LongName(flag) << " is not described with " << ShortName(flag);
  }
}

// The rows of the options reference's table: the lines that start with "| `-", flag column only.
std::vector<std::string> ReferenceRows() {
  std::istringstream reference(ReadText(VX_OPTIONS_REFERENCE));
  std::vector<std::string> rows;
  std::string line;
  while (std::getline(reference, line)) {
    if (line.rfind("| `-", 0) == 0) rows.push_back(line.substr(0, line.find(" | ", 1)));
  }
  return rows;
}

TEST(FlagDocsTest, TheOptionsReferenceListsEveryFlagWithBothItsNames) {
  const std::vector<std::string> rows = ReferenceRows();
  std::set<std::string> listed;
  for (const std::string& row : rows) {
    // The names are quoted as code there: "`-b`, `--base bin|dec|hex`".
    listed.merge(NamesIn(std::regex_replace(row, std::regex("`"), " ")));
  }
  EXPECT_EQ(listed, TableNames());
  for (const VxtFlag& flag : VxtFlags()) {
    if (flag.shortName == 0) continue;
    bool together = false;
    for (const std::string& row : rows) {
      const std::set<std::string> names = NamesIn(std::regex_replace(row, std::regex("`"), " "));
      together = together || (names.count(LongName(flag)) && names.count(ShortName(flag)));
    }
    EXPECT_TRUE(together) << LongName(flag) << " is not listed with " << ShortName(flag);
  }
}

// The branches of the completion's "case $prev": the names of each pattern and its commands.
std::map<std::string, std::string> CompletionBranches(const std::string& completion) {
  const size_t begin = completion.find("case $prev in");
  const size_t end = completion.find("esac", begin);
  EXPECT_NE(begin, std::string::npos);
  const std::string cases = completion.substr(begin, end - begin);
  // A pattern: names separated by bars, possibly over continued lines, closed by ")".
  static const std::regex branch(R"(\n\s*(-[-A-Za-z |\\\n\s]*)\)([\s\S]*?);;)");
  std::map<std::string, std::string> commands;
  for (auto it = std::sregex_iterator(cases.begin(), cases.end(), branch);
       it != std::sregex_iterator(); ++it) {
    for (const std::string& name : NamesIn((*it)[1])) commands[name] = (*it)[2];
  }
  return commands;
}

TEST(FlagDocsTest, TheBashCompletionOffersEveryFlagAndKnowsWhichTakeAValue) {
  const std::string completion = ReadText(VX_BASH_COMPLETION);
  const size_t begin = completion.find("local options='");
  ASSERT_NE(begin, std::string::npos);
  const size_t valuesAt = begin + std::string("local options='").size();
  const std::string offered =
      completion.substr(valuesAt, completion.find('\'', valuesAt) - valuesAt);
  EXPECT_EQ(NamesIn(offered), TableNames());

  const std::map<std::string, std::string> branches = CompletionBranches(completion);
  for (const VxtFlag& flag : VxtFlags()) {
    std::vector<std::string> names{LongName(flag)};
    if (flag.shortName != 0) names.push_back(ShortName(flag));
    std::string words;
    for (const std::u16string_view word : flag.words) {
      words.append(words.empty() ? "" : " ").append(Utf8FromText(Text(word)));
    }
    for (const std::string& name : names) {
      const auto found = branches.find(name);
      // After a flag without a value the next word is completed afresh.
      EXPECT_EQ(found != branches.end(), flag.takesValue()) << name;
      if (found != branches.end() && !words.empty()) {
        EXPECT_NE(found->second.find("'" + words + "'"), std::string::npos)
            << name << " does not offer " << words;
      }
    }
  }
}

TEST(FlagDocsTest, TheBashCompletionOffersEveryBuiltInStyle) {
  const std::map<std::string, std::string> branches =
      CompletionBranches(ReadText(VX_BASH_COMPLETION));
  const auto style = branches.find("--style");
  ASSERT_NE(style, branches.end());
  std::string names;
  for (const Style& builtIn : BuiltInStyles()) {
    names.append(names.empty() ? "" : " ").append(Utf8FromText(builtIn.name));
  }
  EXPECT_NE(style->second.find("'" + names + "'"), std::string::npos)
      << "--style does not offer '" << names << "'";
}

}  // namespace
}  // namespace vx
