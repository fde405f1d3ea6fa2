// The README.txt of the Windows zip against the window it explains.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "core/utf8.h"
#include "test_support/scratch_folder.h"
#include "ui/controls.h"

namespace vx {
namespace {

std::string ZipReadme() { return ReadWhole(VX_ZIP_README); }

// A newcomer finds each control by what the window shows of it: its tooltip, and a check box's
// one-letter label beside its tooltip ("T  Stay on top").
TEST(ZipReadmeTest, ExplainsEveryControlOfTheWindow) {
  const std::string readme = ZipReadme();
  ASSERT_FALSE(readme.empty());
  for (const ControlRow& row : ControlTable()) {
    const std::string toolTip = Utf8FromText(row.toolTip);
    SCOPED_TRACE(Utf8FromText(row.name));
    if (row.kind == ControlKind::CheckBox) {
      const std::string labelled = Utf8FromText(row.initialText) + "  " + toolTip;
      EXPECT_NE(readme.find(labelled), std::string::npos) << "no '" << labelled << "'";
    } else {
      EXPECT_NE(readme.find(toolTip), std::string::npos) << "no '" << toolTip << "'";
    }
  }
}

// The zip is read in Notepad of every Windows version: plain ASCII, short lines.
TEST(ZipReadmeTest, IsPlainAsciiInShortLines) {
  const std::string readme = ZipReadme();
  size_t lineStart = 0;
  for (size_t i = 0; i <= readme.size(); ++i) {
    if (i == readme.size() || readme[i] == '\n') {
      EXPECT_LE(i - lineStart, 80u) << readme.substr(lineStart, i - lineStart);
      lineStart = i + 1;
    } else {
      EXPECT_TRUE(readme[i] >= ' ' && readme[i] <= '~') << "byte " << i;
    }
  }
}

}  // namespace
}  // namespace vx
