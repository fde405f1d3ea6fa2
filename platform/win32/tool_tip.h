// The one tooltip window that serves every control of the program.
#pragma once

#include <windows.h>

#include "core/text.h"

namespace vx {

class ToolTips {
 public:
  explicit ToolTips(HINSTANCE instance) : instance_(instance) {}
  ~ToolTips() { Destroy(); }
  ToolTips(const ToolTips&) = delete;
  ToolTips& operator=(const ToolTips&) = delete;

  // Attaches text to control (a child of owner) as its tooltip, replacing an earlier one. The
  // first call creates the tooltip window: "tooltips_class32", topmost, always shown, no prefix
  // processing, and raised to the top of the Z order each time it paints. A failure is not
  // reported.
  void Set(HWND owner, HWND control, const Text& text);

  // The tooltip window; null before the first Set.
  HWND window() const { return window_; }

  void Destroy();

 private:
  bool Create();

  HINSTANCE instance_;
  HWND window_ = nullptr;
};

}  // namespace vx
