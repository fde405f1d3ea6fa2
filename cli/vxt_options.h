// The options of a vxt run: the stored ones, read as the desktop program reads them into its
// controls, with the flags on top.
#pragma once

#include <optional>

#include "cli/vxt_arguments.h"
#include "core/conversion_options.h"
#include "core/text.h"
#include "platform/file_system.h"

namespace vx {

// The options that the desktop program would take from its controls after loading the settings
// file at settingsPath: the same defaults, list positions and quirks, through a headless window.
// No settingsPath, or a file that cannot be opened, gives the controls' initial values. The file
// is only ever opened for reading.
ConversionOptions StoredOptions(FileSystem& files, const std::optional<Text>& settingsPath);

// Puts every flag that was given over the options. A hex template becomes the only template,
// selected; an empty one means plain digits.
void ApplyOverrides(const OptionOverrides& overrides, ConversionOptions& options);

}  // namespace vx
