/*
 * Checks path patterns on their own, then the collecting of a bundle's files against a file system
 * held in memory. The collecting tests share a fixture that fills a small tree before each test
 * and calls CollectBundle with a fixed prefix and one reserved name, so expected paths, names and
 * errors follow from the inputs and arguments alone.
 */
#include "cli/vxt_bundle.h"

#include <gtest/gtest.h>

#include "test_support/memory_file_system.h"

namespace vx {
namespace {

TEST(MatchesPathPatternTest, StarsStayWithinAFolderUnlessDoubled) {
  struct Case {
    TextView pattern;
    TextView path;
    bool matches;
  };
  const Case cases[] = {
      {u"*.png", u"logo.png", true},      {u"*.png", u"img/logo.png", false},
      {u"**.png", u"img/logo.png", true}, {u"img/*", u"img/a/b", false},
      {u"img/**", u"img/a/b", true},      {u"?.bin", u"a.bin", true},
      {u"?.bin", u"ab.bin", false},       {u"a?b", u"a/b", false},
      {u"sub dir/*", u"sub dir/x", true}, {u"", u"", true},
  };
  // The streamed strings narrow each UTF-16 unit to a char, which keeps these ASCII patterns
  // readable in a failure.
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesPathPattern(c.pattern, c.path), c.matches)
        << std::string(c.pattern.begin(), c.pattern.end()) << " "
        << std::string(c.path.begin(), c.path.end());
  }
}

class CollectBundleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const Text name : {u"assets/b.bin", u"assets/a-b.txt", u"assets/a_b.txt",
                            u"assets/deep/x.png", u"assets/skip.tmp", u"other.bin"}) {
      files_.SetFile(name, "x");
    }
  }
  Result<BundleContent> Collect(std::vector<Text> inputs, BundleArguments arguments) {
    // With the prefix "res", a file whose relative path is "entries" would get this very name.
    const Text reserved[] = {u"res_entries"};
    return CollectBundle(files_, inputs, arguments, u"res", reserved);
  }
  MemoryFileSystem files_;
};

TEST_F(CollectBundleTest, WalksFoldersSortsByPathAndTellsCollidingNamesApart) {
  // b.bin is given twice, through its folder and by itself, yet must appear once. Patterns see
  // paths relative to the root, so "*.tmp" matches "skip.tmp".
  const Result<BundleContent> bundle =
      Collect({u"assets", u"assets/b.bin"}, {.root = u"assets", .excludes = {u"*.tmp"}});
  ASSERT_TRUE(bundle) << std::string(bundle.error().begin(), bundle.error().end());
  std::vector<std::string> paths;
  std::vector<Text> names;
  for (const BundledFile& file : bundle->files) {
    paths.push_back(file.relative);
    names.push_back(file.name);
  }
  EXPECT_EQ(paths, (std::vector<std::string>{"a-b.txt", "a_b.txt", "b.bin", "deep/x.png"}));
  // "-" (0x2D) sorts before "_" (0x5F), so a-b.txt takes the plain name and a_b.txt gets "_2".
  EXPECT_EQ(names,
            (std::vector<Text>{u"res_a_b_txt", u"res_a_b_txt_2", u"res_b_bin", u"res_deep_x_png"}));
  EXPECT_EQ(bundle->folders, (std::vector<Text>{u"assets", u"assets/deep"}));
}

TEST_F(CollectBundleTest, IncludesNamesReservedAndRefusals) {
  const Result<BundleContent> pngs = Collect({u"assets"}, {.includes = {u"**.png"}});
  ASSERT_TRUE(pngs);
  ASSERT_EQ(pngs->files.size(), 1u);
  // Without a root given, the path keeps "assets/", which is why the include needs "**" to cross
  // folders.
  EXPECT_EQ(pngs->files[0].relative, "assets/deep/x.png");
  files_.SetFile(u"entries", "x");
  const Result<BundleContent> reserved = Collect({u"entries"}, {});
  ASSERT_TRUE(reserved);
  EXPECT_EQ(reserved->files[0].name, u"res_entries_2");
  EXPECT_EQ(Collect({u"other.bin"}, {.root = u"assets"}).error(),
            u"other.bin is not inside the root assets (give it with --root)");
  EXPECT_EQ(Collect({u"assets"}, {.includes = {u"*.none"}}).error(), u"no files to bundle");
  EXPECT_FALSE(Collect({u"missing"}, {}));
}

}  // namespace
}  // namespace vx
