// Files on the disk for tests: a fresh folder that is removed with its content, and a whole
// file read into memory.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vx {

// A new, empty folder under the system's temporary folder, named prefix and a random number;
// removed with everything in it when the ScratchFolder goes (what cannot be removed is left).
class ScratchFolder {
 public:
  explicit ScratchFolder(std::string_view prefix = "vx-test-");
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path of name inside the folder.
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// The bytes of the file at path; empty when it cannot be read.
std::string ReadWhole(const std::filesystem::path& path);

}  // namespace vx
