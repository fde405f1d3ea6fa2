// Keyboard focus movement between the controls of the active window, and its focus cues (the
// focus rectangle and the keyboard underlines).
#pragma once

#include <windows.h>

#include <vector>

namespace vx {

enum class FocusDirection { Forward, Backward };

// The child windows (and their descendants) of window in EnumChildWindows order that can take
// the focus by Tab: enabled, visible and carrying WS_TABSTOP.
std::vector<HWND> TabStopsOf(HWND window);

// Moves the focus within the active window of the thread: forward to the tab stop after the
// focused one, backward to the one before it, wrapping around at either end. When the focus is
// not on one of them (or not inside the active window), forward focuses the first tab stop and
// backward the last. Does nothing without an active window or tab stops.
void MoveFocus(FocusDirection direction);

// Shows the focus cues of window, unless they are shown already.
void ShowFocusCues(HWND window);
// Hides the focus cues of window, unless both are hidden already.
void HideFocusCues(HWND window);

}  // namespace vx
