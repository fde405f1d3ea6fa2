#include "core/line_writer_parts.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace vx::line_writer {
namespace {

std::string Written(uint32_t number) {
  std::array<char, 16> text{};
  return std::string(text.data(), WriteNumber(text.data(), number));
}

// Counted numbers are written as WriteNumber writes them, over every change of their length and
// of their hundreds, up to the largest signed number.
TEST(CountingNumberTest, WritesWhatWriteNumberWrites) {
  struct Case {
    uint32_t first, step;
    size_t count;
  };
  const Case cases[] = {{0, 1, 1200},          {5, 7, 300},          {9990, 3, 20},
                        {99999900, 100, 300},  {999999, 1, 2},       {2147483547u, 1, 101},
                        {2147483547u, 100, 2}, {12345678, 99, 5000}, {1, 100, 10}};
  for (const Case& c : cases) {
    ASSERT_TRUE(CountingNumber::Covers(c.first, c.step, c.count)) << c.first;
    CountingNumber counting(c.first);
    uint32_t number = c.first;
    for (size_t i = 0; i < c.count; ++i) {
      std::array<char, 32> text{};
      const std::string written(text.data(), counting.Write(text.data()));
      ASSERT_EQ(written, Written(number)) << "from " << c.first << " by " << c.step;
      counting.Advance(c.step);
      number += c.step;
    }
  }
}

// The numbers it does not take: negative ones, those that pass the largest signed number, steps
// down or beyond 100.
TEST(CountingNumberTest, LeavesWhatItCannotCountToWriteNumber) {
  EXPECT_FALSE(CountingNumber::Covers(0x80000000u, 1, 1));
  EXPECT_FALSE(CountingNumber::Covers(2147483547u, 1, 102));
  EXPECT_FALSE(CountingNumber::Covers(0, 0, 5));
  EXPECT_FALSE(CountingNumber::Covers(0, 101, 5));
  EXPECT_FALSE(CountingNumber::Covers(10, 0xFFFFFFFFu, 2));
  EXPECT_TRUE(CountingNumber::Covers(2147483647u, 1, 1));
}

}  // namespace
}  // namespace vx::line_writer
