/*
 * Checks Win32Window against the live system: it opens real windows and reads classes, styles,
 * rectangles, texts and cursors back through Win32 calls, comparing them with ControlTable or with
 * values written out here. The fixture opens a window with its controls for each of its tests,
 * while a recorder keeps the parameters every window was created with, since the system may change
 * styles and sizes afterwards. Tests of opening and of failures build their own window instead.
 * CreationBlocker makes chosen creations fail through a hook, to show that a failed window or
 * control leaves the rest usable.
 */
#include "platform/win32/win32_window.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cwctype>
#include <string>

#include "platform/win32/win32_text.h"
#include "test_support/win32/test_window.h"
#include "ui/controls.h"
#include "ui/stored_settings.h"

namespace vx {
namespace {

// The zeroed buffer makes a failed call give an empty string; names longer than 63 characters are
// cut.
std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

// Reads the text without going through ControlText, so that the two can be compared. At most 255
// characters are returned, too few for the big output texts.
std::wstring TitleOf(HWND window) {
  wchar_t title[256] = {};
  GetWindowTextW(window, title, 256);
  return title;
}

// The control's rectangle in its parent's client coordinates.
RECT RectInParent(HWND control) {
  RECT rect;
  GetWindowRect(control, &rect);
  // A null source window stands for screen coordinates. The RECT is passed as two points, its top
  // left and bottom right corners.
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// Asks the tooltip window for the text of one tool; an unknown tool leaves the zeroed buffer, and
// so an empty string.
std::wstring ToolTipText(HWND tips, HWND owner, HWND control) {
  wchar_t text[128] = {};
  TOOLINFOW info{};
  // This size leaves out lpReserved, the last field, which older common controls do not know.
  info.cbSize = TTTOOLINFOW_V2_SIZE;
  info.hwnd = owner;
  // A tool is found by owner and identifier together, so the identifier has to be the control's
  // handle, as it was when the tip was added.
  info.uId = reinterpret_cast<UINT_PTR>(control);
  info.lpszText = text;
  SendMessageW(tips, TTM_GETTEXTW, 128, reinterpret_cast<LPARAM>(&info));
  return text;
}

// Casts the units without converting them, since both types hold UTF-16; text must not be null.
std::wstring Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }

// WS_GROUP on each control makes each a group of its own, and WS_TABSTOP lets Tab reach it.
constexpr DWORD kEveryControl = WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP;

// The window style and class each control is created with.
struct ExpectedForm {
  // The control's number, which is also its window identifier and its index for ControlHandle.
  int control;
  const wchar_t* windowClass;
  // Compared for equality with the style passed at creation, so a bit too many fails as well as
  // one missing.
  DWORD style;
  DWORD extendedStyle;
};

constexpr DWORD kList = CBS_DROPDOWNLIST | WS_BORDER | WS_VSCROLL | kEveryControl;
constexpr DWORD kNumber = ES_NUMBER | ES_CENTER | ES_AUTOHSCROLL | kEveryControl;
constexpr DWORD kBox = BS_AUTOCHECKBOX | kEveryControl;

// Written out by hand instead of derived from ControlTable, so that a wrong style in the program
// cannot confirm itself. BinaryPrefixField is the one single-line field without ES_NUMBER, as it
// takes text and not just digits.
constexpr ExpectedForm kExpectedForms[] = {
    {DataPrefixList, L"ComboBox", kList, 0},
    {BytesPerLineField, L"Edit", kNumber, WS_EX_CLIENTEDGE},
    {LineNumberList, L"ComboBox", kList, 0},
    {StartFromField, L"Edit", kNumber, WS_EX_CLIENTEDGE},
    {NumberStepField, L"Edit", kNumber, WS_EX_CLIENTEDGE},
    {NumberBaseList, L"ComboBox", kList, 0},
    {HexFormatList, L"ComboBox", kList, 0},
    {BinaryPrefixField, L"Edit", ES_CENTER | ES_AUTOHSCROLL | kEveryControl, WS_EX_CLIENTEDGE},
    {DecimalWidthField, L"Edit", kNumber, WS_EX_CLIENTEDGE},
    {StayOnTopBox, L"Button", kBox, 0},
    {AutosaveBox, L"Button", kBox, 0},
    {ArrayModeBox, L"Button", kBox, 0},
    {OutputField, L"Edit",
     ES_CENTER | ES_RIGHT | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | WS_HSCROLL |
         WS_VSCROLL | kEveryControl,
     WS_EX_CLIENTEDGE},
};

class Win32WindowTest : public ::testing::Test {
 protected:
  // ASSERT_NE ends the set-up on failure, and the test body is then skipped, so tests may use
  // window_ without checking it. Pumping handles the messages left over from opening before a test
  // starts.
  void SetUp() override {
    window_ = OpenWindowWithControls();
    ASSERT_NE(window_, nullptr);
    PumpMessages();
  }

