// The style a vxt run names with --style: a built-in one, or a user's from a group
// "[style NAME]" of the settings file.
#pragma once

#include <optional>

#include "core/result.h"
#include "core/style.h"
#include "core/text.h"
#include "platform/file_system.h"
#include "settings/settings_file.h"

namespace vx {

// The built-in style of that name; otherwise the group "style NAME" of the settings file at
// settingsPath (none: no settings file), which is only read. A Failure with a one-line message
// when the name is neither, or the group's "from" names no built-in style, or its values are
// unusable.
[[nodiscard]] Result<Style> ChooseStyle(FileSystem& files, const std::optional<Text>& settingsPath,
                                        const Text& name);

// The group "style NAME" of an opened settings file as a style, nullopt when the group is
// missing, a Failure (as for ChooseStyle) when it is unusable. Its keys are the desktop program's
// (dbstyle and dprefix, hext and hexf, binprefix, nbase, linenum, bpl, numberstart, numberstep,
// decimalz, array, read as the desktop program reads them), and: from (a built-in style whose
// values the group starts from, else the desktop window's initial values), header and footer
// (templates, "\n" a line end, "\t" a tab, "\\" a backslash), lowercase (non-zero), eol (crlf or
// lf), maxline. A group without "from" is a user's dialect: its options are not checked against any
// target.
[[nodiscard]] Result<std::optional<Style>> ReadUserStyle(SettingsFile& settings, const Text& name);

}  // namespace vx
