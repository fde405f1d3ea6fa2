/*
 * Checks the in-memory window through its public calls, on a fixture with one list, one text field
 * and one check box. The tests play both sides: they queue user actions, take them with WaitEvent
 * as a program would, and read the controls back. They pin the rules that differ by kind of
 * control, what an event leaves readable until the next wait, and what reaches the error list and
 * the call log. Each test gets a fresh window, so none depends on what another did.
 */
#include "platform/headless/headless_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

namespace vx {
namespace {

// These numbers also appear as plain digits in the expected call log of the last test, so changing
// them here means changing the strings there.
constexpr int kList = 0;
constexpr int kField = 1;
constexpr int kBox = 2;

class HeadlessWindowTest : public ::testing::Test {
 protected:
  // The three creations are logged as well, so a test that compares the whole log has to clear it
  // first.
  void SetUp() override {
    window.CreateControl({kList, u"List", ControlKind::DropDownList, 0, 0, 10, 10, u"", 0, u""});
    window.CreateControl({kField, u"Field", ControlKind::TextField, 0, 0, 10, 10, u"init", 0, u""});
    window.CreateControl({kBox, u"Box", ControlKind::CheckBox, 0, 0, 10, 10, u"T", 0, u""});
  }

  // Positions count up from 0, so the items keep their order at the front of the list; on a list
  // that already has items they land before those.
  void AddItems(std::initializer_list<const char16_t*> items) {
    int32_t position = 0;
    for (const char16_t* item : items) window.AddListItem(kList, position++, item);
  }

