#include "ui/stored_settings.h"

#include "ui/controls.h"
#include "ui/settings_keys.h"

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

// Calls visit with each key of the table, its group selected.
template <typename Visit>
void ForEachKey(SettingsFile& settings, Visit visit) {
  TextView group;
  for (const SettingsKey& key : kSettingsKeys) {
    if (key.group != group) {
      group = key.group;
      settings.SelectGroup(key.group);
    }
    visit(key);
  }
}

// Where the items of a list and the position of its selected item are kept.
Text& ItemsOf(StoredSettings& stored, Control list) {
  return list == DataPrefixList ? stored.dataPrefixes : stored.hexTemplates;
}

int32_t& PositionOf(StoredSettings& stored, Control list) {
  switch (list) {
    case LineNumberList:
      return stored.lineNumberPosition;
    case NumberBaseList:
      return stored.numberBasePosition;
    case DataPrefixList:
      return stored.dataPrefixPosition;
    default:
      return stored.hexFormatPosition;
  }
}

}  // namespace

StoredSettings LoadSettings(SettingsFile& settings, Window& window, const Text& path) {
  StoredSettings stored;
  if (!settings.Open(path)) {
    settings.Close();
    return stored;
  }
  ForEachKey(settings, [&](const SettingsKey& key) {
    switch (key.storedAs) {
      case StoredAs::ListItems:
        ItemsOf(stored, key.control) = settings.ReadText(key.name, u"");
        break;
      case StoredAs::ListPosition:
        PositionOf(stored, key.control) = settings.ReadInteger(key.name, 0);
        break;
      case StoredAs::FieldText:
        window.SetControlText(key.control, settings.ReadText(key.name, key.missingText));
        break;
      case StoredAs::BoxState:
        window.SetControlState(key.control, settings.ReadInteger(key.name, 0));
        break;
    }
  });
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
  ForEachKey(settings, [&](const SettingsKey& key) {
    switch (key.storedAs) {
      case StoredAs::ListItems:  // the lists are the user's, edited by hand
        break;
      case StoredAs::ListPosition:
      case StoredAs::BoxState:
        settings.WriteInteger(key.name, window.ControlState(key.control));
        break;
      case StoredAs::FieldText:
        settings.WriteText(key.name, window.ControlText(key.control));
        break;
    }
  });
  settings.Close();
}

}  // namespace vx
