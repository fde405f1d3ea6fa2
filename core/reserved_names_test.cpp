#include "core/reserved_names.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vx {
namespace {

// The tables are sorted and hold each word once; those of targets that ignore case are in
// lower case, as names are compared with them.
TEST(ReservedNamesTest, TablesAreSortedAndFoldedWhereTheTargetIgnoresCase) {
  const struct {
    std::span<const std::u16string_view> words;
    bool lowerCase;
  } tables[] = {{CLibraryNames(), false},
                {FreePascalWords(), true},
                {Ca65CpuWords(), true},
                {Z80AssemblerWords(), true}};
  for (const auto& table : tables) {
    EXPECT_GT(table.words.size(), 50u);
    EXPECT_TRUE(std::is_sorted(table.words.begin(), table.words.end()));
    EXPECT_EQ(std::adjacent_find(table.words.begin(), table.words.end()), table.words.end());
    if (!table.lowerCase) continue;
    for (std::u16string_view word : table.words) {
      EXPECT_TRUE(std::none_of(word.begin(), word.end(),
                               [](char16_t c) { return c >= u'A' && c <= u'Z'; }));
    }
  }
}

}  // namespace
}  // namespace vx
