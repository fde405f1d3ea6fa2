/*
 * Runs slices over a ten-byte source that delivers blocks of three, so that starts and ends fall
 * inside blocks as well as on their edges. The main test goes the whole way from request to bounds
 * to drained bytes, and compares the count handed out and SliceSize with the same expected bytes.
 * The others cover early stopping, an unknown input size and requests that reach outside.
 */
#include "core/slice_source.h"

#include <gtest/gtest.h>

#include <vector>

namespace vx {
namespace {

// Ten bytes 0 to 9 in blocks of three, counting the blocks asked for.
class ThreeByThree final : public ByteSource {
 public:
  std::span<const uint8_t> NextBlock() override {
    ++asked;
    // Once the data is used up count is 0, and the empty block signals the end.
    const size_t count = std::min<size_t>(3, bytes_.size() - at_);
    const std::span<const uint8_t> block(bytes_.data() + at_, count);
    at_ += count;
    return block;
  }
  int asked = 0;

 private:
  std::vector<uint8_t> bytes_{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  size_t at_ = 0;
};

std::vector<uint8_t> Drain(ByteSource& source) {
  std::vector<uint8_t> bytes;
  for (auto block = source.NextBlock(); !block.empty(); block = source.NextBlock()) {
    bytes.insert(bytes.end(), block.begin(), block.end());
  }
  return bytes;
}

TEST(SliceSourceTest, SkipsAndLimitsAcrossBlocks) {
  struct Case {
    int64_t offset;
    std::optional<uint64_t> length;
    std::vector<uint8_t> bytes;
  };
  // Offset -3 starts at byte 7; -11 and INT64_MIN both reach before the start and begin at byte 0.
  const Case cases[] = {
      {0, std::nullopt, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {3, std::nullopt, {3, 4, 5, 6, 7, 8, 9}},
      {4, 2, {4, 5}},
      {2, 5, {2, 3, 4, 5, 6}},
      {0, 0, {}},
      {9, 100, {9}},
      {10, std::nullopt, {}},
      {1000, 5, {}},
      {-3, std::nullopt, {7, 8, 9}},
      {-3, 1, {7}},
      {-10, 2, {0, 1}},
      {-11, 2, {0, 1}},
      {INT64_MIN, 1, {0}},
  };
  for (const Case& c : cases) {
    const std::optional<SliceBounds> bounds = BoundsOf({c.offset, c.length}, 10);
    ASSERT_TRUE(bounds);
    ThreeByThree input;
    SliceSource slice(input, *bounds);
    EXPECT_EQ(Drain(slice), c.bytes) << c.offset;
    EXPECT_EQ(slice.handedOut(), c.bytes.size()) << c.offset;
    EXPECT_EQ(SliceSize(*bounds, 10), c.bytes.size()) << c.offset;
  }
}

TEST(SliceSourceTest, StopsReadingOnceTheSliceIsComplete) {
  ThreeByThree input;
  // Skipping one byte and taking two is met by the first block (0, 1, 2); Drain's second call
  // returns empty without asking the input again.
  SliceSource slice(input, {1, 2});
  EXPECT_EQ(Drain(slice), (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(input.asked, 1);
}

TEST(SliceSourceTest, NegativeOffsetNeedsTheSize) {
  EXPECT_FALSE(BoundsOf({-1, std::nullopt}, std::nullopt));
  const std::optional<SliceBounds> bounds = BoundsOf({5, 2}, std::nullopt);
  ASSERT_TRUE(bounds);
  EXPECT_EQ(bounds->skip, 5u);
  EXPECT_EQ(bounds->take, 2u);
}

// Offset 10 is the end itself and still counts as inside, while 4 with length 7 would need an
// eleventh byte. The UINT64_MAX length would show a sum that wraps.
TEST(SliceSourceTest, ASliceOutsideTheInputIsTold) {
  const struct {
    int64_t offset;
    std::optional<uint64_t> length;
    bool outside;
  } cases[] = {
      {0, std::nullopt, false},
      {10, std::nullopt, false},
      {11, std::nullopt, true},
      {10, 0, false},
      {4, 6, false},
      {4, 7, true},
      {-10, std::nullopt, false},
      {-11, std::nullopt, true},
      {-3, 3, false},
      {-3, 4, true},
      {0, UINT64_MAX, true},
      {INT64_MIN, std::nullopt, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RunsOutside({c.offset, c.length}, 10), c.outside) << c.offset;
  }
}

}  // namespace
}  // namespace vx
