// Header and footer templates: the text around a declaration's values, with placeholders for
// its name and size. One reading of a template's grammar, used both to write a template out
// (ExpandTemplate) and to match a text against one (the decoder).
#pragma once

#include <cstdint>
#include <vector>

#include "core/conversion_options.h"
#include "core/text.h"

namespace vx {

// One piece of a template. "${name}", "${size}" and "${last}" are placeholders, "$$" is the
// literal "$", a line end (LF or CR LF) stands for the run's line end, and any other text (a
// "$" that starts none of these included) is literal.
struct TemplateToken {
  enum class Kind { Literal, LineEnd, Name, Size, Last };
  Kind kind;
  TextView literal;  // with Literal: the text it stands for (a view into the template, or "$")
};

// The pieces of a template, left to right; literal text may come in several pieces in a row.
std::vector<TemplateToken> TemplateTokens(TextView text);

// The values a template's placeholders stand for.
struct TemplateValues {
  Text name;
  uint64_t size = 0;  // bytes in the converted slice, written in full whatever its size
};

// The template with "${name}", "${size}" and "${last}" (size - 1, "-1" for an empty slice)
// replaced, "$$" written as "$", and every line end (LF or CR LF) written as lineEnd. Any other
// text is literal. Never fails.
Text ExpandTemplate(TextView text, const TemplateValues& values, LineEnd lineEnd);

// True when the template uses "${size}" or "${last}": the slice's size must be known before the
// text it is in is written.
bool UsesSize(TextView text);

}  // namespace vx
