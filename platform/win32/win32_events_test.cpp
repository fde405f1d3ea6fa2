// The events of MainWindow: which messages raise which events, what the program's own changes
// raise (nothing), and how WaitEvent treats keys.
#include <gtest/gtest.h>

#include <vector>

#include "platform/win32/win32_window.h"
#include "test_support/win32/test_window.h"
#include "ui/controls.h"

namespace vx {
namespace {

using Events = std::vector<TakenEvent>;

// Opens a window with its controls for each test and makes it the active one. NumberBaseList gets
// three items, so that a test can move its selection from 0 to 1.
class Win32EventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = OpenWindowWithControls();
    ASSERT_NE(window_, nullptr);
    for (const char16_t* item : {u"Bin", u"Dec", u"Hex"}) {
      window_->AddListItem(NumberBaseList, -1, item);
    }
    SetForegroundWindow(window_->handle());
    SetActiveWindow(window_->handle());
    Settle();
    // Filling the list and activating the window may have queued events; they are dropped here, so
    // that a test sees only what it causes itself.
    DrainEvents(*window_);
    // The focus and key tests need an active window, so a desktop that refuses activation fails
    // here and not later with puzzling events.
    ASSERT_EQ(GetActiveWindow(), window_->handle());
  }

  HWND Control(int number) { return window_->ControlHandle(number); }

  std::unique_ptr<Win32Window> window_;
};

TEST_F(Win32EventsTest, TheProgramsOwnChangesRaiseNoEvents) {
  // Every control gets all four calls, whatever its kind, so a call that does not suit a control
  // must stay silent too.
  for (const ControlRow& row : ControlTable()) {
    window_->SetControlText(row.number, u"12");
    window_->SetControlState(row.number, 1);
    window_->AddListItem(row.number, 0, u"item");
    window_->SetControlState(row.number, 0);
  }
  window_->SetControlText(OutputField, u"a\r\nlong\r\ntext");
  EXPECT_EQ(DrainEvents(*window_), Events{});
}

TEST_F(Win32EventsTest, ACheckBoxClickRaisesOneEventForTheBox) {
  SendMessageW(Control(StayOnTopBox), BM_CLICK, 0, 0);
  EXPECT_EQ(DrainEvents(*window_), (Events{{EventKind::Control, StayOnTopBox}}));
  EXPECT_EQ(window_->ControlState(StayOnTopBox), 1);
  // Two boxes are clicked before one drain, which shows that events queue in the order of the
  // clicks and are not merged.
  SendMessageW(Control(StayOnTopBox), BM_CLICK, 0, 0);
  SendMessageW(Control(ArrayModeBox), BM_CLICK, 0, 0);
  EXPECT_EQ(DrainEvents(*window_),
            (Events{{EventKind::Control, StayOnTopBox}, {EventKind::Control, ArrayModeBox}}));
}

TEST_F(Win32EventsTest, AListRaisesAnEventOnlyForANewSelection) {
  SetFocus(Control(NumberBaseList));  // focus notifications of a list raise nothing
  EXPECT_EQ(DrainEvents(*window_), Events{});
  // The program's own selection raises nothing, so the one event below can come only from the key.
  window_->SetControlState(NumberBaseList, 0);
  SendMessageW(Control(NumberBaseList), WM_KEYDOWN, VK_DOWN, 0);  // the user picks the next item
  EXPECT_EQ(DrainEvents(*window_), (Events{{EventKind::Control, NumberBaseList}}));
  EXPECT_EQ(window_->ControlState(NumberBaseList), 1);
}

TEST_F(Win32EventsTest, ATextFieldRaisesEventsForEditsAndForGainingAndLosingTheFocus) {
  SetFocus(Control(StartFromField));
  EXPECT_EQ(DrainEvents(*window_), (Events{{EventKind::Control, StartFromField}}));
  SendMessageW(Control(StartFromField), WM_CHAR, L'5', 1);
  const Events typed = DrainEvents(*window_);
  // How many events one typed character raises is left open. This check is needed because the loop
  // below would pass on an empty list.
  EXPECT_FALSE(typed.empty());
  for (const TakenEvent& event : typed) {
    EXPECT_EQ(event, (TakenEvent{EventKind::Control, StartFromField}));
  }
  SetFocus(Control(NumberBaseList));
  EXPECT_EQ(DrainEvents(*window_), (Events{{EventKind::Control, StartFromField}}));
}

TEST_F(Win32EventsTest, ClosingQueuesACloseEventAndKeepsTheWindow) {
  // The default handling of WM_CLOSE destroys the window; here the program decides, so the window
  // must outlive the message.
  EXPECT_EQ(SendMessageW(window_->handle(), WM_CLOSE, 0, 0), 0);
  EXPECT_TRUE(IsWindow(window_->handle()));
  EXPECT_TRUE(IsWindowVisible(window_->handle()));
  EXPECT_EQ(DrainEvents(*window_), (Events{{EventKind::Close, -1}}));
}

