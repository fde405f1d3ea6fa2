/*
 * Takes a Result through both of its states, using a function that halves even numbers and fails
 * on odd ones.
 */
#include "core/result.h"

#include <gtest/gtest.h>
namespace vx {
namespace {
Result<int> Half(int n) {
  if (n % 2) return Failure{u"odd"};
  return n / 2;
}
TEST(ResultTest, HoldsTheValueOrTheMessage) {
  auto half = Half(8);
  ASSERT_TRUE(half);
  EXPECT_EQ(*half, 4);
  auto odd = Half(3);
  ASSERT_FALSE(odd);
  EXPECT_EQ(odd.error(), u"odd");
  Status done = Ok();
  EXPECT_TRUE(done.has_value());
}
}  // namespace
}  // namespace vx
