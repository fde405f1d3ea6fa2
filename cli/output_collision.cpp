#include "cli/output_collision.h"

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "cli/vxt_arguments.h"
#include "cli/vxt_messages.h"

namespace vx {
namespace {

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

// The path with runs of separators as one "/" and without "." folders ("./a//b" gives "a/b").
Text Normal(TextView path) {
  Text normal;
  size_t at = 0;
  if (!path.empty() && IsSeparator(path[0])) normal.push_back(u'/');
  while (at < path.size()) {
    size_t end = at;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    const TextView part = path.substr(at, end - at);
    if (!part.empty() && part != u".") {
      if (!normal.empty() && normal.back() != u'/') normal.push_back(u'/');
      normal.append(part);
    }
    at = end + 1;
  }
  return normal;
}

using IdentityKey = std::pair<uint64_t, uint64_t>;

// Where writing to path writes: the resolved folder and name (which the file need not have
// yet), else the name as given.
Text PlaceKey(FileSystem& files, const Text& path) {
  const std::optional<FilePlace> place = files.PlaceOf(path);
  // Appended piece by piece: "literal" + Text trips a false -Wrestrict warning of GCC 12.
  Text key(place ? u"@" : u"=");
  key += place ? place->place : Normal(path);
  return key;
}

// Where each output is written, by its place and by the identity of an existing file.
class OutputIndex {
 public:
  // The input whose output name is already taken by output, or nullopt; then records it for i.
  std::optional<size_t> Add(FileSystem& files, const Text& output, size_t i) {
    std::optional<size_t> taken = Find(files, output);
    if (!taken) {
      places_.emplace(PlaceKey(files, output), i);
      if (const auto identity = files.IdentityOf(output)) {
        identities_.emplace(IdentityKey{identity->volume, identity->file}, i);
      }
    }
    return taken;
  }

  // The input whose output path names, or nullopt.
  std::optional<size_t> Find(FileSystem& files, const Text& path) const {
    const auto byPlace = places_.find(PlaceKey(files, path));
    if (byPlace != places_.end()) return byPlace->second;
    if (const auto identity = files.IdentityOf(path)) {
      const auto byIdentity = identities_.find(IdentityKey{identity->volume, identity->file});
      if (byIdentity != identities_.end()) return byIdentity->second;
    }
    return std::nullopt;
  }

 private:
  std::map<Text, size_t> places_;
  std::map<IdentityKey, size_t> identities_;
};

// Whether output reaches its own input through a symbolic link: written through the link, the
// text would replace the input it is made from, which no one asked for. An input named as its
// own output (the same name, or "./a.bin" for "a.bin") is replaced on purpose.
bool LinksToItsInput(FileSystem& files, const Text& input, const Text& output) {
  if (Normal(input) == Normal(output)) return false;
  const std::optional<FilePlace> place = files.PlaceOf(output);
  return place && place->throughLink && NameOneFile(files, input, output);
}

}  // namespace

bool NameOneFile(FileSystem& files, const Text& a, const Text& b) {
  if (Normal(a) == Normal(b) || PlaceKey(files, a) == PlaceKey(files, b)) return true;
  const std::optional<FileIdentity> identity = files.IdentityOf(a);
  return identity && identity == files.IdentityOf(b);
}

namespace {

// The dependency file must be a file of its own: written last, it would destroy what it names.
Text DepfileCollision(FileSystem& files, const OutputIndex& index, std::span<const Text> inputs,
                      const Text& depfile, const std::optional<Text>& settings) {
  const Text shown = u"the dependency file " + ShownName(depfile);
  if (const auto writer = index.Find(files, depfile)) {
    return shown + u" is also the output of " + ShownName(inputs[*writer]);
  }
  for (const Text& input : inputs) {
    if (input != kStandardStream && NameOneFile(files, depfile, input)) {
      return shown + u" is also an input";
    }
  }
  if (settings && NameOneFile(files, depfile, *settings)) return shown + u" is the settings file";
  return {};
}

// The message of the first collision, or the empty text.
Text FirstCollision(FileSystem& files, std::span<const Text> inputs, std::span<const Text> outputs,
                    const std::optional<Text>& depfile, const std::optional<Text>& settings) {
  OutputIndex index;
  for (size_t i = 0; i < inputs.size(); ++i) {
    if (outputs[i] == kStandardStream) continue;
    if (const auto first = index.Add(files, outputs[i], i)) {
      return ShownName(inputs[*first]) + u" and " + ShownName(inputs[i]) + u" would both write " +
             ShownName(outputs[*first]);
    }
  }
  for (size_t j = 0; j < inputs.size(); ++j) {
    if (inputs[j] == kStandardStream) continue;
    const std::optional<size_t> writer = index.Find(files, inputs[j]);
    if (writer && (*writer != j || LinksToItsInput(files, inputs[j], outputs[j]))) {
      return ShownName(inputs[*writer]) + u" would write " + ShownName(outputs[*writer]) +
             (*writer != j ? u", which is also an input" : u", a link to the input itself");
    }
  }
  if (settings) {
    if (const auto writer = index.Find(files, *settings)) {
      return ShownName(inputs[*writer]) + u" would write " + ShownName(outputs[*writer]) +
             u", which is the settings file";
    }
  }
  if (depfile) return DepfileCollision(files, index, inputs, *depfile, settings);
  return {};
}

}  // namespace

Status OutputCollision(FileSystem& files, std::span<const Text> inputs,
                       std::span<const Text> outputs, const std::optional<Text>& depfile,
                       const std::optional<Text>& settings) {
  Text collision = FirstCollision(files, inputs, outputs, depfile, settings);
  if (!collision.empty()) return Failure{std::move(collision)};
  return Ok();
}

}  // namespace vx
