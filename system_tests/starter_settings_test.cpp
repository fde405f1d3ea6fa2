// The starter vxt.ini that the packages ship: what the desktop program and vxt make of it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli/vxt_options.h"
#include "core/include_text.h"
#include "core/utf8.h"
#include "platform/headless/headless_environment.h"
#include "platform/headless/headless_window.h"
#include "test_support/memory_file_system.h"
#include "test_support/scratch_folder.h"
#include "ui/controls.h"
#include "ui/program.h"

namespace vx {
namespace {

std::string StarterSettings() { return ReadWhole(VX_STARTER_SETTINGS); }

TEST(StarterSettingsTest, FillsBothListsAndIsSavedByteForByteAsItWas) {
  const std::string starter = StarterSettings();
  ASSERT_FALSE(starter.empty());
  MemoryFileSystem files;
  files.SetFile(u"vxt.ini", starter);
  HeadlessEnvironment environment{u"C:\\work\\", u"voxtrel.exe"};
  HeadlessWindow window;
  window.UserClose();
  EXPECT_EQ(RunProgram(window, files, environment), 0);

  EXPECT_EQ(window.ListItems(DataPrefixList),
            (std::vector<Text>{u"db ", u".byte ", u"DEFB ", u"dc.b ", u"DATA ", u""}));
  EXPECT_EQ(window.ListItems(HexFormatList),
            (std::vector<Text>{u"0BEh", u"0xBE", u"$BE", u"&HBE", u"BE"}));
  EXPECT_EQ(window.ControlState(AutosaveBox), 1);
  // The file is already in the form the program writes: comments, marks and line ends stay.
  EXPECT_EQ(files.Content(u"vxt.ini"), starter);
}

TEST(StarterSettingsTest, VxtReadsItAsTheDesktopProgramDoes) {
  MemoryFileSystem files;
  files.SetFile(u"vxt.ini", StarterSettings());
  const Text path = u"vxt.ini";
  const ConversionOptions options = StoredOptions(files, path);
  const uint8_t bytes[] = {0x00, 0x7F, 0xFF};
  EXPECT_EQ(Utf8FromText(BuildIncludeText(bytes, options)), "db 000h,07Fh,0FFh");
}

}  // namespace
}  // namespace vx
