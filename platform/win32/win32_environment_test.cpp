/*
 * Checks the environment against the real process: its current directory, which the tests change
 * and then restore, and its command line. The directory belongs to the whole process, so
 * CurrentDirectory saves it on construction and sets it back on destruction, even when an
 * assertion ends the test early.
 */
#include "platform/win32/win32_environment.h"

#include <gtest/gtest.h>

#include "platform/win32/win32_text.h"
#include "test_support/win32/test_folder.h"

namespace vx {
namespace {

// Changes the current directory while it lives.
class CurrentDirectory {
 public:
  CurrentDirectory() {
    wchar_t buffer[MAX_PATH];
    previous_ = TextOfWide(buffer, GetCurrentDirectoryW(MAX_PATH, buffer));
  }
  ~CurrentDirectory() { SetCurrentDirectoryW(WideOf(previous_)); }
  CurrentDirectory(const CurrentDirectory&) = delete;
  CurrentDirectory& operator=(const CurrentDirectory&) = delete;

  bool ChangeTo(const Text& folder) { return SetCurrentDirectoryW(WideOf(folder)) != 0; }

 private:
  Text previous_;
};

TEST(Win32EnvironmentTest, TheCurrentFolderEndsInABackslash) {
  TestFolder folder;
  // Declared after folder and so destroyed before it: the process has left the directory by the
  // time folder goes.
  CurrentDirectory current;
  Win32Environment environment;
  ASSERT_TRUE(current.ChangeTo(folder.path()));
  EXPECT_EQ(environment.CurrentFolder(), folder.path() + u"\\");
  // A root already ends in one.
  ASSERT_TRUE(current.ChangeTo(u"C:\\"));
  EXPECT_EQ(environment.CurrentFolder(), u"C:\\");
}

TEST(Win32EnvironmentTest, ACurrentFolderLongerThanMaxPathGivesTheEmptyText) {
  TestFolder folder;
  Text deep = folder.path();
  while (deep.size() < MAX_PATH + 20) {
    // Each pass adds 41 units until the path has at least 280; CreateDirectoryW makes only the
    // last level, hence one call per pass.
    deep += u"\\" + Text(40, u'd');
    ASSERT_TRUE(CreateDirectoryW(WideOf(deep), nullptr));
  }
  CurrentDirectory current;
  if (!current.ChangeTo(deep)) GTEST_SKIP() << "the system refuses so long a current directory";
  EXPECT_EQ(Win32Environment().CurrentFolder(), u"");
}

TEST(Win32EnvironmentTest, TheCommandLineIsTheProcesssOwn) {
  EXPECT_EQ(Win32Environment().CommandLine(), TextOfWide(GetCommandLineW()));
  // Rules out that both sides above were equal only because both were empty.
  EXPECT_NE(Win32Environment().CommandLine(), u"");
}

}  // namespace
}  // namespace vx
