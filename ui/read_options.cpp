/*
 * Gathers the controls' present values into one ConversionOptions, so that a conversion works on a
 * fixed copy.
 */
#include "ui/read_options.h"

#include "ui/controls.h"

namespace vx {
namespace {

int32_t NumberIn(Window& window, int control) { return FieldNumber(window.ControlText(control)); }

}  // namespace

ConversionOptions ReadOptions(Window& window, const Text& hexTemplates) {
  ConversionOptions options;
  options.bytesPerLine = NumberIn(window, BytesPerLineField);
  options.lineStart = NumberIn(window, StartFromField);
  options.lineStep = NumberIn(window, NumberStepField);
  // The cast checks no range, so the -1 of a list without selection passes into the options.
  options.lineNumberMode = static_cast<LineNumberMode>(window.ControlState(LineNumberList));
  options.dataPrefix = window.ControlText(DataPrefixList);
  options.numberBase = static_cast<NumberBase>(window.ControlState(NumberBaseList));
  options.binaryPrefix = window.ControlText(BinaryPrefixField);
  options.decimalWidth = NumberIn(window, DecimalWidthField);
  // HexFormatList shows filled-in examples such as "$BE", so the templates come from the caller;
  // hexFormatIndex counts within them.
  options.hexTemplates = hexTemplates;
  options.hexFormatIndex = window.ControlState(HexFormatList);
  options.arrayMode = window.ControlState(ArrayModeBox) != 0;
  options.autosave = window.ControlState(AutosaveBox) != 0;
  return options;
}

}  // namespace vx