  // Null for a control that was not created.
  HWND Control(int number) { return window_->ControlHandle(number); }

  // Has to exist before SetUp opens the window, or the creations would go unrecorded. Members are
  // destroyed in reverse order, so it also outlives window_.
  CreationRecorder recorder_;
  std::unique_ptr<Win32Window> window_;
};

TEST(Win32MainWindowTest, ClassIsRegisteredWithIconCursorAndButtonFaceBrush) {
  Win32Window window(TestResources());
  ASSERT_TRUE(window.Open(kMainWindowFrame));
  WNDCLASSEXW registered{};
  registered.cbSize = sizeof(registered);
  // Succeeds only while the class is registered, which is how the end of this test sees that
  // Destroy removed it.
  ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), kMainWindowClass, &registered));
  EXPECT_EQ(registered.style, static_cast<UINT>(CS_DBLCLKS));
  EXPECT_EQ(registered.hbrBackground, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
  EXPECT_NE(registered.hIcon, nullptr);
  // LoadIconW and LoadCursorW give the same shared handle for the same resource, so comparing
  // handles is enough.
  EXPECT_EQ(registered.hIcon, LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1)));
  EXPECT_EQ(registered.hCursor, LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)));

  window.Destroy();
  EXPECT_FALSE(GetClassInfoExW(GetModuleHandleW(nullptr), kMainWindowClass, &registered));
  window.Destroy();  // a second time does nothing
}

TEST(Win32MainWindowTest, TheManifestSelectsTheCommonControlsSix) {
  // The side-by-side assembly of version 6 (Wine's reports 5.81 through DllGetVersion, so the
  // loaded file tells).
  HMODULE comctl = GetModuleHandleW(L"comctl32.dll");
  // GetModuleHandleW loads nothing: this also demands that the program itself has brought the
  // library in.
  ASSERT_NE(comctl, nullptr);
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(comctl, path, MAX_PATH);
  std::wstring loaded = path;
  // Paths may come back in any case, while find compares exactly.
  for (wchar_t& c : loaded) c = static_cast<wchar_t>(towlower(c));
  // The folder name carries the assembly's version; the search stops after "6.", so any version 6
  // will do.
  EXPECT_NE(loaded.find(L"microsoft.windows.common-controls_6595b64144ccf1df_6."),
            std::wstring::npos)
      << loaded;
}

TEST(Win32MainWindowTest, IsTitledFixedSizeAndCentredWithTheClientAreaOfTheTable) {
  // Declared before the window, so that it sees the main window being created.
  CreationRecorder recorder;
  Win32Window window(TestResources());
  ASSERT_TRUE(window.Open(kMainWindowFrame));
  HWND main = window.handle();

  EXPECT_EQ(TitleOf(main), L"Voxtrel 0.9");
  const auto style = static_cast<DWORD>(GetWindowLongW(main, GWL_STYLE));
  // The mask names the maximize box and the sizing border too, so the comparison fails if either
  // is present. Bits the system or ShowWindow adds, such as WS_VISIBLE, are masked out.
  EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME),
            static_cast<DWORD>(WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX));
  EXPECT_TRUE(IsWindowVisible(main));
  const CreationRecord* created = recorder.Of(main);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->style, static_cast<DWORD>(WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX));
  // The system adds the window-edge bit to every captioned window.
  EXPECT_EQ(created->extendedStyle & ~static_cast<DWORD>(WS_EX_WINDOWEDGE), 0u);
  // The window is created at 0,0 and centred by a later move, so the recorded origin differs from
  // the placed one checked below.
  EXPECT_EQ(created->x, 0);
  EXPECT_EQ(created->y, 0);

  RECT client;
  GetClientRect(main, &client);
  EXPECT_EQ(client.right - client.left, 600);
  EXPECT_EQ(client.bottom - client.top, 400);

  // Works out the outer size again from plain numbers, independently of the program's OuterSize.
  RECT outer{0, 0, 600, 400};
  AdjustWindowRectEx(&outer, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, FALSE, 0);
  const int width = outer.right - outer.left;
  const int height = outer.bottom - outer.top;
  EXPECT_EQ(created->width, width);
  EXPECT_EQ(created->height, height);
  RECT placed;
  GetWindowRect(main, &placed);
  // Leaves out the cap that CentredOrigin applies, so this holds only on a screen at least as
  // large as the window.
  EXPECT_EQ(placed.left, (GetSystemMetrics(SM_CXSCREEN) - width) / 2);
  EXPECT_EQ(placed.top, (GetSystemMetrics(SM_CYSCREEN) - height) / 2);
  EXPECT_EQ(placed.right - placed.left, width);
  EXPECT_EQ(placed.bottom - placed.top, height);
}

