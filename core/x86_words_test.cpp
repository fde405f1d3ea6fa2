/*
 * Checks the reserved word list by its shape (ascending, without duplicates or capitals) and by
 * samples: words it must hold and ordinary names it must leave free for labels.
 */
#include "core/x86_words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

namespace vx {
namespace {

TEST(X86WordsTest, HoldsMnemonicsAndRegistersOfEveryKindOnceInLowerCase) {
  const auto words = X86ReservedWords();
  // Order is checked first: adjacent_find sees equal words only when they are neighbours, and the
  // binary searches below need a sorted range.
  EXPECT_TRUE(std::is_sorted(words.begin(), words.end()));
  EXPECT_EQ(std::adjacent_find(words.begin(), words.end()), words.end());
  for (std::u16string_view word : words) {
    EXPECT_FALSE(std::any_of(word.begin(), word.end(),
                             [](char16_t c) { return c >= u'A' && c <= u'Z'; }));
  }
  // Plain, string, x87, SSE, AVX-512 and system mnemonics; general, x87, vector, mask and
  // control registers.
  for (std::u16string_view word : {u"std", u"cld", u"hlt", u"lodsb", u"int3", u"xchg", u"enter",
                                   u"fld", u"paddb", u"vpaddd", u"wrmsr", u"st0", u"r15b",
                                   u"xmm0", u"zmm31", u"k7", u"cr0", u"dr7"}) {
    EXPECT_TRUE(std::binary_search(words.begin(), words.end(), word))
        << std::string(word.begin(), word.end());
  }
  for (std::u16string_view name : {u"data", u"font", u"tbl", u"image"}) {
    EXPECT_FALSE(std::binary_search(words.begin(), words.end(), name));
  }
}

}  // namespace
}  // namespace vx
