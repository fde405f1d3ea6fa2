/*
 * Looks for a hint in stages, from the surest to the loosest. A name that is already known ends
 * the search, and a unique completion wins without any distance being measured. Otherwise
 * NearestName runs EditDistance against each known name and keeps the smallest result, provided no
 * other name shares it.
 */
#include "cli/nearest_name.h"

#include <algorithm>
#include <vector>

namespace vx {
namespace {

// The edits that turn a into b: insertions, deletions, substitutions and swaps of neighbours
// (optimal string alignment).
size_t EditDistance(TextView a, TextView b) {
  // d[i][j] is the distance between the first i characters of a and the first j of b.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // A swap counts as one edit: "bsae" to "base" costs 1, not two substitutions.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// The only known name that begins with given, if exactly one does.
std::optional<Text> OnlyExtension(TextView given, std::span<const TextView> known) {
  std::optional<Text> found;
  for (TextView name : known) {
    if (name.size() > given.size() && name.substr(0, given.size()) == given) {
      if (found) return std::nullopt;
      found = Text(name);
    }
  }
  return found;
}

}  // namespace

std::optional<Text> NearestName(TextView given, std::span<const TextView> known) {
  if (given.empty()) return std::nullopt;
  if (std::find(known.begin(), known.end(), given) != known.end()) return std::nullopt;
  if (std::optional<Text> extension = OnlyExtension(given, known)) return extension;
  // Integer division: up to 5 characters allow one edit, 6 to 8 allow two.
  const size_t allowed = std::max<size_t>(1, given.size() / 3);
  std::optional<Text> best;
  // Starts one past the limit, so a name beyond it can never become best.
  size_t bestDistance = allowed + 1;
  bool tied = false;
  for (TextView name : known) {
    const size_t distance = EditDistance(given, name);
    if (distance < bestDistance) {
      best = Text(name);
      bestDistance = distance;
      tied = false;
    } else if (distance == bestDistance) {
      tied = true;
    }
  }
  if (!best || tied) return std::nullopt;
  return best;
}

}  // namespace vx
