// Where a conversion's ".inc" file goes: the input's folder (or the current folder), the input's
// base name and ".inc".
#pragma once

#include "core/text.h"
#include "platform/environment.h"

namespace vx {

inline constexpr char16_t kOutputExtension[] = u".inc";

// The path up to and including its last "\" or "/"; the empty text when it holds neither.
Text PathPart(TextView path);

// The file part (after the last "\" or "/") without its extension. The extension starts at the
// last "." of the file part unless a blank comes after that dot, the dot is the file part's last
// character, or it is the file part's first character ("a.b" gives "a", "name." and ".profile"
// stay as they are, "my file.txt" gives "my file", "rev.2 final" stays).
Text BaseName(TextView path);

// The output file's name without folder: BaseName and ".inc".
Text OutputFileName(TextView path);

// The output file's path: PathPart of path, or the environment's current folder when path has no
// folder part (asked only then), then OutputFileName. A current folder that cannot be had gives
// the bare file name, relative to the current directory.
Text OutputPath(TextView path, Environment& environment);

}  // namespace vx
