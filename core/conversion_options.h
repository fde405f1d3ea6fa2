// The options of one conversion, taken from the controls when a run starts.
#pragma once

#include <cstdint>

#include "core/text.h"

namespace vx {

// A position in the number-base list. Any other value (-1: no selection) selects no base.
enum class NumberBase : int32_t { Binary = 0, Decimal = 1, Hexadecimal = 2 };

// A position in the line-number list. Any other value (-1: no selection) means no numbering.
enum class LineNumberMode : int32_t { NoLineNumber = 0, NumberFirst = 1, NumberAfter = 2 };

// How lines end. The desktop program always ends them with CR LF.
enum class LineEnd { CrLf, Lf };

// What stands between the values of a line. The desktop program always writes a comma.
enum class ValueSeparator { Comma, None };

// The initial texts of the controls that hold options; the control table creates the controls
// with them, and ConversionOptions' defaults are what reading them gives.
inline constexpr char16_t kInitialBytesPerLine[] = u"10";
inline constexpr char16_t kInitialLineStart[] = u"0";
inline constexpr char16_t kInitialLineStep[] = u"1";
inline constexpr char16_t kInitialBinaryPrefix[] = u"%";
inline constexpr char16_t kInitialDecimalWidth[] = u"0";

// The value a run reads from a number field holding text.
constexpr int32_t FieldNumber(TextView text) { return LowBits32(ParseInteger(text)); }

// Every value one conversion reads. Numeric fields parsed from a text field hold FieldNumber of
// its text. The defaults are the values of freshly created controls with no settings file: the
// initial texts above, the first position of the two fixed lists, and nothing selected in the
// two lists that only a settings file fills.
struct ConversionOptions {
  int32_t bytesPerLine = FieldNumber(kInitialBytesPerLine);  // below 1 behaves as 1
  LineNumberMode lineNumberMode = LineNumberMode::NoLineNumber;
  int32_t lineStart = FieldNumber(kInitialLineStart);  // number of the first line
  int32_t lineStep = FieldNumber(kInitialLineStep);    // added after each line, wrapping in 32 bits
  Text dataPrefix;                                     // written at the start of every line
  NumberBase numberBase = NumberBase::Binary;
  Text binaryPrefix = kInitialBinaryPrefix;  // before the eight binary digits
  // 0: no zero fill; else the exact width of every decimal value
  int32_t decimalWidth = FieldNumber(kInitialDecimalWidth);
  Text hexTemplates;            // "|"-separated templates, "%s" standing for the two digits
  int32_t hexFormatIndex = -1;  // 0-based template position; -1 when nothing is selected
  bool arrayMode = false;       // a comma also after the last value of a line
  bool autosave = false;        // the run writes the ".inc" file
  // vxt's own rules; the desktop program keeps these defaults.
  bool lowercaseHex = false;  // hexadecimal digits in lower case
  LineEnd lineEnd = LineEnd::CrLf;
  // None: the values of a line follow each other directly, and arrayMode adds nothing.
  ValueSeparator separator = ValueSeparator::Comma;

  bool operator==(const ConversionOptions&) const = default;
};

// The rules that read the options, each written once.

// The item that a 0-based position selects in a "|"-separated list, as a list control selects
// it: position i is item i + 1. A negative position, or one past the last item, selects
// nothing (the empty text); the largest position wraps to a negative item, selecting nothing.
inline Text SelectedItem(TextView list, int32_t position) {
  const auto item = static_cast<int32_t>(static_cast<uint32_t>(position) + 1u);
  return FieldOf(list, item, u"|");
}

// The hexadecimal template a run writes its values with; see SelectedItem.
inline Text SelectedHexTemplate(const ConversionOptions& options) {
  return SelectedItem(options.hexTemplates, options.hexFormatIndex);
}

// The values of a full line under a bytesPerLine setting: below 1 counts as 1.
constexpr uint32_t ValuesPerLine(int32_t bytesPerLine) {
  return bytesPerLine < 1 ? 1u : static_cast<uint32_t>(bytesPerLine);
}
constexpr uint32_t ValuesPerLine(const ConversionOptions& options) {
  return ValuesPerLine(options.bytesPerLine);
}

}  // namespace vx
