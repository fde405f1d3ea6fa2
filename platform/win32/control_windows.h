// The Win32 form of MainWindow's controls: window class, style bits and size of each kind.
#pragma once

#include <windows.h>

#include "platform/window.h"

namespace vx {

// The window class and styles a control of the table is created with.
struct ControlWindowForm {
  const wchar_t* windowClass;
  DWORD style;
  DWORD extendedStyle;
};

// The form of row's kind, with row's style bits for a text field; every control is a visible
// child that starts a group and is a tab stop.
ControlWindowForm FormOf(const ControlRow& row);

// True when COMCTL32 reports version 6 or later through DllGetVersion and IsAppThemed is true.
bool VisualStylesInEffect();

// The height a drop-down list's window is created with for a closed height of height pixels; it
// decides how tall the dropped-down list is, which differs with visual styles.
int DropDownCreationHeight(int height, bool visualStyles);

// Creates the control of row as a child of parent with the control's number as its identifier,
// gives it font (redrawing), and for a drop-down list (created with DropDownCreationHeight)
// fixes the selection field so that the closed control is exactly row.height tall. Null when
// the window cannot be created.
HWND CreateControlWindow(HWND parent, HINSTANCE instance, HFONT font, const ControlRow& row,
                         bool visualStyles);

// Registers the common-control classes the program uses (InitCommonControlsEx).
void InitCommonControlClasses();

}  // namespace vx
