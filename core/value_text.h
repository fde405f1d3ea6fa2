// The text of one byte value under the conversion options, rendered without materialising long
// zero fills, for the include-text engine and FormatValue.
#pragma once

#include <cstdint>

#include "core/conversion_options.h"
#include "core/text.h"

namespace vx {

// A value as written: `fill` zero digits, then `text`. Only a decimal width wider than the
// digits gives a fill; keeping it apart lets a width of two billion cost nothing until written.
struct ValueParts {
  uint64_t fill = 0;
  Text text;
};

// Renders byte values under one set of options; what does not depend on the byte (the base, the
// selected template) is decided once, when it is made.
class ValueRenderer {
 public:
  explicit ValueRenderer(const ConversionOptions& options);

  // The value's parts; never fails. Options that select nothing give an empty text.
  ValueParts Render(uint8_t value) const;

  // The length in code units of the longest value (fill included), without rendering any.
  uint64_t MaxLength() const;

 private:
  ValueParts RenderDecimal(uint8_t value) const;

  NumberBase base_;
  int32_t width_;
  Text head_;  // the binary prefix, or the selected hexadecimal template
  bool plainHex_ = true;
  bool lowercase_ = false;  // hexadecimal digits a to f
};

}  // namespace vx
