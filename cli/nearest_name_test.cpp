#include "cli/nearest_name.h"

#include <gtest/gtest.h>

#include <array>

namespace vx {
namespace {

constexpr std::array<TextView, 9> kNames{u"base",    u"per-line",    u"prefix",
                                         u"step",    u"start",       u"style",
                                         u"depfile", u"no-settings", u"settings"};

TEST(NearestNameTest, SuggestsTheNameMeant) {
  struct Case {
    TextView given;
    std::optional<Text> expected;
  };
  const Case cases[] = {
      {u"per-lin", u"per-line"},  // a character left out
      {u"perline", u"per-line"},  // the hyphen left out
      {u"bsae", u"base"},         // neighbours swapped
      {u"depfiles", u"depfile"},  // one added
      {u"no-setings", u"no-settings"},
      {u"pre", u"prefix"},  // the only name it begins: "per-line" does not begin so
      {u"no", u"no-settings"},
      {u"st", std::nullopt},  // begins step, start and style alike
      {u"stlye", u"style"},
      {u"xyzzy", std::nullopt},  // near nothing
      {u"colour", std::nullopt},
      {u"base", std::nullopt},  // already a name
      {u"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NearestName(c.given, kNames), c.expected)
        << std::string(c.given.begin(), c.given.end());
  }
}

TEST(NearestNameTest, TwoNamesEquallyNearGiveNoSuggestion) {
  // "stap" is one changed character from each; "st" begins both.
  constexpr std::array<TextView, 2> names{u"step", u"stop"};
  EXPECT_EQ(NearestName(u"stap", names), std::nullopt);
  EXPECT_EQ(NearestName(u"st", names), std::nullopt);
}

}  // namespace
}  // namespace vx
