/*
 * Drives focus movement and the focus cues on a real window with its controls, moving through the
 * window's own MoveFocus rather than the free function. The fixture brings that window to the
 * front before each test, because focus movement starts from the thread's active window. The order
 * tests share one list of control numbers, and the cue tests read the hidden-cue flags through a
 * UiStateKeeper.
 */
#include "platform/win32/focus.h"

#include <gtest/gtest.h>

#include <vector>

#include "test_support/win32/test_window.h"
#include "ui/controls.h"

namespace vx {
namespace {

class FocusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = OpenWindowWithControls();
    ASSERT_NE(window_, nullptr);
    SetForegroundWindow(window_->handle());
    SetActiveWindow(window_->handle());
    Settle();
    // If another window were active, the tests would fail for a reason that has nothing to do with
    // the tab order.
    ASSERT_EQ(GetActiveWindow(), window_->handle());
  }

  HWND Control(int number) { return window_->ControlHandle(number); }

  // The controls in the order that repeated moves visit them, starting from no focus.
  std::vector<int> Visit(FocusDirection direction, int moves) {
    std::vector<int> visited;
    for (int i = 0; i < moves; ++i) {
      window_->MoveFocus(direction);
      visited.push_back(GetDlgCtrlID(GetFocus()));
    }
    return visited;
  }

  std::unique_ptr<Win32Window> window_;
};

// The first control stands again at the end: 13 stops, then the 14th move, which wraps. The test
// of the bare stop list drops that last entry.
const std::vector<int> kForward = {
    DataPrefixList, BytesPerLineField, LineNumberList,    StartFromField,    NumberStepField,
    NumberBaseList, HexFormatList,     BinaryPrefixField, DecimalWidthField, StayOnTopBox,
    AutosaveBox,    ArrayModeBox,      OutputField,       DataPrefixList};

TEST_F(FocusTest, TheTabStopsAreTheControlsInCreationOrder) {
  std::vector<int> stops;
  for (HWND stop : TabStopsOf(window_->handle())) stops.push_back(GetDlgCtrlID(stop));
  EXPECT_EQ(stops, std::vector<int>(kForward.begin(), kForward.end() - 1));
}

TEST_F(FocusTest, ForwardVisitsEveryControlAndWrapsAround) {
  SetFocus(nullptr);
  EXPECT_EQ(Visit(FocusDirection::Forward, 14), kForward);
}

TEST_F(FocusTest, BackwardVisitsEveryControlInReverseAndWrapsAround) {
  SetFocus(nullptr);
  // Reversed without its leading repeat, the list runs from OutputField to DataPrefixList, 13
  // entries; the OutputField added below is the wrap of move 14.
  const std::vector<int> backward(kForward.rbegin() + 1, kForward.rend());
  std::vector<int> expected = backward;
  expected.push_back(OutputField);
  EXPECT_EQ(Visit(FocusDirection::Backward, 14), expected);
}

TEST_F(FocusTest, WithTheFocusOutsideTheControlsForwardTakesTheFirstAndBackwardTheLast) {
  // IsChild is false for a window and itself, so focus on the main window counts as focus on no
  // stop.
  SetFocus(window_->handle());
  window_->MoveFocus(FocusDirection::Forward);
  EXPECT_EQ(GetFocus(), Control(DataPrefixList));
  SetFocus(window_->handle());
  window_->MoveFocus(FocusDirection::Backward);
  EXPECT_EQ(GetFocus(), Control(OutputField));
}

TEST_F(FocusTest, DisabledAndHiddenControlsAreSkipped) {
  EnableWindow(Control(BytesPerLineField), FALSE);
  ShowWindow(Control(LineNumberList), SW_HIDE);
  SetFocus(Control(DataPrefixList));
  window_->MoveFocus(FocusDirection::Forward);
  // Two neighbours are out, so one move must pass both: from the first entry of kForward to the
  // fourth, and back again.
  EXPECT_EQ(GetFocus(), Control(StartFromField));
  window_->MoveFocus(FocusDirection::Backward);
  EXPECT_EQ(GetFocus(), Control(DataPrefixList));
}

TEST_F(FocusTest, CuesAreShownAndHiddenOnlyWhenThatChangesThem) {
  UiStateKeeper state(window_->handle());
  HideFocusCues(window_->handle());
  EXPECT_EQ(state.hidden(), UiStateKeeper::kBoth);
  EXPECT_EQ(state.updates(), 1);
  HideFocusCues(window_->handle());
  EXPECT_EQ(state.updates(), 1);

  ShowFocusCues(window_->handle());
  EXPECT_EQ(state.hidden(), 0);
  EXPECT_EQ(state.updates(), 2);
  ShowFocusCues(window_->handle());
  EXPECT_EQ(state.updates(), 2);

  // Either flag alone counts: hiding sets the other, showing clears the one.
  state.SetHidden(UISF_HIDEACCEL);
  HideFocusCues(window_->handle());
  EXPECT_EQ(state.hidden(), UiStateKeeper::kBoth);
  state.SetHidden(UISF_HIDEFOCUS);
  ShowFocusCues(window_->handle());
  EXPECT_EQ(state.hidden(), 0);
}

TEST_F(FocusTest, ReactivationGivesTheFocusBackToTheControlThatHadIt) {
  UiStateKeeper state(window_->handle());
  SetFocus(Control(StartFromField));
  // A window of the same thread, so activating it takes both the active window and the focus from
  // the main one.
  HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(other, nullptr);
  SetForegroundWindow(other);
  SetActiveWindow(other);
  SetFocus(other);
  Settle();
  ASSERT_EQ(GetActiveWindow(), other);
  EXPECT_NE(GetFocus(), Control(StartFromField));
  EXPECT_EQ(state.hidden(), UiStateKeeper::kBoth);  // deactivation hides the cues

  SetForegroundWindow(window_->handle());
  SetActiveWindow(window_->handle());
  Settle();
  EXPECT_EQ(GetActiveWindow(), window_->handle());
  EXPECT_EQ(GetFocus(), Control(StartFromField));
  DestroyWindow(other);
}

}  // namespace
}  // namespace vx
