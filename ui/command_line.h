// The command line cut into the program's name and its arguments.
#pragma once

#include <cstdint>
#include <vector>

#include "core/text.h"
#include "platform/environment.h"

namespace vx {

// Cuts line into tokens: blanks (U+0020 only) separate; a token that starts with a double quote
// runs to the next double quote or to the end of the line, and the closing quote is consumed, so
// "" is an empty token and the next token may follow the closing quote at once. There is no
// escape character, and a quote inside an unquoted token is an ordinary character. The first
// token is the program's name.
std::vector<Text> SplitCommandLine(TextView line);

// The number of tokens after the program's name in the environment's command line (read afresh
// on each call); 0 when there are none.
int32_t ArgumentCount(Environment& environment);

// The argument at index (0: the first token after the program's name), read afresh; the empty
// text when there is no such argument.
Text ArgumentAt(Environment& environment, int32_t index);

}  // namespace vx
