// The Make-style dependency file of a vxt run: each output with the files it was made from, in
// the form that both GNU Make and Ninja read back.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/text.h"
#include "core/utf8.h"

namespace vx {

// One output and the files that it was made from.
struct DependencyRule {
  Text target;
  std::vector<Text> prerequisites;
};

// Whether GNU Make reads path back exactly from a dependency file, and Ninja too unless path
// holds "'", "&", "[" or "]" (Ninja 1.11 ends a name at "'" and "&", and keeps the "\" that
// Make needs before a bracket; a build that reads the file then takes such names for missing
// files and runs again each time). Blanks, "#", "$", "[" and "]" are escaped; what no escape
// helps with is refused: control characters, ; * ? | " < > ^ ` % =, a leading "~" (Make's home
// folder), a name ending in ")" that holds "(" (Make's archive member), a ":" other than a drive
// letter's, a "\" at the end or before "#", "[" or "]".
bool CanNameInDepfile(TextView path);

// The text of the dependency file in UTF-8: "target: prerequisite ..." for each rule, then an
// empty rule for each of extraFiles (as "gcc -MP" writes them) so that Make does not stop when
// such a file is removed later. Lines end in LF. A Failure when a path cannot be named (see
// CanNameInDepfile): "cannot name 'PATH' in a dependency file: Make or Ninja would misread it".
// With carried Restored, a byte that a path
// carries (see TextFromUtf8Escaped) is written as that byte, so that a name that is not UTF-8
// names the same file.
[[nodiscard]] Result<std::string> DepfileText(std::span<const DependencyRule> rules,
                                              std::span<const Text> extraFiles,
                                              CarriedBytes carried = CarriedBytes::Replaced);

}  // namespace vx
