#include "core/value_text.h"

namespace vx {

ValueRenderer::ValueRenderer(const ConversionOptions& options)
    : base_(options.numberBase), width_(options.decimalWidth), lowercase_(options.lowercaseHex) {
  if (base_ == NumberBase::Binary) {
    head_ = options.binaryPrefix;
  } else if (base_ == NumberBase::Hexadecimal) {
    plainHex_ = options.hexTemplates.empty();
    if (!plainHex_) head_ = SelectedHexTemplate(options);
  }
}

ValueParts ValueRenderer::Render(uint8_t value) const {
  switch (base_) {
    case NumberBase::Binary:
      return {0, head_ + FillLeftOrCut(BinaryText(value), 8, u"0")};
    case NumberBase::Decimal:
      return RenderDecimal(value);
    case NumberBase::Hexadecimal: {
      Text digits = FillLeftOrCut(HexText(value), 2, u"0");
      if (lowercase_) {
        for (char16_t& digit : digits) {
          if (digit >= u'A' && digit <= u'F') digit += u'a' - u'A';
        }
      }
      return {0, plainHex_ ? digits : ReplaceAll(head_, u"%s", digits)};
    }
  }
  return {};
}

// Every "%s" of a template becomes two digits, so all of a template's values are as long as the
// template itself.
uint64_t ValueRenderer::MaxLength() const {
  switch (base_) {
    case NumberBase::Binary:
      return head_.size() + 8;
    case NumberBase::Decimal:
      return width_ == 0 ? 3 : width_ < 0 ? 0 : static_cast<uint64_t>(width_);
    case NumberBase::Hexadecimal:
      return plainHex_ ? 2 : head_.size();
  }
  return 0;
}

ValueParts ValueRenderer::RenderDecimal(uint8_t value) const {
  Text digits = DecimalText(value);
  if (width_ == 0) return {0, digits};
  // A width up to the digits' length cuts them on the right; a wider one fills on the left.
  if (width_ <= static_cast<int32_t>(digits.size()))
    return {0, FillLeftOrCut(digits, width_, u"0")};
  return {static_cast<uint64_t>(width_) - digits.size(), digits};
}

}  // namespace vx
