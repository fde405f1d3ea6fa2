/*
 * Checks how a list position picks a template, directly and through the options, and how a line's
 * value count is kept at 1 or more.
 */
#include "core/conversion_options.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "core/utf8.h"

namespace vx {
namespace {

TEST(ConversionOptionsTest, APositionSelectsItsItemAndNothingOutsideTheList) {
  // INT32_MAX - 1 is the largest position that does not wrap: it asks for item INT32_MAX, far past
  // the three here.
  const struct {
    int32_t position;
    const char16_t* item;
  } cases[] = {{0, u"$%s"},         {1, u"0x%s"},     {2, u"%sh"}, {3, u""},
               {-1, u""},           {INT32_MIN, u""},  // nothing selected
               {INT32_MAX, u""},  // wraps to a negative item, never past the end of int32_t
               {INT32_MAX - 1, u""}};
  for (const auto& c : cases) {
    EXPECT_EQ(SelectedItem(u"$%s|0x%s|%sh", c.position), c.item) << c.position;
    ConversionOptions options;
    options.hexTemplates = u"$%s|0x%s|%sh";
    options.hexFormatIndex = c.position;
    EXPECT_EQ(SelectedHexTemplate(options), c.item) << c.position;
  }
  EXPECT_EQ(SelectedItem(u"", 0), u"");
}

TEST(ConversionOptionsTest, ALineHoldsAtLeastOneValue) {
  const struct {
    int32_t bytesPerLine;
    uint32_t values;
  } cases[] = {{16, 16}, {1, 1}, {0, 1}, {-5, 1}, {INT32_MIN, 1}, {INT32_MAX, INT32_MAX}};
  // -5 gives 1 and not 4294967291 because the comparison with 1 comes before the cast to unsigned.
  for (const auto& c : cases) EXPECT_EQ(ValuesPerLine(c.bytesPerLine), c.values) << c.bytesPerLine;
}

}  // namespace
}  // namespace vx
