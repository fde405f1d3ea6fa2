// The options kept in "vxt.ini": loaded into the controls at start-up, the two hand-written
// lists filled in, and the control values written back at the end of an interactive run.
#pragma once

#include <cstdint>

#include "core/text.h"
#include "platform/window.h"
#include "settings/settings_file.h"

namespace vx {

inline constexpr char16_t kSettingsFileName[] = u"vxt.ini";

// What LoadSettings keeps besides the control values: the hand-written lists and the four
// stored list positions (all empty or 0 when the file could not be opened).
struct StoredSettings {
  Text dataPrefixes;  // "dbstyle": the items of DataPrefixList
  Text hexTemplates;  // "hext": the templates of HexFormatList, for every run
  int32_t lineNumberPosition = 0;
  int32_t numberBasePosition = 0;
  int32_t dataPrefixPosition = 0;
  int32_t hexFormatPosition = 0;
};

// Opens path and puts the stored texts and check states into the controls; returns the lists and
// positions. A file that cannot be opened leaves the controls as they are. Never writes the file.
StoredSettings LoadSettings(SettingsFile& settings, Window& window,
                            const Text& path = kSettingsFileName);

// Fills the four lists in order (line numbers, bases, data prefixes, hex formats) and sets their
// stored selections.
void FillLists(Window& window, const StoredSettings& stored);

// Writes the control values into path when it can be opened; never creates it.
void SaveSettings(SettingsFile& settings, Window& window, const Text& path = kSettingsFileName);

}  // namespace vx
