#include "core/reserved_words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string_view>

namespace vx {
namespace {

TEST(ReservedWordsTest, X86HoldsMnemonicsRegistersAndDirectivesOfEveryKindOnceInLowerCase) {
  const auto words = X86ReservedWords();
  EXPECT_TRUE(std::is_sorted(words.begin(), words.end()));
  EXPECT_EQ(std::adjacent_find(words.begin(), words.end()), words.end());
  for (std::u16string_view word : words) {
    EXPECT_FALSE(
        std::any_of(word.begin(), word.end(), [](char16_t c) { return c >= u'A' && c <= u'Z'; }));
  }
  // Plain, string, x87, SSE, AVX-512 and system mnemonics; general, x87, vector, mask and
  // control registers.
  for (std::u16string_view word :
       {u"std", u"cld", u"hlt", u"lodsb", u"int3", u"xchg", u"enter", u"fld", u"paddb", u"vpaddd",
        u"wrmsr", u"st0", u"r15b", u"xmm0", u"zmm31", u"k7", u"cr0", u"dr7",
        // MASM-like directives and operators, and "?".
        u"offset", u"proc", u"sizeof", u"?"}) {
    EXPECT_TRUE(std::binary_search(words.begin(), words.end(), word))
        << std::string(word.begin(), word.end());
  }
  for (std::u16string_view name : {u"data", u"font", u"tbl", u"image"}) {
    EXPECT_FALSE(std::binary_search(words.begin(), words.end(), name));
  }
}

TEST(ReservedWordsTest, EveryTableHoldsEachWordOnce) {
  for (const auto words :
       {CReservedWords(), CppReservedWords(), RustReservedWords(), PascalReservedWords(),
        X86ReservedWords(), Ca65ReservedWords(), Z80ReservedWords()}) {
    EXPECT_FALSE(words.empty());
    EXPECT_EQ(std::set<std::u16string_view>(words.begin(), words.end()).size(), words.size())
        << std::string(words.front().begin(), words.front().end());
  }
}

// The tables are sorted and hold each word once; those of targets that ignore case are in
// lower case, as names are compared with them.
TEST(ReservedWordsTest, TablesAreSortedAndFoldedWhereTheTargetIgnoresCase) {
  const struct {
    std::span<const std::u16string_view> words;
    bool lowerCase;
  } tables[] = {{CLibraryNames(), false},
                {FreePascalModeWords(), true},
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
