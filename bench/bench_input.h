// The benchmarks' input: the same random bytes in every run, and a source of them in blocks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <span>
#include <vector>

#include "core/include_text.h"

namespace vx {

// size random bytes (a multiple of 8), the same for the same size.
inline std::vector<uint8_t> RandomInput(size_t size) {
  std::vector<uint8_t> bytes(size);
  std::mt19937_64 random(42);
  for (size_t i = 0; i + 8 <= bytes.size(); i += 8) {
    const uint64_t word = random();
    std::memcpy(bytes.data() + i, &word, 8);
  }
  return bytes;
}

// Hands bytes out in blocks of BlockBytes, as a file is read.
template <size_t BlockBytes>
class BlockInput final : public ByteSource {
 public:
  explicit BlockInput(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  std::span<const uint8_t> NextBlock() override {
    const size_t size = std::min(BlockBytes, bytes_.size() - next_);
    const auto block = bytes_.subspan(next_, size);
    next_ += size;
    return block;
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t next_ = 0;
};

}  // namespace vx
