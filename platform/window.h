// The window seam: MainWindow with its controls, their values, the events that user actions
// raise, and the message box. Implemented for Win32 and, without pixels, headless.
#pragma once

#include <cstdint>

#include "core/text.h"

namespace vx {

enum class ControlKind { DropDownList, TextField, CheckBox };

// Kind-specific style bits of a control, mapped by each platform to its own.
enum ControlStyle : uint32_t {
  kStyleNone = 0,
  kStyleDigitsOnly = 1u << 0,
  kStyleCentered = 1u << 1,
  kStyleRightAligned = 1u << 2,
  kStyleMultiLine = 1u << 3,
  kStyleAutoVScroll = 1u << 4,
  kStyleVScroll = 1u << 5,
  kStyleHScroll = 1u << 6,
};

// What MainWindow is opened with.
struct WindowFrame {
  const char16_t* title;
  int clientWidth;  // the client area in pixels
  int clientHeight;
};

// One row of the control table: everything a platform needs to create the control.
struct ControlRow {
  int number;  // the control identifier, from 0
  const char16_t* name;
  ControlKind kind;
  int x, y, width, height;      // pixels in MainWindow's client area
  const char16_t* initialText;  // the text of a field, the label of a check box; empty for lists
  uint32_t style;               // ControlStyle bits
  const char16_t* toolTip;
};

// What WaitEvent took. None: it dispatched a window message instead of taking an event.
enum class EventKind { None, Control, Drop, Close };

class Window {
 public:
  virtual ~Window() = default;

  // Opens MainWindow with the frame's title and client area, centred and shown; false when it
  // cannot be opened.
  virtual bool Open(const WindowFrame& frame) = 0;
  // Creates one control, visible, from its table row. A failure is not reported.
  virtual void CreateControl(const ControlRow& row) = 0;
  // Attaches text as the control's tooltip, replacing an earlier one.
  virtual void SetToolTip(int control, const Text& text) = 0;
  // Makes the control accept dropped file lists (as a copy). A failure is not reported.
  virtual void AcceptFileDrops(int control) = 0;

  // A text field's text; a list's selected item (empty when none); a check box's label.
  virtual Text ControlText(int control) = 0;
  // Replaces a text field's whole text. Raises no event.
  virtual void SetControlText(int control, const Text& text) = 0;
  // A list's selected position (-1: none); a check box's 1 or 0; 0 for a text field.
  virtual int32_t ControlState(int control) = 0;
  // Selects a list position (any position outside the list selects nothing); checks a check box
  // for any non-zero value. Raises no event.
  virtual void SetControlState(int control, int32_t state) = 0;
  // Inserts an item into a list at position. Raises no event.
  virtual void AddListItem(int control, int32_t position, const Text& text) = 0;

  // Makes MainWindow topmost or not.
  virtual void SetStayOnTop(bool on) = 0;
  // Shows that the program is at work (the wait cursor) until SetBusy(false) restores what was
  // shown before; nothing else about the window changes.
  virtual void SetBusy(bool busy) = 0;

  // Releases the data of the event taken last, then takes the oldest queued event or blocks
  // until a window message arrives and dispatches it (None).
  virtual EventKind WaitEvent() = 0;
  // The control of the last Control event taken.
  virtual int EventControl() const = 0;
  // The paths of the Drop event being handled, joined by LF; empty when it carries none.
  virtual Text DroppedFiles() = 0;
  // The Escape test: true when the key is down now and was pressed since the previous test.
  virtual bool EscapePressed() = 0;

  // Shows message in a modal box titled "Error" and returns when the user has closed it.
  virtual void ShowError(const Text& message) = 0;

  // Shutdown: destroys the tooltip window, MainWindow and its controls (revoking the drop
  // target) and releases what the window held. Safe when Open failed.
  virtual void Destroy() = 0;
};

}  // namespace vx
