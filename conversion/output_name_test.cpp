#include "conversion/output_name.h"

#include <gtest/gtest.h>

#include "core/utf8.h"
#include "platform/headless/headless_environment.h"

namespace vx {
namespace {

struct PathCase {
  const char16_t* path;
  const char16_t* pathPart;
  const char16_t* baseName;
};

TEST(OutputNameTest, PathPartAndBaseNameOfEveryPathShape) {
  const PathCase cases[] = {
      {u"C:\\data\\image.bin", u"C:\\data\\", u"image"},
      {u"C:\\data\\archive.tar.gz", u"C:\\data\\", u"archive.tar"},
      {u"C:\\my.folder\\noext", u"C:\\my.folder\\", u"noext"},
      {u"C:/data/x.bin", u"C:/data/", u"x"},
      {u"x.bin", u"", u"x"},
      {u"sub\\x.bin", u"sub\\", u"x"},
      {u"D:\\t\\my file.txt", u"D:\\t\\", u"my file"},
      {u"D:\\t\\rev.2 final", u"D:\\t\\", u"rev.2 final"},
      {u"D:\\t\\name.", u"D:\\t\\", u"name."},
      {u".profile", u"", u".profile"},
      {u".profile.bak", u"", u".profile"},
      {u"a.b", u"", u"a"},
      // Mixed separators, POSIX paths, and degenerate paths.
      {u"C:\\a/b\\c.d", u"C:\\a/b\\", u"c"},
      {u"/home/u/data.bin", u"/home/u/", u"data"},
      {u"/home/u/", u"/home/u/", u""},
      {u"", u"", u""},
      {u".", u"", u"."},
      {u"a.", u"", u"a."},
      {u"dir\\.x", u"dir\\", u".x"},
      {u"dir\\x.", u"dir\\", u"x."},
      {u"x. y", u"", u"x. y"},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(Utf8FromText(c.path));
    EXPECT_EQ(PathPart(c.path), c.pathPart);
    EXPECT_EQ(BaseName(c.path), c.baseName);
  }
}

TEST(OutputNameTest, OutputPathUsesTheCurrentFolderOnlyWithoutAFolderPart) {
  HeadlessEnvironment environment(u"/work/");
  EXPECT_EQ(OutputPath(u"x.bin", environment), u"/work/x.inc");
  EXPECT_EQ(OutputPath(u"sub\\x.bin", environment), u"sub\\x.inc");
  EXPECT_EQ(OutputPath(u"C:\\data\\archive.tar.gz", environment), u"C:\\data\\archive.tar.inc");
  EXPECT_EQ(OutputPath(u"C:\\t\\x.inc", environment), u"C:\\t\\x.inc");
  EXPECT_EQ(OutputPath(u"D:\\t\\rev.2 final", environment), u"D:\\t\\rev.2 final.inc");

  environment.SetCurrentFolder(u"C:\\");
  EXPECT_EQ(OutputPath(u".profile", environment), u"C:\\.profile.inc");
  environment.SetCurrentFolder(u"");
  EXPECT_EQ(OutputPath(u"x.bin", environment), u"x.inc");
  EXPECT_EQ(OutputFileName(u"C:\\my.folder\\noext"), u"noext.inc");
}

}  // namespace
}  // namespace vx
