/*
 * Tests SameContent on files in memory, first with plain contents and then with opens, sizes and
 * reads made to fail. Wherever a file cannot be read whole, the answer has to be false even though
 * the stored bytes are equal.
 */
#include "platform/same_content.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support/memory_file_system.h"

namespace vx {
namespace {

// Longer than one comparison block, so that a difference can lie in a later one.
std::string Big(char last) {
  // With blocks of 262144 bytes, 700000 bytes fill two and leave 175712, so the last byte lies in
  // the third.
  std::string bytes(700000, 'x');
  bytes.back() = last;
  return bytes;
}

TEST(SameContentTest, OnlyExactlyEqualBytesCount) {
  struct Case {
    const char* name;
    std::string a, b;
    bool same;
  } const cases[] = {
      {"both empty", "", "", true},
      {"equal", "db 1,2\r\n", "db 1,2\r\n", true},
      {"equal beyond a block", Big('z'), Big('z'), true},
      {"one byte differs", "db 1,2", "db 1,3", false},
      {"differs in a later block", Big('y'), Big('z'), false},
      {"a prefix", "db 1", "db 1,2", false},
      {"empty against text", "", "x", false},
  };
  for (const Case& c : cases) {
    MemoryFileSystem files;
    files.SetFile(u"a", c.a);
    files.SetFile(u"b", c.b);
    EXPECT_EQ(SameContent(files, u"a", u"b"), c.same) << c.name;
    EXPECT_EQ(SameContent(files, u"b", u"a"), c.same) << c.name;
    // Handles must be released on the early false returns too.
    EXPECT_EQ(files.OpenHandleCount(), 0u);
  }
}

TEST(SameContentTest, WhatCannotBeReadWholeIsNeverTheSame) {
  MemoryFileSystem files;
  files.SetFile(u"a", Big('z'));
  files.SetFile(u"b", Big('z'));
  EXPECT_FALSE(SameContent(files, u"a", u"missing"));
  files.FailNextOpen(u"b");
  EXPECT_FALSE(SameContent(files, u"a", u"b"));
  // Short reads are no difference; a failed read or one that ends early is.
  files.LimitReadSize(u"b", 1000);
  files.FailSize(u"b");
  EXPECT_TRUE(SameContent(files, u"a", u"b"));
  // The failure at 400000 falls in the second block, after the first has compared equal.
  files.FailReadsAfter(u"b", 400000);
  EXPECT_FALSE(SameContent(files, u"a", u"b"));
  files.ClearFailures();
  // The second block of "a" now ends after 400000 - 262144 = 137856 bytes, fewer than "b" gives.
  files.EndReadsAfter(u"a", 400000);
  files.FailSize(u"a");
  EXPECT_FALSE(SameContent(files, u"a", u"b"));
}

}  // namespace
}  // namespace vx
