// The known name that a mistyped one most likely meant, for "did you mean" hints.
#pragma once

#include <optional>
#include <span>

#include "core/text.h"

namespace vx {

// The name of `known` that `given` most likely meant: the only one that `given` begins (a
// shortened name, "per" for "per-line"), else the nearest by edits (a character added, left
// out, changed, or two neighbours swapped) when it needs at most a third of its length in edits
// (at least one). Nothing when no name is that near, when two are equally near, or when `given`
// is itself one of them.
std::optional<Text> NearestName(TextView given, std::span<const TextView> known);

}  // namespace vx
