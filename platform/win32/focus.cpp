/*
 * Moves the focus by listing the tab stops afresh on each call, so a control enabled or hidden
 * since the last move counts at once and no state is kept in between. The cue functions first ask
 * the window which cues it hides and send WM_UPDATEUISTATE only when that would change something.
 */
#include "platform/win32/focus.h"

#include <algorithm>

namespace vx {
namespace {

constexpr WORD kBothCues = UISF_HIDEFOCUS | UISF_HIDEACCEL;

BOOL CALLBACK CollectTabStop(HWND window, LPARAM list) {
  if (IsWindowEnabled(window) && IsWindowVisible(window) &&
      (GetWindowLongW(window, GWL_STYLE) & WS_TABSTOP) != 0) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  }
  // TRUE keeps the enumeration going; FALSE would end the list at this window.
  return TRUE;
}

WORD HiddenCues(HWND window) {
  return static_cast<WORD>(SendMessageW(window, WM_QUERYUISTATE, 0, 0) & kBothCues);
}

}  // namespace

std::vector<HWND> TabStopsOf(HWND window) {
  std::vector<HWND> stops;
  EnumChildWindows(window, &CollectTabStop, reinterpret_cast<LPARAM>(&stops));
  return stops;
}

void MoveFocus(FocusDirection direction) {
  HWND active = GetActiveWindow();
  if (active == nullptr) return;
  const std::vector<HWND> stops = TabStopsOf(active);
  if (stops.empty()) return;
  HWND focused = GetFocus();
  const auto current =
      IsChild(active, focused) ? std::find(stops.begin(), stops.end(), focused) : stops.end();
  HWND next;
  if (direction == FocusDirection::Forward) {
    // With stops A, B and C, forward from C or from no stop gives A.
    next = (current == stops.end() || current + 1 == stops.end()) ? stops.front() : *(current + 1);
  } else {
    next = (current == stops.end() || current == stops.begin()) ? stops.back() : *(current - 1);
  }
  SetFocus(next);
}

void ShowFocusCues(HWND window) {
  if (HiddenCues(window) != 0) {
    SendMessageW(window, WM_UPDATEUISTATE, MAKEWPARAM(UIS_CLEAR, kBothCues), 0);
  }
}

void HideFocusCues(HWND window) {
  if (HiddenCues(window) != kBothCues) {
    SendMessageW(window, WM_UPDATEUISTATE, MAKEWPARAM(UIS_SET, kBothCues), 0);
  }
}

}  // namespace vx
