#include "platform/win32/tool_tip.h"

#include <commctrl.h>

#include "platform/win32/win32_text.h"

namespace vx {
namespace {

// The window property that keeps the tooltip window's own procedure.
constexpr wchar_t kPreviousProcedure[] = L"VoxtrelToolTipProcedure";

// Keeps the tip above every other window, topmost ones included, each time it paints.
LRESULT CALLBACK RaisingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto previous = reinterpret_cast<WNDPROC>(GetPropW(window, kPreviousProcedure));
  if (message == WM_PAINT) {
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
  }
  if (message == WM_NCDESTROY) RemovePropW(window, kPreviousProcedure);
  if (previous == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  return CallWindowProcW(previous, window, message, wParam, lParam);
}

}  // namespace

bool ToolTips::Create() {
  window_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                            WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance_, nullptr);
  if (window_ == nullptr) return false;
  const LONG_PTR previous = GetWindowLongPtrW(window_, GWLP_WNDPROC);
  SetPropW(window_, kPreviousProcedure, reinterpret_cast<HANDLE>(previous));
  SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RaisingProcedure));
  return true;
}

void ToolTips::Set(HWND owner, HWND control, const Text& text) {
  if (control == nullptr) return;
  if (window_ == nullptr && !Create()) return;
  TOOLINFOW info{};
  info.cbSize = TTTOOLINFOW_V2_SIZE;
  info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  info.hwnd = owner;
  info.uId = reinterpret_cast<UINT_PTR>(control);
  // The window copies the text; it is never written through this pointer.
  info.lpszText = const_cast<wchar_t*>(WideOf(text));
  SendMessageW(window_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
  SendMessageW(window_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

void ToolTips::Destroy() {
  if (window_ != nullptr) DestroyWindow(window_);
  window_ = nullptr;
}

}  // namespace vx