TEST(Win32MainWindowTest, CentringPutsAWindowLargerThanTheScreenAtZero) {
  // (1024 - 606) / 2 is 209; one pixel more gives 419 / 2, which is cut to 209 as well.
  EXPECT_EQ(CentredOrigin(1024, 606), 209);
  EXPECT_EQ(CentredOrigin(1025, 606), 209);  // integer division
  EXPECT_EQ(CentredOrigin(800, 800), 0);
  EXPECT_EQ(CentredOrigin(500, 606), 0);
}

TEST_F(Win32WindowTest, ControlsAreCreatedAfterTheWindowIsShownInTableOrder) {
  std::vector<int> order;
  for (const CreationRecord& record : recorder_.records()) {
    // Only the main window's children count. The tooltip window has no parent and is passed over,
    // as is the main window.
    if (record.parent != window_->handle()) continue;
    EXPECT_TRUE(record.parentVisible) << "control " << record.menuOrId;
    order.push_back(static_cast<int>(record.menuOrId));
  }
  std::vector<int> expected;
  for (const ControlRow& row : ControlTable()) expected.push_back(row.number);
  // Comparing whole vectors catches a missing, an extra and a misplaced control alike.
  EXPECT_EQ(order, expected);
}

TEST_F(Win32WindowTest, EveryControlHasItsClassIdentifierStylesFontAndRectangle) {
  const auto font = reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT));
  for (const ExpectedForm& form : kExpectedForms) {
    SCOPED_TRACE(form.control);
    // Dereferenced unchecked, so each control in kExpectedForms must also be in the table.
    const ControlRow& row = *FindControl(form.control);
    HWND control = Control(form.control);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(GetParent(control), window_->handle());
    EXPECT_EQ(ClassOf(control), form.windowClass);
    EXPECT_EQ(GetDlgCtrlID(control), form.control);
    const CreationRecord* created = recorder_.Of(control);
    ASSERT_NE(created, nullptr);
    // Taken from the creation record, because the style of a living window may have been changed
    // by the system or the control.
    EXPECT_EQ(created->style, form.style);
    EXPECT_EQ(created->extendedStyle, form.extendedStyle);
    EXPECT_EQ(created->x, row.x);
    EXPECT_EQ(created->y, row.y);
    // The created height is not compared here, since drop-down lists are created taller than their
    // row; the next test covers it.
    EXPECT_EQ(created->width, row.width);
    EXPECT_TRUE(IsWindowVisible(control));
    EXPECT_EQ(SendMessageW(control, WM_GETFONT, 0, 0), static_cast<LRESULT>(font));

    const RECT rect = RectInParent(control);
    EXPECT_EQ(rect.left, row.x);
    EXPECT_EQ(rect.top, row.y);
    EXPECT_EQ(rect.right - rect.left, row.width);
    // Holds for the lists too: a closed drop-down list measures only its visible field, whatever
    // height it was created with.
    EXPECT_EQ(rect.bottom - rect.top, row.height);
  }
}

