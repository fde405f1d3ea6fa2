/*
 * Compares two files block by block, after a look at their sizes that can only give an early
 * "different". ReadFull evens out short reads, so both blocks cover the same stretch of their
 * files.
 */
#include "platform/same_content.h"

#include <cstring>
#include <optional>
#include <vector>

namespace vx {
namespace {

constexpr size_t kCompareBlock = size_t{1} << 18;

// Fills buffer unless the file ends first: the count read, or nullopt when a read failed.
std::optional<size_t> ReadFull(File& file, std::span<uint8_t> buffer) {
  size_t got = 0;
  while (got < buffer.size()) {
    const std::optional<size_t> count = file.Read(buffer.subspan(got));
    if (!count) return std::nullopt;
    if (*count == 0) break;
    got += *count;
  }
  return got;
}

}  // namespace

bool SameContent(FileSystem& files, const Text& a, const Text& b) {
  const FileHandle first = files.Open(a, kReadShared);
  const FileHandle second = files.Open(b, kReadShared);
  if (!first || !second) return false;
  const std::optional<uint64_t> firstSize = first->Size();
  const std::optional<uint64_t> secondSize = second->Size();
  // A file without a known size, such as a pipe, is still compared by reading.
  if (firstSize && secondSize && *firstSize != *secondSize) return false;
  std::vector<uint8_t> firstBlock(kCompareBlock);
  std::vector<uint8_t> secondBlock(kCompareBlock);
  for (;;) {
    const std::optional<size_t> firstCount = ReadFull(*first, firstBlock);
    const std::optional<size_t> secondCount = ReadFull(*second, secondBlock);
    // ReadFull stops short only at the end of a file, so unequal counts mean unequal lengths.
    if (!firstCount || !secondCount || *firstCount != *secondCount) return false;
    // Both files ended together. A file of exactly 262144 bytes gets here in the second round.
    if (*firstCount == 0) return true;
    if (std::memcmp(firstBlock.data(), secondBlock.data(), *firstCount) != 0) return false;
  }
}

}  // namespace vx
