/*
 * Makes a uniquely named folder on the disk, deletes it on destruction, and reads files back as
 * raw bytes.
 */
#include "test_support/scratch_folder.h"

#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

namespace vx {

ScratchFolder::ScratchFolder(std::string_view prefix) {
  std::random_device random;
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  // A name already taken (by another run) is passed over.
  do {
    path_ = base / (std::string(prefix) + std::to_string(random()));
  } while (!std::filesystem::create_directory(path_));
}

ScratchFolder::~ScratchFolder() {
  // With an error code remove_all reports failures instead of throwing them, and an exception
  // leaving a destructor would end the program.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace vx
