#include "platform/win32/message_box.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "test_support/win32/test_window.h"
#include "ui/controls.h"

namespace vx {
namespace {

// What a box looked like while it was open, seen from another thread that then presses OK.
struct SeenBox {
  bool found = false;
  std::wstring text;
  HWND owner = nullptr;
  bool hasCancel = true;
  bool mainEnabled = true;
  bool mainTopmost = true;
  bool otherEnabled = true;
};

bool Topmost(HWND window) { return (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

// Waits for the "Error" box, records it and closes it with its OK button.
std::thread CloseErrorBoxWhenItAppears(HWND main, HWND other, SeenBox* seen) {
  return std::thread([=] {
    for (int tries = 0; tries < 200; ++tries) {
      HWND box = FindWindowW(L"#32770", L"Error");
      if (box != nullptr && IsWindowVisible(box)) {
        wchar_t text[256] = {};
        GetDlgItemTextW(box, 0xFFFF, text, 256);
        seen->text = text;
        seen->owner = GetWindow(box, GW_OWNER);
        seen->hasCancel = GetDlgItem(box, IDCANCEL) != nullptr;
        seen->mainEnabled = IsWindowEnabled(main) != FALSE;
        seen->mainTopmost = Topmost(main);
        seen->otherEnabled = other != nullptr && IsWindowEnabled(other) != FALSE;
        seen->found = true;
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        return;
      }
      Sleep(50);
    }
  });
}

class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = OpenWindowWithControls();
    ASSERT_NE(window_, nullptr);
    SetForegroundWindow(window_->handle());
    Settle();
  }

  // A second visible window of the thread that does not take the foreground from the main one.
  HWND NewToolWindow() {
    HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    ShowWindow(other, SW_SHOWNOACTIVATE);
    SetForegroundWindow(window_->handle());
    Settle();
    return other;
  }

  std::unique_ptr<Win32Window> window_;
};

TEST_F(MessageBoxTest, ShowsTheMessageInAnErrorBoxOwnedByTheForegroundWindow) {
  ASSERT_EQ(ProcessForegroundWindow(), window_->handle());
  SeenBox seen;
  std::thread closer = CloseErrorBoxWhenItAppears(window_->handle(), nullptr, &seen);
  window_->ShowError(u"cannot read:\r\nC:\\data\\x.bin");
  closer.join();
  ASSERT_TRUE(seen.found);
  EXPECT_EQ(seen.text, L"cannot read:\r\nC:\\data\\x.bin");
  EXPECT_EQ(seen.owner, window_->handle());
  EXPECT_FALSE(seen.hasCancel);  // MB_OK: one button
  EXPECT_FALSE(seen.mainEnabled);
  EXPECT_TRUE(IsWindowEnabled(window_->handle()));
}

TEST_F(MessageBoxTest, LocksTheThreadsWindowsAndRestoresThemAfterwards) {
  window_->SetStayOnTop(true);
  HWND other = NewToolWindow();
  ASSERT_NE(other, nullptr);
  HWND disabled = NewToolWindow();
  EnableWindow(disabled, FALSE);
  ASSERT_EQ(ProcessForegroundWindow(), window_->handle());

  SeenBox seen;
  std::thread closer = CloseErrorBoxWhenItAppears(window_->handle(), other, &seen);
  ShowErrorBox(u"cannot write\r\nx.inc");
  closer.join();
  ASSERT_TRUE(seen.found);
  // While the box was open: nothing took input, and nothing stood in front of the box.
  EXPECT_FALSE(seen.mainEnabled);
  EXPECT_FALSE(seen.mainTopmost);
  EXPECT_FALSE(seen.otherEnabled);
  // Afterwards: as before.
  EXPECT_TRUE(IsWindowEnabled(window_->handle()));
  EXPECT_TRUE(Topmost(window_->handle()));
  EXPECT_TRUE(IsWindowEnabled(other));
  EXPECT_FALSE(IsWindowEnabled(disabled));
  DestroyWindow(other);
  DestroyWindow(disabled);
}

TEST(MessageBoxWithoutWindowsTest, ABoxWithoutAnyWindowHasNoOwner) {
  SeenBox seen;
  std::thread closer = CloseErrorBoxWhenItAppears(nullptr, nullptr, &seen);
  ShowErrorBox(u"Wrong parametr 'bytes per line':0");
  closer.join();
  ASSERT_TRUE(seen.found);
  EXPECT_EQ(seen.text, L"Wrong parametr 'bytes per line':0");
  EXPECT_EQ(seen.owner, nullptr);
}

}  // namespace
}  // namespace vx
