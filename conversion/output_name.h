// Where a conversion's ".inc" file goes: the input's folder (or the current folder), the input's
// base name and ".inc" (the parts of a path are core/path_names.h's).
#pragma once

#include "core/path_names.h"
#include "core/text.h"
#include "platform/environment.h"

namespace vx {

// The output file's path: PathPart of path, or the environment's current folder when path has no
// folder part (asked only then), then OutputFileName. A current folder that cannot be had gives
// the bare file name, relative to the current directory.
Text OutputPath(TextView path, Environment& environment);

}  // namespace vx
