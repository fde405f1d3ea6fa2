// MainWindow: its frame, its thirteen controls, their numbers and the table they are created
// from.
#pragma once

#include <span>

#include "core/conversion_options.h"
#include "platform/window.h"
#include "ui/version.h"

namespace vx {

// Control numbers, which are also the controls' identifiers.
enum Control : int {
  DataPrefixList = 0,
  NumberBaseList = 1,
  HexFormatList = 2,
  BinaryPrefixField = 3,
  BytesPerLineField = 4,
  LineNumberList = 5,
  StartFromField = 6,
  NumberStepField = 7,
  OutputField = 8,
  StayOnTopBox = 9,
  DecimalWidthField = 10,
  AutosaveBox = 11,
  ArrayModeBox = 12,
};

inline constexpr int kControlCount = 13;

// MainWindow's title: the program's name and version.
inline constexpr char16_t kWindowTitle[] = u"Voxtrel " VX_VERSION_TEXT;
inline constexpr WindowFrame kMainWindowFrame{kWindowTitle, 600, 400};

// The fixed items of LineNumberList and NumberBaseList; their positions are the values of
// LineNumberMode and NumberBase.
inline constexpr const char16_t* kLineNumberItems[] = {u"No line number", u"Number first",
                                                       u"Number after ;"};
inline constexpr const char16_t* kNumberBaseItems[] = {u"Bin", u"Dec", u"Hex"};

// The controls in creation order, which is also the keyboard focus order.
std::span<const ControlRow> ControlTable();

// The row of a control number, or nullptr for a number that is not in the table.
const ControlRow* FindControl(int number);

}  // namespace vx
