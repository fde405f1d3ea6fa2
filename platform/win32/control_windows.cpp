/*
 * Turns rows of the control table into Win32 child windows. FormOf picks the class and styles, and
 * CreateControlWindow creates the window, sets its font and, for a drop-down list, corrects the
 * closed height. InitCommonControlClasses has to run before windows of the classes it registers
 * are created.
 */
#include "platform/win32/control_windows.h"

#include <commctrl.h>
#include <shlwapi.h>
#include <uxtheme.h>

#include "platform/win32/win32_text.h"

namespace vx {
namespace {

constexpr DWORD kEveryControl = WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP;

// The ES_ bits have this meaning only for edit controls; other window classes read the same low
// bits differently, so only the text field takes them.
DWORD KindSpecificBits(uint32_t style) {
  DWORD bits = 0;
  if (style & kStyleDigitsOnly) bits |= ES_NUMBER;
  if (style & kStyleCentered) bits |= ES_CENTER;
  if (style & kStyleRightAligned) bits |= ES_RIGHT;
  if (style & kStyleMultiLine) bits |= ES_MULTILINE;
  if (style & kStyleAutoVScroll) bits |= ES_AUTOVSCROLL;
  if (style & kStyleVScroll) bits |= WS_VSCROLL;
  if (style & kStyleHScroll) bits |= WS_HSCROLL;
  return bits;
}

// The closed height of a drop-down list: the selection field first set to this many pixels
// shows the border height that the control adds around it.
constexpr int kProbeItemHeight = 15;

void FixClosedHeight(HWND list, int height) {
  SendMessageW(list, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), kProbeItemHeight);
  RECT rect;
  GetWindowRect(list, &rect);
  // If the window measures 21 pixels with a field of 15, the border is 6; a wanted height of 23
  // then sets the field to 17. Index -1 means the selection field, not the list's items.
  const int border = (rect.bottom - rect.top) - kProbeItemHeight;
  SendMessageW(list, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), height - border);
}

}  // namespace

ControlWindowForm FormOf(const ControlRow& row) {
  switch (row.kind) {
    case ControlKind::DropDownList:
      return {WC_COMBOBOXW, CBS_DROPDOWNLIST | WS_BORDER | WS_VSCROLL | kEveryControl, 0};
    case ControlKind::TextField:
      return {WC_EDITW, KindSpecificBits(row.style) | ES_AUTOHSCROLL | kEveryControl,
              WS_EX_CLIENTEDGE};
    case ControlKind::CheckBox:
      return {WC_BUTTONW, BS_AUTOCHECKBOX | kEveryControl, 0};
  }
  // Kinds not named above become static text.
  return {WC_STATICW, kEveryControl, 0};
}

bool VisualStylesInEffect() {
  // This only looks the library up and neither loads it nor adds a reference, so there is no
  // handle to free.
  HMODULE comctl = GetModuleHandleW(L"comctl32.dll");
  if (comctl == nullptr) return false;
  auto getVersion = reinterpret_cast<DLLGETVERSIONPROC>(
      reinterpret_cast<void*>(GetProcAddress(comctl, "DllGetVersion")));
  if (getVersion == nullptr) return false;
  DLLVERSIONINFO version{};
  // DllGetVersion reads the size to know which structure it was given, so it must be set before
  // the call.
  version.cbSize = sizeof(version);
  if (FAILED(getVersion(&version)) || version.dwMajorVersion < 6) return false;
  return IsAppThemed() != FALSE;
}

int DropDownCreationHeight(int height, bool visualStyles) {
  // A drop-down list's window height at creation includes the opened list: a closed height of 23
  // gives 53 with visual styles and 350 without.
  return visualStyles ? height + 30 : 350;
}

HWND CreateControlWindow(HWND parent, HINSTANCE instance, HFONT font, const ControlRow& row,
                         bool visualStyles) {
  const ControlWindowForm form = FormOf(row);
  const int height = row.kind == ControlKind::DropDownList
                         ? DropDownCreationHeight(row.height, visualStyles)
                         : row.height;
  const Text text = row.initialText == nullptr ? Text() : Text(row.initialText);
  // For a child window the menu argument carries the control's identifier.
  HWND control = CreateWindowExW(
      form.extendedStyle, form.windowClass, WideOf(text), form.style, row.x, row.y, row.width,
      height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(row.number)), instance, nullptr);
  if (control == nullptr) return nullptr;
  // A new font can change the height of the selection field, so the height is fixed only
  // afterwards. The control keeps using the caller's font handle, which must outlive it.
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  if (row.kind == ControlKind::DropDownList) FixClosedHeight(control, row.height);
  return control;
}

void InitCommonControlClasses() {
  INITCOMMONCONTROLSEX classes{};
  classes.dwSize = sizeof(classes);
  classes.dwICC = ICC_TAB_CLASSES | ICC_HOTKEY_CLASS | ICC_DATE_CLASSES | ICC_USEREX_CLASSES |
                  ICC_INTERNET_CLASSES;
  InitCommonControlsEx(&classes);
}

}  // namespace vx