TEST_F(Win32WindowTest, DropDownListsAreCreatedTallerByTheVisualStylesRule) {
  // The expected height depends on the machine: 50 with visual styles in effect, 350 without. The
  // two direct calls at the end check both outcomes for a row height of 20 on any machine.
  const int expected = VisualStylesInEffect() ? 50 : 350;
  for (int list : {DataPrefixList, LineNumberList, NumberBaseList, HexFormatList}) {
    const CreationRecord* created = recorder_.Of(Control(list));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->height, expected) << list;
  }
  for (const ExpectedForm& form : kExpectedForms) {
    // Building a std::wstring makes this compare characters; two plain literals would compare as
    // pointers.
    if (form.windowClass == std::wstring(L"ComboBox")) continue;
    EXPECT_EQ(recorder_.Of(Control(form.control))->height, FindControl(form.control)->height);
  }
  EXPECT_EQ(DropDownCreationHeight(20, true), 50);
  EXPECT_EQ(DropDownCreationHeight(20, false), 350);
}

TEST_F(Win32WindowTest, ControlsStartWithTheirInitialTextsAndEmptyUncheckedValues) {
  for (const ControlRow& row : ControlTable()) {
    SCOPED_TRACE(row.number);
    if (row.kind == ControlKind::DropDownList) {
      EXPECT_EQ(SendMessageW(Control(row.number), CB_GETCOUNT, 0, 0), 0);
      // The list exists but is empty, so CB_GETCURSEL reports -1 and not the 0 of a missing
      // control.
      EXPECT_EQ(window_->ControlState(row.number), -1);
      EXPECT_EQ(window_->ControlText(row.number), u"");
    } else {
      EXPECT_EQ(TitleOf(Control(row.number)), Wide(row.initialText));
      EXPECT_EQ(window_->ControlText(row.number), row.initialText);
      EXPECT_EQ(window_->ControlState(row.number), 0);
    }
  }
  // Literal values, so that the table's own content is checked and not merely that the window
  // agrees with it.
  EXPECT_EQ(window_->ControlText(OutputField), u"hujcy");
  EXPECT_EQ(window_->ControlText(StayOnTopBox), u"T");
}

TEST_F(Win32WindowTest, OneTopmostToolTipWindowCarriesEveryControlsTip) {
  HWND tips = window_->ToolTipHandle();
  ASSERT_NE(tips, nullptr);
  EXPECT_EQ(ClassOf(tips), L"tooltips_class32");
  const CreationRecord* created = recorder_.Of(tips);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->style, static_cast<DWORD>(WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP));
  EXPECT_EQ(created->extendedStyle, static_cast<DWORD>(WS_EX_TOPMOST));
  // Having no parent, it is not destroyed along with the main window's children, which is why
  // Win32Window destroys it separately.
  EXPECT_EQ(created->parent, nullptr);
  EXPECT_NE(GetWindowLongW(tips, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  // The tip window runs our procedure in front of its own.
  EXPECT_NE(GetWindowLongPtrW(tips, GWLP_WNDPROC), GetClassLongPtrW(tips, GCLP_WNDPROC));

  // One tool for each control in the single window; a count too high would mean that a control was
  // registered twice.
  EXPECT_EQ(SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0), kControlCount);
  for (const ControlRow& row : ControlTable()) {
    EXPECT_EQ(ToolTipText(tips, window_->handle(), Control(row.number)), Wide(row.toolTip))
        << row.number;
  }
  // Counts over all recorded creations, so a second tooltip window would show even if it had been
  // destroyed since.
  int toolTipWindows = 0;
  for (const CreationRecord& record : recorder_.records()) {
    if (record.windowClass == L"tooltips_class32") ++toolTipWindows;
  }
  EXPECT_EQ(toolTipWindows, 1);
}

TEST_F(Win32WindowTest, ASecondToolTipForAControlReplacesItsText) {
  // The ampersand has to come back unchanged; TTS_NOPREFIX keeps the tooltip window from treating
  // it as a prefix.
  window_->SetToolTip(AutosaveBox, u"Autosave & more");
  HWND tips = window_->ToolTipHandle();
  // An unchanged count shows that the text was replaced and no second tool added.
  EXPECT_EQ(SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0), kControlCount);
  EXPECT_EQ(ToolTipText(tips, window_->handle(), Control(AutosaveBox)), L"Autosave & more");
}

