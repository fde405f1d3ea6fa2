/*
 * Checks how a path splits into folder part, file part and base name, and how the include file's
 * name follows from the base name. One table drives the first test: a row gives a path with its
 * expected folder part and base name, while the file part is checked by joining it to the folder
 * part and comparing with the whole path.
 */
#include "core/path_names.h"

#include <gtest/gtest.h>

#include "core/utf8.h"

namespace vx {
namespace {

struct PathCase {
  const char16_t* path;
  const char16_t* pathPart;
  const char16_t* baseName;
};

TEST(PathNamesTest, PathPartFilePartAndBaseNameOfEveryPathShape) {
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
    // The file part is the rest.
    EXPECT_EQ(Text(c.pathPart) + Text(FilePart(c.path)), c.path);
    EXPECT_EQ(BaseName(c.path), c.baseName);
  }
}

TEST(PathNamesTest, TheIncludeFileIsNamedAfterTheBaseName) {
  // The dot in "my.folder" lies before the last separator, so "noext" has no extension to lose.
  EXPECT_EQ(OutputFileName(u"C:\\my.folder\\noext"), u"noext.inc");
  // Just the last extension goes: ".gz" is dropped and ".inc" follows "archive.tar".
  EXPECT_EQ(OutputFileName(u"/home/u/archive.tar.gz"), u"archive.tar.inc");
}

}  // namespace
}  // namespace vx
