/*
 * Splits the command line in one pass, and the two lookups split it again on each call, skipping
 * the program's name.
 */
#include "ui/command_line.h"

namespace vx {

std::vector<Text> SplitCommandLine(TextView line) {
  std::vector<Text> tokens;
  size_t i = 0;
  while (true) {
    while (i < line.size() && line[i] == u' ') ++i;
    if (i == line.size()) break;
    const char16_t end = line[i] == u'"' ? u'"' : u' ';
    if (end == u'"') ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != end) ++i;
    // For a "b c"d the tokens are a, b c and d.
    tokens.emplace_back(line.substr(start, i - start));
    if (i < line.size()) ++i;  // the closing quote or the ending blank
  }
  return tokens;
}

int32_t ArgumentCount(Environment& environment) {
  const size_t tokens = SplitCommandLine(environment.CommandLine()).size();
  // An empty line has no tokens, and subtracting 1 would wrap.
  if (tokens <= 1) return 0;
  const size_t arguments = tokens - 1;
  return arguments > INT32_MAX ? INT32_MAX : static_cast<int32_t>(arguments);
}

Text ArgumentAt(Environment& environment, int32_t index) {
  if (index < 0) return Text();
  std::vector<Text> tokens = SplitCommandLine(environment.CommandLine());
  // Widened before adding, so INT32_MAX cannot overflow.
  const size_t at = static_cast<size_t>(index) + 1;
  return at < tokens.size() ? std::move(tokens[at]) : Text();
}

}  // namespace vx