TEST_F(Win32WindowTest, FilledListsHoldTheFixedItemsAndTheStoredOnesInOrder) {
  StoredSettings stored;
  // The bar separates the items, and blanks belong to them: this gives "db ", "dw" and ".byte ".
  stored.dataPrefixes = u"db |dw|.byte ";
  stored.hexTemplates = u"$%s|0x%s";
  stored.lineNumberPosition = 2;
  stored.numberBasePosition = 1;
  stored.dataPrefixPosition = 0;
  stored.hexFormatPosition = 5;  // beyond the list: nothing selected
  FillLists(*window_, stored);

  // Reads the items straight from the control, in list order. CB_GETLBTEXT is told no buffer size,
  // so the items used here must stay below 64 characters.
  auto items = [&](int list) {
    std::vector<Text> texts;
    HWND handle = Control(list);
    const auto count = SendMessageW(handle, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      wchar_t text[64] = {};
      SendMessageW(handle, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      texts.push_back(TextOfWide(text));
    }
    return texts;
  };
  EXPECT_EQ(items(LineNumberList),
            (std::vector<Text>{u"No line number", u"Number first", u"Number after ;"}));
  EXPECT_EQ(items(NumberBaseList), (std::vector<Text>{u"Bin", u"Dec", u"Hex"}));
  EXPECT_EQ(items(DataPrefixList), (std::vector<Text>{u"db ", u"dw", u".byte "}));
  EXPECT_EQ(window_->ControlState(LineNumberList), 2);
  EXPECT_EQ(window_->ControlText(LineNumberList), u"Number after ;");
  EXPECT_EQ(window_->ControlState(NumberBaseList), 1);
  // A selected item's trailing blank is part of its text.
  EXPECT_EQ(window_->ControlText(DataPrefixList), u"db ");
  EXPECT_EQ(window_->ControlState(HexFormatList), -1);
  EXPECT_EQ(window_->ControlText(HexFormatList), u"");
}

TEST_F(Win32WindowTest, ListSelectionsOutsideTheListSelectNothing) {
  struct Case {
    // The value given to SetControlState; read is what ControlState must then return, and text the
    // selected item's text.
    int32_t state;
    int32_t read;
    const char16_t* text;
  };
  for (const char16_t* item : {u"Bin", u"Dec", u"Hex"}) {
    window_->AddListItem(NumberBaseList, -1, item);  // -1 appends
  }
  // The order matters, as the cases run on one list: 3, -1 and -5 each follow a valid selection,
  // so they must clear it and not merely leave an empty one.
  const Case cases[] = {{1, 1, u"Dec"}, {2, 2, u"Hex"}, {3, -1, u""},  {0, 0, u"Bin"},
                        {-1, -1, u""},  {2, 2, u"Hex"}, {-5, -1, u""}, {INT32_MAX, -1, u""}};
  for (const Case& c : cases) {
    window_->SetControlState(NumberBaseList, c.state);
    EXPECT_EQ(window_->ControlState(NumberBaseList), c.read) << c.state;
    EXPECT_EQ(window_->ControlText(NumberBaseList), c.text) << c.state;
  }
  // An empty list selects nothing, whatever it is given.
  window_->SetControlState(HexFormatList, 0);
  EXPECT_EQ(window_->ControlState(HexFormatList), -1);
}

TEST_F(Win32WindowTest, CheckBoxesAreCheckedByAnyValueButZero) {
  // The 0 after a 1 shows that a box is unchecked again. 2 has to read back as 1, because only
  // checked and unchecked are ever sent to the box.
  const std::pair<int32_t, int32_t> cases[] = {{1, 1}, {0, 0}, {-1, 1}, {2, 1}, {INT32_MIN, 1}};
  for (const auto& [state, read] : cases) {
    window_->SetControlState(ArrayModeBox, state);
    EXPECT_EQ(window_->ControlState(ArrayModeBox), read) << state;
  }
}

TEST_F(Win32WindowTest, TextFieldsTakeAnyTextFromTheProgram) {
  // Digits-only fields filter typing, not what the program puts in.
  window_->SetControlText(BytesPerLineField, u"abc");
  EXPECT_EQ(window_->ControlText(BytesPerLineField), u"abc");
  window_->SetControlText(BinaryPrefixField, u"");
  EXPECT_EQ(window_->ControlText(BinaryPrefixField), u"");
  // Six UTF-16 units, with a surrogate pair and a trailing blank, all of which have to survive the
  // way in and back.
  const Text wide = u"\u00e4\u20ac \U0001F600 ";
  window_->SetControlText(BinaryPrefixField, wide);
  EXPECT_EQ(window_->ControlText(BinaryPrefixField), wide);
  // Each line has 44 units, so the loop stops after 4546 lines, at 200024 units.
  Text lines;
  while (lines.size() < 200000) lines += u"db $01,$02,$03,$04,$05,$06,$07,$08,$09,$0A\r\n";
  window_->SetControlText(OutputField, lines);
  EXPECT_EQ(window_->ControlText(OutputField), lines);
  EXPECT_EQ(window_->ControlState(BytesPerLineField), 0);
}

TEST_F(Win32WindowTest, ABigTextLeavesTheFieldsClassStylesAndPaintingAsTheyWere) {
  HWND field = window_->ControlHandle(OutputField);
  // WM_SETREDRAW works on the WS_VISIBLE bit, so a redraw left switched off would show up in the
  // style compared below.
  const LONG_PTR style = GetWindowLongPtrW(field, GWL_STYLE);
  const LONG_PTR extended = GetWindowLongPtrW(field, GWL_EXSTYLE);
  Text lines;
  while (lines.size() < 100000) lines += u"db $01,$02,$03,$04,$05,$06,$07,$08,$09,$0A\r\n";
  window_->SetControlText(OutputField, lines);
  EXPECT_EQ(window_->ControlText(OutputField), lines);
  EXPECT_EQ(GetWindowLongPtrW(field, GWL_STYLE), style);
  EXPECT_EQ(GetWindowLongPtrW(field, GWL_EXSTYLE), extended);
  EXPECT_TRUE(IsWindowVisible(field));
  // The new text is to be painted, and redrawing is on again: a later change is painted too.
  EXPECT_TRUE(GetUpdateRect(field, nullptr, FALSE));
  // Empties the update region, so that the next check can succeed only through the edit that
  // follows.
  ValidateRect(field, nullptr);
  // Puts the caret at the start, so the inserted letter changes text at the top of the field.
  SendMessageW(field, EM_SETSEL, 0, 0);
  SendMessageW(field, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L"x"));
  EXPECT_TRUE(GetUpdateRect(field, nullptr, FALSE));
  wchar_t className[16] = {};
  GetClassNameW(field, className, 16);
  EXPECT_STREQ(className, L"Edit");
}

