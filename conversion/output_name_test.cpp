/*
 * Checks OutputPath with and without a folder part in the input, changing the environment's
 * current folder on the way.
 */
#include "conversion/output_name.h"

#include <gtest/gtest.h>

#include "platform/headless/headless_environment.h"

namespace vx {
namespace {

TEST(OutputNameTest, OutputPathUsesTheCurrentFolderOnlyWithoutAFolderPart) {
  HeadlessEnvironment environment(u"/work/");
  EXPECT_EQ(OutputPath(u"x.bin", environment), u"/work/x.inc");
  EXPECT_EQ(OutputPath(u"sub\\x.bin", environment), u"sub\\x.inc");
  EXPECT_EQ(OutputPath(u"C:\\data\\archive.tar.gz", environment), u"C:\\data\\archive.tar.inc");
  // An input already named ".inc" is its own output.
  EXPECT_EQ(OutputPath(u"C:\\t\\x.inc", environment), u"C:\\t\\x.inc");
  EXPECT_EQ(OutputPath(u"D:\\t\\rev.2 final", environment), u"D:\\t\\rev.2 final.inc");

  environment.SetCurrentFolder(u"C:\\");
  EXPECT_EQ(OutputPath(u".profile", environment), u"C:\\.profile.inc");
  // With an empty current folder only the bare file name is left.
  environment.SetCurrentFolder(u"");
  EXPECT_EQ(OutputPath(u"x.bin", environment), u"x.inc");
  EXPECT_EQ(OutputFileName(u"C:\\my.folder\\noext"), u"noext.inc");
}

}  // namespace
}  // namespace vx
