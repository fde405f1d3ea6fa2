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

// Every value one conversion reads. Numeric fields parsed from a text field hold LowBits32 of
// ParseInteger. The defaults are the values of freshly created controls with no settings file.
struct ConversionOptions {
  int32_t bytesPerLine = 10;  // values per line; below 1 behaves as 1
  LineNumberMode lineNumberMode = LineNumberMode::NoLineNumber;
  int32_t lineStart = 0;  // number of the first line
  int32_t lineStep = 1;   // added after each completed line, wrapping in 32 bits
  Text dataPrefix;        // written at the start of every line
  NumberBase numberBase = NumberBase::Binary;
  Text binaryPrefix = u"%";     // before the eight binary digits
  int32_t decimalWidth = 0;     // 0: no zero fill; else the exact width of every decimal value
  Text hexTemplates;            // "|"-separated templates, "%s" standing for the two digits
  int32_t hexFormatIndex = -1;  // 0-based template position; -1 when nothing is selected
  bool arrayMode = false;       // a comma also after the last value of a line
  bool autosave = false;        // the run writes the ".inc" file
  // vxt's own rules; the desktop program keeps these defaults.
  bool lowercaseHex = false;  // hexadecimal digits in lower case
  LineEnd lineEnd = LineEnd::CrLf;
};

}  // namespace vx
