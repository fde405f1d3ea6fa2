#include "ui/stored_settings.h"

#include "ui/controls.h"

namespace vx {
namespace {

// Adds the "|"-separated items of list at positions 0, 1, 2, ..., empty items included; the list
// is cut in one pass, however many items it holds. transform gives the text each item is shown
// with.
template <typename Transform>
void AddItems(Window& window, int control, const Text& list, Transform transform) {
  if (list.empty()) return;
  uint32_t position = 0;  // counted without overflow; a window takes at most 2^31 items anyway
  for (const TextView item : SplitFields(list, u"|")) {
    window.AddListItem(control, static_cast<int32_t>(position++), transform(Text(item)));
  }
}

template <size_t N>
void AddFixedItems(Window& window, int control, const char16_t* const (&items)[N]) {
  for (size_t i = 0; i < N; ++i) window.AddListItem(control, static_cast<int32_t>(i), items[i]);
}

}  // namespace

StoredSettings LoadSettings(SettingsFile& settings, Window& window, const Text& path) {
  StoredSettings stored;
  if (!settings.Open(path)) {
    settings.Close();
    return stored;
  }
  settings.SelectGroup(u"general");
  stored.dataPrefixes = settings.ReadText(u"dbstyle", u"");
  stored.hexTemplates = settings.ReadText(u"hext", u"");
  window.SetControlText(BinaryPrefixField, settings.ReadText(u"binprefix", u""));

  settings.SelectGroup(u"user");
  stored.lineNumberPosition = settings.ReadInteger(u"linenum", 0);
  stored.numberBasePosition = settings.ReadInteger(u"nbase", 0);
  stored.dataPrefixPosition = settings.ReadInteger(u"dprefix", 0);
  stored.hexFormatPosition = settings.ReadInteger(u"hexf", 0);

  // The defaults of missing keys are the program's own and differ from the controls' initial
  // texts ("numberstart" gives "10" where the field starts at "0"); kept on purpose.
  window.SetControlText(BytesPerLineField, settings.ReadText(u"bpl", u"10"));
  window.SetControlText(StartFromField, settings.ReadText(u"numberstart", u"10"));
  window.SetControlText(NumberStepField, settings.ReadText(u"numberstep", u"1"));
  window.SetControlText(DecimalWidthField, settings.ReadText(u"decimalz", u"0"));

  window.SetControlState(AutosaveBox, settings.ReadInteger(u"autosave", 0));
  window.SetControlState(StayOnTopBox, settings.ReadInteger(u"ontop", 0));
  window.SetControlState(ArrayModeBox, settings.ReadInteger(u"array", 0));

  settings.Close();
  return stored;
}

void FillLists(Window& window, const StoredSettings& stored) {
  AddFixedItems(window, LineNumberList, kLineNumberItems);
  window.SetControlState(LineNumberList, stored.lineNumberPosition);

  AddFixedItems(window, NumberBaseList, kNumberBaseItems);
  window.SetControlState(NumberBaseList, stored.numberBasePosition);

  AddItems(window, DataPrefixList, stored.dataPrefixes, [](Text item) { return item; });
  window.SetControlState(DataPrefixList, stored.dataPrefixPosition);

  // Each template is shown as a byte looks in it.
  AddItems(window, HexFormatList, stored.hexTemplates,
           [](const Text& item) { return ReplaceAll(item, u"%s", u"BE"); });
  window.SetControlState(HexFormatList, stored.hexFormatPosition);
}

void SaveSettings(SettingsFile& settings, Window& window, const Text& path) {
  // A missing file is never created: the user makes it, and from then on it is kept up to date.
  if (!settings.Open(path)) {
    settings.Close();
    return;
  }
  settings.SelectGroup(u"general");
  settings.WriteText(u"binprefix", window.ControlText(BinaryPrefixField));

  settings.SelectGroup(u"user");
  settings.WriteInteger(u"linenum", window.ControlState(LineNumberList));
  settings.WriteInteger(u"nbase", window.ControlState(NumberBaseList));
  settings.WriteInteger(u"dprefix", window.ControlState(DataPrefixList));
  settings.WriteInteger(u"hexf", window.ControlState(HexFormatList));
  settings.WriteInteger(u"autosave", window.ControlState(AutosaveBox));
  settings.WriteInteger(u"ontop", window.ControlState(StayOnTopBox));
  settings.WriteInteger(u"array", window.ControlState(ArrayModeBox));

  settings.WriteText(u"decimalz", window.ControlText(DecimalWidthField));
  settings.WriteText(u"bpl", window.ControlText(BytesPerLineField));
  settings.WriteText(u"numberstart", window.ControlText(StartFromField));
  settings.WriteText(u"numberstep", window.ControlText(NumberStepField));
  settings.Close();
}

}  // namespace vx
