/*
 * Runs one table of texts through ParseByteCount and compares each result with the value or
 * nullopt beside it, covering prefixes, units, signs and both ends of the signed 64-bit range.
 */
#include "cli/byte_count.h"

#include <gtest/gtest.h>

#include "core/utf8.h"

namespace vx {
namespace {

// A prefix and a unit can stand together: "0x10K" loses its "K" first, then "0x" selects base 16,
// so the value is 16 * 1024.
TEST(ByteCountTest, ReadsEveryNotationWithItsUnit) {
  const struct {
    const char16_t* text;
    std::optional<int64_t> value;
  } cases[] = {
      {u"0", 0},
      {u"4096", 4096},
      {u"0x8010", 0x8010},
      {u"0XfF", 255},
      {u"$8010", 0x8010},
      {u"0b1010", 10},
      {u"%101", 5},
      {u"64K", 65536},
      {u"2m", 2 << 20},
      {u"0x10K", 16 << 10},
      {u"-512", -512},
      {u"-1K", -1024},
      {u"+7", 7},
      {u"9223372036854775807", INT64_MAX},
      {u"-9223372036854775808", INT64_MIN},
      {u"8796093022207M", INT64_C(8796093022207) << 20},
      {u"8796093022208M", std::nullopt},  // 2^63: one past the largest
      {u"9223372036854775808", std::nullopt},
      {u"", std::nullopt},
      {u"-", std::nullopt},
      {u"0x", std::nullopt},
      {u"K", std::nullopt},
      {u"12KB", std::nullopt},
      {u"0b102", std::nullopt},
      {u"1.5M", std::nullopt},
      {u" 1", std::nullopt},
      {u"0o17", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseByteCount(c.text), c.value) << Utf8Of(c.text, CarriedBytes::Replaced);
  }
}

}  // namespace
}  // namespace vx