  HeadlessWindow window;
};

TEST_F(HeadlessWindowTest, FreshControlsHoldTheirInitialValues) {
  EXPECT_EQ(window.ControlText(kField), u"init");
  EXPECT_EQ(window.ControlText(kBox), u"T");
  EXPECT_EQ(window.ControlText(kList), u"");
  // A list without a selection reports -1, not 0, because 0 is the position of its first item.
  EXPECT_EQ(window.ControlState(kList), -1);
  EXPECT_EQ(window.ControlState(kBox), 0);
  EXPECT_EQ(window.ControlState(kField), 0);
  EXPECT_TRUE(window.ListItems(kList).empty());
  // A control that was never created reads as empty and ignores writes.
  window.SetControlText(7, u"x");
  EXPECT_EQ(window.ControlText(7), u"");
  EXPECT_EQ(window.ControlState(7), 0);
}

TEST_F(HeadlessWindowTest, ListSelectionFollowsThePositionRules) {
  window.SetControlState(kList, 0);
  EXPECT_EQ(window.ControlState(kList), -1) << "an empty list selects nothing";

  AddItems({u"db ", u"", u"dw"});
  EXPECT_EQ(window.ListItems(kList), (std::vector<Text>{u"db ", u"", u"dw"}));
  // Each row gives the position set, then the state and the text expected. Position 1 holds an
  // empty item, so its text looks like no selection and only the state tells the two apart.
  const struct {
    int32_t position;
    int32_t state;
    const char16_t* text;
  } cases[] = {{0, 0, u"db "}, {1, 1, u""},   {2, 2, u"dw"},       {3, -1, u""},
               {-1, -1, u""},  {-5, -1, u""}, {INT32_MAX, -1, u""}};
  // The selection carries over from row to row: it is 2 when position 3 is set, so that row shows
  // that a position outside the list clears the selection rather than leaving it.
  for (const auto& c : cases) {
    window.SetControlState(kList, c.position);
    EXPECT_EQ(window.ControlState(kList), c.state) << c.position;
    EXPECT_EQ(window.ControlText(kList), c.text) << c.position;
  }
  // Setting a list's text changes nothing.
  window.SetControlState(kList, 2);
  window.SetControlText(kList, u"other");
  EXPECT_EQ(window.ControlText(kList), u"dw");
}

TEST_F(HeadlessWindowTest, ItemsAreInsertedAtTheirPositionAndKeepTheSelection) {
  AddItems({u"a", u"c"});
  // Item c is selected at 1. Inserting b at 1 pushes it to 2, appending d at 3 leaves it there,
  // and position 9 is beyond the four items, so nothing is inserted.
  window.SetControlState(kList, 1);
  window.AddListItem(kList, 1, u"b");
  window.AddListItem(kList, -1, u"d");
  window.AddListItem(kList, 9, u"ignored");
  EXPECT_EQ(window.ListItems(kList), (std::vector<Text>{u"a", u"b", u"c", u"d"}));
  EXPECT_EQ(window.ControlText(kList), u"c");
}

TEST_F(HeadlessWindowTest, TextsEndBeforeTheirFirstNulAsInADesktopWindow) {
  using namespace std::string_literals;
  // The s suffix keeps the full length of each literal. Without it the text would be built from a
  // pointer and end at its first U+0000 before the window ever saw it.
  const struct {
    Text text;
    Text kept;
  } cases[] = {{u"d\0b "s, u"d"}, {u"\0x"s, u""}, {u"ab\0"s, u"ab"}, {u"db "s, u"db "}};
  int32_t position = 0;
  for (const auto& c : cases) {
    window.SetControlText(kField, c.text);
    EXPECT_EQ(window.ControlText(kField), c.kept);
    window.SetControlText(kBox, c.text);
    EXPECT_EQ(window.ControlText(kBox), c.kept);
    // The list has as many items as rows done so far, so position appends the new item, and the
    // next call selects that same item before counting on.
    window.AddListItem(kList, position, c.text);
    window.SetControlState(kList, position++);
    EXPECT_EQ(window.ControlText(kList), c.kept);
    // Typing reaches the field through the queue and Apply, not through SetControlText, so the cut
    // is checked on that path too.
    window.UserType(kField, c.text);
    window.WaitEvent();
    EXPECT_EQ(window.ControlText(kField), c.kept);
  }
}

TEST_F(HeadlessWindowTest, CheckBoxIsCheckedByAnyNonZeroState) {
  // The box reports 1 for all of these, so the number passed in is not kept.
  for (int32_t state : {1, 2, -1, INT32_MIN}) {
    window.SetControlState(kBox, state);
    EXPECT_EQ(window.ControlState(kBox), 1) << state;
    window.SetControlState(kBox, 0);
    EXPECT_EQ(window.ControlState(kBox), 0);
  }
}

TEST_F(HeadlessWindowTest, UserActionsLandWhenTakenAndProgramChangesRaiseNothing) {
  AddItems({u"x", u"y"});
  window.SetControlText(kField, u"set");
  // The box starts checked here, so the queued click below must turn it off, from 1 to 0.
  window.SetControlState(kBox, 1);
  EXPECT_EQ(window.QueuedActions(), 0u);

  window.UserClick(kBox);
  window.UserSelect(kList, 1);
  window.UserType(kField, u"typed");
  // The list has two items, so 5 is outside it. The action still raises a Control event, but takes
  // the selection from 1 back to -1.
  window.UserSelect(kList, 5);
  EXPECT_EQ(window.ControlState(kBox), 1) << "nothing lands before it is taken";

  EXPECT_EQ(window.WaitEvent(), EventKind::Control);
  EXPECT_EQ(window.EventControl(), kBox);
  EXPECT_EQ(window.ControlState(kBox), 0);
  EXPECT_EQ(window.WaitEvent(), EventKind::Control);
  EXPECT_EQ(window.EventControl(), kList);
  EXPECT_EQ(window.ControlText(kList), u"y");
  EXPECT_EQ(window.WaitEvent(), EventKind::Control);
  EXPECT_EQ(window.EventControl(), kField);
  EXPECT_EQ(window.ControlText(kField), u"typed");
  EXPECT_EQ(window.WaitEvent(), EventKind::Control);
  EXPECT_EQ(window.ControlState(kList), -1);
}

TEST_F(HeadlessWindowTest, ActionsThatCannotLandOnlyWake) {
  window.UserSelect(kField, 0);  // not a list
  window.UserType(kBox, u"x");   // not a text field
  window.UserClick(42);          // no such control
  window.UserDrop({u"a.bin"});   // no control accepts drops
  // Exactly four waits match the four actions; a fifth would find the queue empty and return Close
  // instead of None.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(window.WaitEvent(), EventKind::None) << i;
  EXPECT_EQ(window.DroppedFiles(), u"");
  EXPECT_EQ(window.ControlText(kBox), u"T");
  // A click on a field raises its event without changing it.
  window.UserClick(kField);
  EXPECT_EQ(window.WaitEvent(), EventKind::Control);
  EXPECT_EQ(window.ControlText(kField), u"init");
}

TEST_F(HeadlessWindowTest, DropCarriesItsPathsUntilTheNextWait) {
  window.AcceptFileDrops(kField);
  EXPECT_TRUE(window.AcceptsFileDrops(kField));
  window.UserDrop({u"C:\\a.bin", u"C:\\dir", u"b c"});
  // A drop without paths is still a Drop event. Its empty DroppedFiles also shows that the three
  // paths of the drop before it are gone.
  window.UserDrop({});
  window.UserClose();

  EXPECT_EQ(window.WaitEvent(), EventKind::Drop);
  EXPECT_EQ(window.EventControl(), kField);
  EXPECT_EQ(window.DroppedFiles(), u"C:\\a.bin\nC:\\dir\nb c");
  // Reading the paths does not use them up, unlike the Escape test, which is cleared by reading.
  EXPECT_EQ(window.DroppedFiles(), u"C:\\a.bin\nC:\\dir\nb c") << "stable while handled";
  EXPECT_EQ(window.WaitEvent(), EventKind::Drop);
  EXPECT_EQ(window.DroppedFiles(), u"");
  EXPECT_EQ(window.WaitEvent(), EventKind::Close);
  EXPECT_EQ(window.DroppedFiles(), u"");
}

TEST_F(HeadlessWindowTest, EmptyQueueGivesCloseSoThatNoRunHangs) {
  EXPECT_EQ(window.WaitEvent(), EventKind::Close);
  // The second wait shows that Close repeats for as long as the queue stays empty.
  EXPECT_EQ(window.WaitEvent(), EventKind::Close);
  EXPECT_FALSE(window.EscapePressed());
}

TEST_F(HeadlessWindowTest, EscapeTestIsTrueOnceOnTheMarkedWake) {
  window.AcceptFileDrops(kField);
  window.UserPressEscape();
  window.UserClick(kBox);
  window.UserDrop({u"x"});
  // The mark goes to the drop, which is last in the queue at this point. The click before it and
  // the close queued after it stay unmarked, as the waits below confirm.
  window.HoldEscapeOnLastAction();
  window.UserClose();

  EXPECT_FALSE(window.EscapePressed()) << "nothing taken yet";
  EXPECT_EQ(window.WaitEvent(), EventKind::None);
  EXPECT_TRUE(window.EscapePressed());
  EXPECT_FALSE(window.EscapePressed()) << "pressed only once since the last test";
  EXPECT_EQ(window.WaitEvent(), EventKind::Control);
  EXPECT_FALSE(window.EscapePressed());
  EXPECT_EQ(window.WaitEvent(), EventKind::Drop);
  EXPECT_TRUE(window.EscapePressed());
  EXPECT_EQ(window.WaitEvent(), EventKind::Close);
  EXPECT_FALSE(window.EscapePressed());
}

TEST_F(HeadlessWindowTest, ToolTipsTopmostOpenAndDestroyAreKept) {
  window.SetToolTip(kField, u"first");
  window.SetToolTip(kField, u"second");
  EXPECT_EQ(window.ToolTip(kField), u"second");
  EXPECT_EQ(window.ToolTip(kBox), u"");

  EXPECT_FALSE(window.IsTopmost());
  window.SetStayOnTop(true);
  EXPECT_TRUE(window.IsTopmost());
  window.SetStayOnTop(false);
  EXPECT_FALSE(window.IsTopmost());

  EXPECT_TRUE(window.Open(WindowFrame{u"Title", 60, 40}));
  EXPECT_TRUE(window.WasOpened());
  EXPECT_EQ(window.Title(), u"Title");
  // Drops are accepted just before Destroy, so the false afterwards comes from Destroy and not
  // from the default.
  window.AcceptFileDrops(kField);
  window.Destroy();
  EXPECT_TRUE(window.WasDestroyed());
  EXPECT_FALSE(window.AcceptsFileDrops(kField));
  EXPECT_EQ(window.ControlText(kField), u"init") << "values stay readable after Destroy";

  // A second window is used because the fixture's one has been opened already, and a refused Open
  // would not reset its WasOpened().
  HeadlessWindow failing;
  failing.FailOpen(true);
  EXPECT_FALSE(failing.Open(WindowFrame{u"Title", 60, 40}));
  EXPECT_FALSE(failing.WasOpened());
  failing.Destroy();  // safe without a window
}

TEST_F(HeadlessWindowTest, ErrorsAreRecordedAndOptionallyPrinted) {
  // No stream has been set yet, so the message is only recorded, with its CR LF intact.
  window.ShowError(u"cannot read:\r\nC:\\x");
  EXPECT_EQ(window.Errors(), (std::vector<Text>{u"cannot read:\r\nC:\\x"}));

  std::ostringstream out;
  window.SetErrorOutput(&out, /*record=*/false);
  window.ShowError(u"cannot write\r\nx\u00e9.inc");
  // U+00E9 becomes the two UTF-8 bytes C3 A9, the CR is gone, and the final LF is the one added
  // after each message.
  EXPECT_EQ(out.str(), "cannot write\nx\xc3\xa9.inc\n");
  // The count is still 1, as the second message was printed without being recorded.
  EXPECT_EQ(window.Errors().size(), 1u);

  window.SetErrorOutput(&out, /*record=*/true);
  window.ShowError(u"m");
  EXPECT_EQ(window.Errors().size(), 2u);
  EXPECT_EQ(out.str(), "cannot write\nx\xc3\xa9.inc\nm\n");
}

TEST_F(HeadlessWindowTest, CallLogKeepsTheProgramsCallsInOrder) {
  // This drops the three CreateControl lines that SetUp left in the log.
  window.ClearCallLog();
  window.SetStayOnTop(true);
  window.AddListItem(kList, 0, u"a");
  // The log shows the -1 as passed, not the 1 that the box would report.
  window.SetControlState(kBox, -1);
  window.WaitEvent();
  const std::vector<std::string> expected = {"SetStayOnTop 1", "AddListItem 0 0",
                                             "SetControlState 2 -1", "WaitEvent"};
  // WaitEvent is logged although the queue was empty. Reading the log adds no line of its own, so
  // the comparison sees just these four calls.
  EXPECT_EQ(window.CallLog(), expected);
}

}  // namespace
}  // namespace vx
