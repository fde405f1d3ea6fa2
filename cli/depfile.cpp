#include "cli/depfile.h"

#include "core/char_classes.h"
#include "core/utf8.h"

namespace vx {
namespace {

// GNU Make ends a rule's prerequisites at ";" and reads a line holding "=" as a variable for the
// target, "*" and "?" as patterns, "%" in a target as a pattern rule; Ninja ends a name at any of
// them.
constexpr std::u16string_view kRefused = u";*?|\"<>^`%=";

// Make reads "lib(member)" as a member of the archive lib.
bool IsArchiveMember(TextView path) {
  return path.back() == u')' && path.find(u'(') != TextView::npos;
}

bool IsDriveColon(TextView path, size_t at) {
  const bool letter = at == 1 && IsAsciiLetter(path[0]);
  return letter && path.size() > 2 && (path[2] == u'/' || path[2] == u'\\');
}

// The backslashes that come right before position at.
size_t BackslashesBefore(TextView path, size_t at) {
  size_t count = 0;
  while (count < at && path[at - 1 - count] == u'\\') ++count;
  return count;
}

// Whether Make would read c as part of a pattern ("[1]" matches "1"): written after a "\".
bool IsPatternBracket(char16_t c) { return c == u'[' || c == u']'; }

// The path as written in the file. Make reads 2N+1 backslashes before a blank as N backslashes
// and a blank, so the backslashes before a blank are doubled; Ninja reads it the same way.
std::string Escaped(TextView path, CarriedBytes carried) {
  Text out;
  for (size_t i = 0; i < path.size(); ++i) {
    const char16_t c = path[i];
    if (c == u' ') {
      out.append(BackslashesBefore(path, i), u'\\');
      out += u"\\ ";
    } else if (c == u'#') {
      out += u"\\#";
    } else if (c == u'$') {
      out += u"$$";
    } else if (IsPatternBracket(c)) {
      out.push_back(u'\\');
      out.push_back(c);
    } else {
      out.push_back(c);
    }
  }
  return Utf8Of(out, carried);
}

}  // namespace

bool CanNameInDepfile(TextView path) {
  // Make expands a leading "~" to a home folder, whatever comes before it ("./~" too).
  if (path.empty() || path.front() == u'~' || path.back() == u'\\' || IsArchiveMember(path)) {
    return false;
  }
  for (size_t i = 0; i < path.size(); ++i) {
    const char16_t c = path[i];
    if (c < 0x20 || c == 0x7F || kRefused.find(c) != TextView::npos) return false;
    if (c == u':' && !IsDriveColon(path, i)) return false;
    if ((c == u'#' || IsPatternBracket(c)) && BackslashesBefore(path, i) > 0) return false;
  }
  return true;
}

Result<std::string> DepfileText(std::span<const DependencyRule> rules,
                                std::span<const Text> extraFiles, CarriedBytes carried) {
  std::string text;
  std::optional<Text> unnamable;
  auto name = [&](const Text& path) {
    if (!CanNameInDepfile(path)) {
      unnamable = path;
      return false;
    }
    text += Escaped(path, carried);
    return true;
  };
  auto refusal = [&] {
    return Failure{u"cannot name '" + *unnamable +
                   u"' in a dependency file: Make or Ninja would misread it"};
  };
  for (const DependencyRule& rule : rules) {
    if (!name(rule.target)) return refusal();
    text += ':';
    for (const Text& prerequisite : rule.prerequisites) {
      text += ' ';
      if (!name(prerequisite)) return refusal();
    }
    text += '\n';
  }
  for (const Text& file : extraFiles) {
    if (!name(file)) return refusal();
    text += ":\n";
  }
  return text;
}

}  // namespace vx
