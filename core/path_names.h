// The parts of a file's path as every front end reads them ("\" and "/" both separate folders),
// and the name of the include file made from it.
#pragma once

#include "core/text.h"

namespace vx {

// The ending of an include file's name.
inline constexpr TextView kIncludeExtension = u".inc";

// True for "\" and "/".
constexpr bool IsPathSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// The path up to and including its last "\" or "/"; the empty text when it holds neither.
Text PathPart(TextView path);

// The path after its last "\" or "/" (all of it when it holds neither).
TextView FilePart(TextView path);

// The file part without its extension. The extension starts at the last "." of the file part
// unless a blank comes after that dot, the dot is the file part's last character, or it is the
// file part's first character ("a.b" gives "a", "name." and ".profile" stay as they are,
// "my file.txt" gives "my file", "rev.2 final" stays).
Text BaseName(TextView path);

// The include file's name without folder: BaseName and ".inc".
Text OutputFileName(TextView path);

}  // namespace vx
