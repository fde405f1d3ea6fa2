/*
 * Builds a run's conversion options in two layers. StoredOptions lays out the desktop program's
 * controls in a headless window, fills them from the settings and reads the result back;
 * ApplyOverrides then writes the given flags over it.
 */
#include "cli/vxt_options.h"

#include "cli/read_only_file_system.h"
#include "platform/headless/headless_window.h"
#include "settings/settings_file.h"
#include "ui/controls.h"
#include "ui/read_options.h"
#include "ui/stored_settings.h"

namespace vx {

ConversionOptions StoredOptions(FileSystem& files, const std::optional<Text>& settingsPath) {
  HeadlessWindow window;
  window.Open(kMainWindowFrame);
  for (const ControlRow& row : ControlTable()) window.CreateControl(row);
  StoredSettings stored;
  if (settingsPath) {
    ReadOnlyFileSystem readOnly(files);
    SettingsFile settings(readOnly);
    stored = LoadSettings(settings, window, *settingsPath);
  }
  // Runs without a settings file too, on the defaults of StoredSettings.
  FillLists(window, stored);
  return ReadOptions(window, stored.hexTemplates);
}

void ApplyOverrides(const OptionOverrides& o, ConversionOptions& options) {
  // Presence decides, not the value: an empty prefix or a 0 that was given still replaces the
  // stored one.
  if (o.numberBase) options.numberBase = *o.numberBase;
  if (o.bytesPerLine) options.bytesPerLine = *o.bytesPerLine;
  if (o.dataPrefix) options.dataPrefix = *o.dataPrefix;
  if (o.hexTemplate) {
    options.hexTemplates = *o.hexTemplate;
    // A stored position of 1 would point past the one template left.
    options.hexFormatIndex = 0;
  }
  if (o.binaryPrefix) options.binaryPrefix = *o.binaryPrefix;
  if (o.decimalWidth) options.decimalWidth = *o.decimalWidth;
  if (o.lineNumberMode) options.lineNumberMode = *o.lineNumberMode;
  if (o.lineStart) options.lineStart = *o.lineStart;
  if (o.lineStep) options.lineStep = *o.lineStep;
  if (o.arrayMode) options.arrayMode = *o.arrayMode;
  if (o.lowercaseHex) options.lowercaseHex = *o.lowercaseHex;
  if (o.lineEnd) options.lineEnd = *o.lineEnd;
  if (o.separator) options.separator = *o.separator;
}

}  // namespace vx
