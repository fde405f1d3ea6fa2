// The conversion run and the settings file over real Windows files: sharing, read-only and hidden
// files as the file system itself decides them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/convert_file.h"
#include "core/include_text.h"
#include "platform/win32/win32_environment.h"
#include "platform/win32/win32_file_system.h"
#include "platform/win32/win32_text.h"
#include "settings/settings_file.h"
#include "test_support/recording_view.h"
#include "test_support/win32/test_folder.h"

namespace vx {
namespace {

// The same options feed the conversion and the expected text, so the comparisons do not depend on
// the format they select.
ConversionOptions AutosaveOptions() {
  ConversionOptions options;
  options.numberBase = NumberBase::Hexadecimal;
  options.hexTemplates = u"$%s";
  options.hexFormatIndex = 0;
  options.dataPrefix = u"db ";
  options.autosave = true;
  return options;
}

// Runs BuildIncludeText over the bytes in memory, so the tests check how the file is read and
// written, not whether the text itself is right.
std::string ExpectedFile(const std::string& input, const ConversionOptions& options) {
  const auto* data = reinterpret_cast<const uint8_t*>(input.data());
  std::string utf8;
  // The comma expression drops the result of append and returns true for every chunk.
  Utf8ChunkSink sink([&](std::string_view chunk) { return utf8.append(chunk), true; });
  BufferSource source(std::span<const uint8_t>(data, input.size()));
  BuildIncludeText(source, options, sink);
  sink.Finish();
  return utf8;
}

class Win32ConversionFilesTest : public ::testing::Test {
 protected:
  void Convert(const Text& path) {
    ConvertFile(path, AutosaveOptions(), files_, environment_, view_);
  }