TEST_F(Win32WindowTest, BusyShowsTheWaitCursorUntilItEnds) {
  HCURSOR arrow = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  // Gives the test a known cursor to return to, whatever was set before.
  SetCursor(arrow);
  window_->SetBusy(true);
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT)));
  window_->SetBusy(true);  // still busy: the cursor to go back to stays the arrow
  window_->SetBusy(false);
  EXPECT_EQ(GetCursor(), arrow);
  window_->SetBusy(false);
  EXPECT_EQ(GetCursor(), arrow);
}

TEST_F(Win32WindowTest, ControlsThatDoNotExistAreIgnored) {
  // -1 fails ControlHandle's sign check; the larger numbers have no handle either, so each call
  // must return early.
  for (int control : {-1, 13, 1000}) {
    window_->SetControlText(control, u"x");
    window_->SetControlState(control, 1);
    window_->AddListItem(control, 0, u"x");
    window_->SetToolTip(control, u"x");
    EXPECT_EQ(window_->ControlText(control), u"");
    EXPECT_EQ(window_->ControlState(control), 0);
  }
  // This control exists but is not a list. The kind check has to stop the call, and the field
  // keeps its initial "10".
  window_->AddListItem(BytesPerLineField, 0, u"x");
  EXPECT_EQ(window_->ControlText(BytesPerLineField), u"10");
}

