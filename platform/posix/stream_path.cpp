/*
 * Decides whether a path leads to an open descriptor by following its symbolic links by hand. At
 * each hop only the folder part is resolved, then checked for being a process's fd folder, and the
 * last name is read as the descriptor number. Resolving the whole path at once would run through
 * the entry to the file behind it and lose the number.
 */
#include "platform/posix/stream_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace vx {
namespace {

constexpr int kMostLinks = 40;  // as the kernel's limit for one lookup

std::string RealFolder(const std::string& path) {
  const size_t slash = path.rfind('/');
  // The slash stays in the folder, so "/x" gives "/" and not an empty path. An empty result from
  // this function means that the folder cannot be resolved.
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  char* resolved = realpath(folder.c_str(), nullptr);
  if (resolved == nullptr) return {};
  std::string real = resolved;
  free(resolved);
  return real;
}

std::string FileName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::optional<int> Number(std::string_view digits) {
  int value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The whole text must be one number that fits an int: empty text, "1x" and an overflowing value
  // all give nullopt.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  return value;
}

// The process id of a folder "/proc/PID/fd" or "/proc/PID/task/TID/fd"; nullopt for any other.
std::optional<int> ProcessOfDescriptorFolder(std::string_view folder) {
  constexpr std::string_view kProc = "/proc/";
  if (folder.substr(0, kProc.size()) != kProc) return std::nullopt;
  folder.remove_prefix(kProc.size());
  const size_t slash = folder.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::optional<int> process = Number(folder.substr(0, slash));
  const std::string_view rest = folder.substr(slash);
  if (!process) return std::nullopt;
  if (rest == "/fd") return process;
  constexpr std::string_view kTask = "/task/";
  if (rest.substr(0, kTask.size()) != kTask || rest.size() < 3 ||
      rest.substr(rest.size() - 3) != "/fd") {
    return std::nullopt;
  }
  // For "/task/12/fd" this takes 11 - 3 - 6 = 2 characters, "12". For "/task/fd" the length wraps
  // around, substr gives "fd", and Number turns it down.
  if (!Number(rest.substr(kTask.size(), rest.size() - 3 - kTask.size()))) return std::nullopt;
  return process;
}

}  // namespace

std::optional<StreamName> StreamNameOf(const std::string& path) {
  std::string current = path;
  // The bound also ends a circle of links, which then counts as no stream.
  for (int hop = 0; hop <= kMostLinks; ++hop) {
    const std::string folder = RealFolder(current);
    if (folder.empty()) return std::nullopt;
    // This comes before the link test because an entry of an fd folder is itself a link, which
    // would otherwise be followed to the file. /proc/self is already resolved to the process id
    // here.
    if (const std::optional<int> process = ProcessOfDescriptorFolder(folder)) {
      const std::optional<int> descriptor = Number(FileName(current));
      if (!descriptor) return std::nullopt;
      return StreamName{*process == getpid(), *descriptor};
    }
    struct stat status {};
    if (lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return std::nullopt;
    // Links under /proc may report a size of 0, hence the extra room. A completely filled buffer
    // may hold a cut-off target and is turned down below.
    std::string target(static_cast<size_t>(status.st_size) + 256, '\0');
    const ssize_t length = readlink(current.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<size_t>(length) >= target.size()) return std::nullopt;
    target.resize(static_cast<size_t>(length));
    // A relative target counts from the folder that holds the link.
    current = target[0] == '/' ? target : folder + "/" + target;
  }
  return std::nullopt;
}

}  // namespace vx
