// The keys of "vxt.ini" that hold the desktop program's options: each one's group, name, the
// control it belongs to and how it is stored. The desktop program loads and saves them from this
// table, and vxt reads a settings file's options (and its styles' groups) by the same names.
#pragma once

#include <array>

#include "ui/controls.h"

namespace vx {

inline constexpr char16_t kGeneralGroup[] = u"general";
inline constexpr char16_t kUserGroup[] = u"user";

// How a key's value belongs to its control.
enum class StoredAs {
  ListItems,     // the "|"-separated items of a list; read only, never written back
  ListPosition,  // the position of a list's selected item
  FieldText,     // the text of a field
  BoxState,      // the check state of a box (0 or 1)
};

struct SettingsKey {
  const char16_t* group;
  const char16_t* name;
  Control control;
  StoredAs storedAs;
  // What a field shows when its key is missing: the program's own defaults, which differ from
  // the controls' initial texts ("numberstart" gives "10" where the field starts at "0").
  const char16_t* missingText = u"";
};

inline constexpr SettingsKey kDataPrefixesKey{kGeneralGroup, u"dbstyle", DataPrefixList,
                                              StoredAs::ListItems};
inline constexpr SettingsKey kHexTemplatesKey{kGeneralGroup, u"hext", HexFormatList,
                                              StoredAs::ListItems};
inline constexpr SettingsKey kBinaryPrefixKey{kGeneralGroup, u"binprefix", BinaryPrefixField,
                                              StoredAs::FieldText};
inline constexpr SettingsKey kLineNumberKey{kUserGroup, u"linenum", LineNumberList,
                                            StoredAs::ListPosition};
inline constexpr SettingsKey kNumberBaseKey{kUserGroup, u"nbase", NumberBaseList,
                                            StoredAs::ListPosition};
inline constexpr SettingsKey kDataPrefixKey{kUserGroup, u"dprefix", DataPrefixList,
                                            StoredAs::ListPosition};
inline constexpr SettingsKey kHexFormatKey{kUserGroup, u"hexf", HexFormatList,
                                           StoredAs::ListPosition};
inline constexpr SettingsKey kAutosaveKey{kUserGroup, u"autosave", AutosaveBox, StoredAs::BoxState};
inline constexpr SettingsKey kStayOnTopKey{kUserGroup, u"ontop", StayOnTopBox, StoredAs::BoxState};
inline constexpr SettingsKey kArrayModeKey{kUserGroup, u"array", ArrayModeBox, StoredAs::BoxState};
inline constexpr SettingsKey kDecimalWidthKey{kUserGroup, u"decimalz", DecimalWidthField,
                                              StoredAs::FieldText, u"0"};
inline constexpr SettingsKey kBytesPerLineKey{kUserGroup, u"bpl", BytesPerLineField,
                                              StoredAs::FieldText, u"10"};
inline constexpr SettingsKey kLineStartKey{kUserGroup, u"numberstart", StartFromField,
                                           StoredAs::FieldText, u"10"};
inline constexpr SettingsKey kLineStepKey{kUserGroup, u"numberstep", NumberStepField,
                                          StoredAs::FieldText, u"1"};

// Every key, in the order they are saved: a key missing from the file is added in this order,
// the groups first to last.
inline constexpr std::array kSettingsKeys{
    kDataPrefixesKey, kHexTemplatesKey, kBinaryPrefixKey, kLineNumberKey, kNumberBaseKey,
    kDataPrefixKey,   kHexFormatKey,    kAutosaveKey,     kStayOnTopKey,  kArrayModeKey,
    kDecimalWidthKey, kBytesPerLineKey, kLineStartKey,    kLineStepKey,
};

}  // namespace vx