TEST_F(Win32WindowTest, StayOnTopSwitchesTheTopmostStyle) {
  window_->SetStayOnTop(true);
  // Read back from the system, since the window keeps no flag of its own for this state.
  EXPECT_NE(GetWindowLongW(window_->handle(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  window_->SetStayOnTop(false);
  EXPECT_EQ(GetWindowLongW(window_->handle(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
}

// Refuses the creation of windows of one class (by name) or of one control identifier while it
// lives, as when the system runs out of resources.
class CreationBlocker {
 public:
  // A null class name or an id of -1 switches that condition off. The values are set before the
  // hook is installed, because it may run from then on.
  CreationBlocker(const wchar_t* windowClass, INT_PTR id) {
    windowClass_ = windowClass;
    id_ = id;
    // Hooks the current thread only, so windows created by other threads are not touched.
    hook_ = SetWindowsHookExW(WH_CBT, &CreationBlocker::Hook, nullptr, GetCurrentThreadId());
  }
  ~CreationBlocker() { UnhookWindowsHookEx(hook_); }
  CreationBlocker(const CreationBlocker&) = delete;
  CreationBlocker& operator=(const CreationBlocker&) = delete;

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
      const CREATESTRUCTW& cs = *reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs;
      // The class may be given as an atom instead of a name. Its high word is then zero, and
      // reading it as a string would use a bad address.
      const bool named = HIWORD(reinterpret_cast<ULONG_PTR>(cs.lpszClass)) != 0;
      // A non-zero result makes the system refuse the window, and CreateWindowExW returns null.
      if (windowClass_ != nullptr && named && std::wstring(cs.lpszClass) == windowClass_) return 1;
      // For a child window hMenu holds the control identifier. The parent check keeps a top-level
      // window's menu handle from being taken for one.
      if (cs.hwndParent != nullptr && reinterpret_cast<INT_PTR>(cs.hMenu) == id_) return 1;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }

  // Static because a hook procedure gets no pointer to its object; two blockers alive at once
  // would share these values.
  static inline const wchar_t* windowClass_ = nullptr;
  static inline INT_PTR id_ = -1;
  HHOOK hook_;
};

TEST(Win32MainWindowTest, AWindowThatCannotBeCreatedLeavesNoClassBehind) {
  Win32Window window(TestResources());
  {
    // The inner scope removes the hook before the checks below, so that it affects Open alone.
    CreationBlocker blocker(kMainWindowClass, -1);
    EXPECT_FALSE(window.Open(kMainWindowFrame));
  }
  EXPECT_EQ(window.handle(), nullptr);
  WNDCLASSEXW registered{};
  registered.cbSize = sizeof(registered);
  // The class was registered before the creation failed, so Open has to take it back.
  EXPECT_FALSE(GetClassInfoExW(GetModuleHandleW(nullptr), kMainWindowClass, &registered));
  // Must do nothing, as there is no main window to hold the control.
  window.CreateControl(*FindControl(OutputField));
  EXPECT_EQ(window.ControlHandle(OutputField), nullptr);
  window.Destroy();
}

TEST(Win32MainWindowTest, AControlThatCannotBeCreatedIsLeftOutQuietly) {
  auto window = std::make_unique<Win32Window>(TestResources());
  ASSERT_TRUE(window->Open(kMainWindowFrame));
  {
    CreationBlocker blocker(nullptr, NumberBaseList);
    for (const ControlRow& row : ControlTable()) {
      window->CreateControl(row);
      window->SetToolTip(row.number, row.toolTip);
    }
  }
  EXPECT_EQ(window->ControlHandle(NumberBaseList), nullptr);
  EXPECT_NE(window->ControlHandle(HexFormatList), nullptr);
  // One tool fewer: the control that was refused has no tip, while the others keep theirs.
  EXPECT_EQ(SendMessageW(window->ToolTipHandle(), TTM_GETTOOLCOUNT, 0, 0), kControlCount - 1);
  window->AddListItem(NumberBaseList, 0, u"Bin");
  window->SetControlState(NumberBaseList, 0);
  // 0 and not -1, because the list does not exist; a living list without a selection would give
  // -1.
  EXPECT_EQ(window->ControlState(NumberBaseList), 0);
  EXPECT_EQ(window->ControlText(NumberBaseList), u"");
}

TEST(Win32MainWindowTest, AWindowThatWasNeverOpenedIsSafeToUse) {
  // Open is never called, so each operation meets a null window_ or an empty list of controls.
  Win32Window window(TestResources());
  EXPECT_EQ(window.ControlText(OutputField), u"");
  window.SetStayOnTop(true);
  window.CreateControl(*FindControl(OutputField));
  EXPECT_EQ(window.ControlHandle(OutputField), nullptr);
  window.Destroy();
}

}  // namespace
}  // namespace vx