  TestFolder folder_;
  Win32FileSystem files_;
  Win32Environment environment_;
  RecordingView view_;
};

TEST_F(Win32ConversionFilesTest, WritesTheIncludeFileBesideTheInput) {
  // The length is passed because the data starts with a zero byte: built from the bare literal,
  // the string would be empty.
  const Text input = folder_.Write(u"image.bin", std::string("\x00\x01\xFE\xFF", 4));
  Convert(input);
  EXPECT_TRUE(view_.errors.empty());
  ASSERT_EQ(view_.shown.size(), 1u);
  EXPECT_EQ(TestFolder::Read(folder_ / u"image.inc"),
            ExpectedFile(std::string("\x00\x01\xFE\xFF", 4), AutosaveOptions()));
}

TEST_F(Win32ConversionFilesTest, AnInputHeldOpenForWritingCannotBeRead) {
  const Text input = folder_.Write(u"busy.bin", "abc");
  // The writer itself shares reading and writing, so the refusal comes from the other side: an
  // open for reading that does not share writing fails while a write handle exists.
  HANDLE writer = CreateFileW(WideOf(input), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  Convert(input);
  CloseHandle(writer);
  EXPECT_EQ(view_.errors, std::vector<Text>{u"cannot read:\r\n" + input});
  EXPECT_TRUE(view_.shown.empty());
  // A failed read must not leave an empty or partial output behind.
  EXPECT_FALSE(TestFolder::Exists(folder_ / u"busy.inc"));
}

TEST_F(Win32ConversionFilesTest, AReadOnlyIncludeFileCannotBeWrittenButTheTextIsShown) {
  // Where the read-only attribute does not stop a write, the error expected below cannot occur.
  if (!TestFolder::ReadOnlyIsEnforced()) GTEST_SKIP() << "read-only files are writable here";
  const Text input = folder_.Write(u"x.bin", "abc");
  const Text output = folder_.Write(u"x.inc", "old");
  SetFileAttributesW(WideOf(output), FILE_ATTRIBUTE_READONLY);
  Convert(input);
  EXPECT_EQ(view_.shown.size(), 1u);
  // The write error names the file alone, while the read error gives the full path.
  EXPECT_EQ(view_.errors, std::vector<Text>{u"cannot write\r\nx.inc"});
  EXPECT_EQ(TestFolder::Read(output), "old");
}

TEST_F(Win32ConversionFilesTest, AHiddenIncludeFileIsOverwrittenAndStaysHidden) {
  const Text input = folder_.Write(u"x.bin", "abc");
  // The old text is long so that overwriting it without cutting the file would leave a tail, which
  // the comparison would catch. The hidden attribute matters too: CreateFileW with CREATE_ALWAYS
  // refuses a hidden file unless the call passes that attribute as well.
  const Text output = folder_.Write(u"x.inc", "old content, longer than the new one........");
  SetFileAttributesW(WideOf(output), FILE_ATTRIBUTE_HIDDEN);
  Convert(input);
  EXPECT_TRUE(view_.errors.empty());
  EXPECT_EQ(TestFolder::Read(output), ExpectedFile("abc", AutosaveOptions()));
  EXPECT_NE(GetFileAttributesW(WideOf(output)) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

TEST_F(Win32ConversionFilesTest, AnIncludeFileThatIsItsOwnInputIsReadBeforeItIsReplaced) {
  // The input already ends in .inc, so input and output are the same path. Emptying the output
  // before the input is read would lose "abc".
  const Text input = folder_.Write(u"x.inc", "abc");
  Convert(input);
  EXPECT_TRUE(view_.errors.empty());
  EXPECT_EQ(TestFolder::Read(input), ExpectedFile("abc", AutosaveOptions()));
}

class Win32SettingsFileTest : public ::testing::Test {
 protected:
  // Opens path, writes a key and closes: the file is rewritten when it may be.
  void WriteOneKey(const Text& path) {
    SettingsFile settings(files_);
    settings.Open(path);
    settings.SelectGroup(u"user");
    settings.WriteText(u"bpl", u"16");
    settings.Close();
  }

  TestFolder folder_;
  Win32FileSystem files_;
};

// Bare line feeds, no byte order mark and no spaces around the equals sign: a rewrite produces all
// three differently, so comparing with this text reveals any rewrite, even one that kept the value
// 8.
constexpr char kStored[] = "[user]\nbpl=8\n";

TEST_F(Win32SettingsFileTest, AReadOnlyFileIsNeverChanged) {
  if (!TestFolder::ReadOnlyIsEnforced()) GTEST_SKIP() << "read-only files are writable here";
  const Text path = folder_.Write(u"vxt.ini", kStored);
  SetFileAttributesW(WideOf(path), FILE_ATTRIBUTE_READONLY);
  {
    // The inner scope destroys the settings object before the file is compared, so anything its
    // destructor does is covered as well.
    SettingsFile settings(files_);
    ASSERT_TRUE(settings.Open(path));
    ASSERT_TRUE(settings.SelectGroup(u"user"));
    EXPECT_EQ(settings.ReadInteger(u"bpl", 0), 8);
    settings.WriteText(u"bpl", u"16");
    settings.Close();
  }
  EXPECT_EQ(TestFolder::Read(path), kStored);
  // A single name in the listing shows that no temporary file was left beside the settings file.
  EXPECT_EQ(folder_.Listing(), L"vxt.ini;");
}

TEST_F(Win32SettingsFileTest, AFileAnotherProcessWritesIsReadButNotChanged) {
  const Text path = folder_.Write(u"vxt.ini", kStored);
  // The handle shares reading and writing but not deletion: the file can be read by an open that
  // shares writing, yet it cannot be deleted or replaced by a rename until the handle is closed.
  HANDLE writer = CreateFileW(WideOf(path), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  {
    SettingsFile settings(files_);
    ASSERT_TRUE(settings.Open(path));
    settings.SelectGroup(u"user");
    EXPECT_EQ(settings.ReadInteger(u"bpl", 0), 8);
    settings.WriteText(u"bpl", u"16");
    settings.Close();
  }
  CloseHandle(writer);
  EXPECT_EQ(TestFolder::Read(path), kStored);
}

TEST_F(Win32SettingsFileTest, ARewriteReplacesTheWholeFileAndKeepsItHidden) {
  const Text path = folder_.Write(u"vxt.ini", kStored);
  SetFileAttributesW(WideOf(path), FILE_ATTRIBUTE_HIDDEN);
  WriteOneKey(path);
  // The stored text had neither the byte order mark, the empty first line nor the CR LF line ends,
  // so the whole file was written anew, not just the value.
  EXPECT_EQ(TestFolder::Read(path), "\xEF\xBB\xBF\r\n[user]\r\nbpl = 16\r\n");
  EXPECT_NE(GetFileAttributesW(WideOf(path)) & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_EQ(folder_.Listing(), L"vxt.ini;");
}

TEST_F(Win32SettingsFileTest, AFileHeldWithoutSharingIsNeitherReadNorReplaced) {
  const Text path = folder_.Write(u"vxt.ini", kStored);
  // Share mode 0 makes every other open for reading or writing fail until the handle is closed, so
  // here even Open returns false.
  HANDLE holder = CreateFileW(WideOf(path), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  {
    SettingsFile settings(files_);
    EXPECT_FALSE(settings.Open(path));
    // Writing after the failed Open must not create a fresh file over the stored one.
    settings.WriteText(u"bpl", u"16");
    settings.Close();
  }
  // The handle has to go first, or the test could not read the file back either.
  CloseHandle(holder);
  EXPECT_EQ(TestFolder::Read(path), kStored);
  EXPECT_EQ(folder_.Listing(), L"vxt.ini;");
}

}  // namespace
}  // namespace vx