TEST_F(Win32EventsTest, WaitEventHandsOutQueuedEventsBeforeTakingAMessage) {
  SendMessageW(Control(AutosaveBox), BM_CLICK, 0, 0);
  SendMessageW(window_->handle(), WM_CLOSE, 0, 0);
  // Gives the third WaitEvent a message to take; with both queues empty it would have nothing to
  // return for.
  PostMessageW(window_->handle(), WM_NULL, 0, 0);
  EXPECT_EQ(window_->WaitEvent(), EventKind::Control);
  EXPECT_EQ(window_->EventControl(), AutosaveBox);
  EXPECT_EQ(window_->WaitEvent(), EventKind::Close);
  EXPECT_EQ(window_->WaitEvent(), EventKind::None);  // the posted message
  // Neither Close nor None changes the control number, so it still names the box of the last
  // control event. It means something only after EventKind::Control.
  EXPECT_EQ(window_->EventControl(), AutosaveBox);
}

TEST_F(Win32EventsTest, TabAndShiftTabMoveTheFocusAndNeverReachTheControl) {
  SetFocus(Control(OutputField));
  DrainEvents(*window_);
  // The key is posted, not sent: a sent message would go straight to the control's window
  // procedure, past the message loop that turns Tab into a focus move.
  PostKeyDown(Control(OutputField), VK_TAB);
  DrainEvents(*window_);
  EXPECT_EQ(GetFocus(), Control(DataPrefixList));
  EXPECT_EQ(window_->ControlText(OutputField), u"hujcy");  // no tab character went in
  {
    // Shift has to count as held while the posted Tab is processed, not just while it is posted,
    // so the drain belongs inside this scope.
    HeldKeys shift({VK_SHIFT});
    PostKeyDown(Control(DataPrefixList), VK_TAB);
    DrainEvents(*window_);
  }
  EXPECT_EQ(GetFocus(), Control(OutputField));
  EXPECT_EQ(window_->ControlText(OutputField), u"hujcy");
}

// Counts the Tab key presses that reach a control.
LRESULT CALLBACK CountTabs(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                           DWORD_PTR count) {
  // The reference data given to SetWindowSubclass is the address of the test's counter.
  if (message == WM_KEYDOWN && wParam == VK_TAB) ++*reinterpret_cast<int*>(count);
  return DefSubclassProc(window, message, wParam, lParam);
}

TEST_F(Win32EventsTest, CtrlTabIsNoAcceleratorAndReachesTheFocusedControl) {
  int tabs = 0;
  SetWindowSubclass(Control(OutputField), &CountTabs, 1, reinterpret_cast<DWORD_PTR>(&tabs));
  SetFocus(Control(OutputField));
  DrainEvents(*window_);
  {
    HeldKeys control({VK_CONTROL});
    PostKeyDown(Control(OutputField), VK_TAB);
    DrainEvents(*window_);
  }
  EXPECT_EQ(tabs, 1);
  EXPECT_EQ(GetFocus(), Control(OutputField));
  PostKeyDown(Control(OutputField), VK_TAB);
  DrainEvents(*window_);
  EXPECT_EQ(tabs, 1);  // a plain Tab is taken by the accelerator
  // The subclass holds the address of a local variable, so it has to go before the test returns.
  RemoveWindowSubclass(Control(OutputField), &CountTabs, 1);
}

TEST_F(Win32EventsTest, FocusCuesAppearWhileAModifierIsDownAndAfterTab) {
  UiStateKeeper state(window_->handle());
  state.SetHidden(UiStateKeeper::kBoth);
  // The baseline: a message with no modifier held leaves the cues hidden.
  PostMessageW(window_->handle(), WM_NULL, 0, 0);
  DrainEvents(*window_);
  EXPECT_EQ(state.hidden(), UiStateKeeper::kBoth);

  for (int modifier : {VK_CONTROL, VK_SHIFT, VK_MENU}) {
    // Hidden anew each round, since the round before has made the cues appear.
    state.SetHidden(UiStateKeeper::kBoth);
    HeldKeys held({modifier});
    PostMessageW(window_->handle(), WM_NULL, 0, 0);
    DrainEvents(*window_);
    EXPECT_EQ(state.hidden(), 0) << modifier;
  }

  state.SetHidden(UiStateKeeper::kBoth);
  SetFocus(Control(BytesPerLineField));
  PostKeyDown(Control(BytesPerLineField), VK_TAB);
  DrainEvents(*window_);
  EXPECT_EQ(state.hidden(), 0);
}

TEST_F(Win32EventsTest, TheEscapeTestSeesOnlyAPressSinceTheLastTest) {
  EXPECT_FALSE(window_->EscapePressed());
  INPUT press{};
  press.type = INPUT_KEYBOARD;
  press.ki.wVk = VK_ESCAPE;
  INPUT release = press;
  release.ki.dwFlags = KEYEVENTF_KEYUP;
  // SendInput returns the number of inputs it inserted; 0 means the press never happened and the
  // rest would prove nothing.
  ASSERT_EQ(SendInput(1, &press, sizeof(INPUT)), 1u);
  // Both answers are taken before anything is checked, so that the key is released straight after
  // them.
  const bool pressed = window_->EscapePressed();
  const bool again = window_->EscapePressed();  // still down, but not pressed since the last test
  SendInput(1, &release, sizeof(INPUT));
  PumpMessages();
  EXPECT_TRUE(pressed);
  EXPECT_FALSE(again);
  EXPECT_FALSE(window_->EscapePressed());
}

}  // namespace
}  // namespace vx
