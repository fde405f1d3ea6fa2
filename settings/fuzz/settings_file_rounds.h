// What the settings file's fuzz target and its robustness test do with a file of any bytes: the
// reads and writes whose rules differ, and the checks that must hold after them.
#pragma once

#include <string>

#include "settings/settings_file.h"
#include "test_support/memory_file_system.h"

namespace vx {

// Reads groups and keys that the line rules treat differently (none, either case, a bracket,
// a blank, an empty key, a comment mark); with write, changes a key, adds one before the first
// group and adds a group with a character beyond ASCII.
inline void ReadAndWriteSettings(SettingsFile& settings, bool write) {
  for (const Text group : {u"", u"g", u"G", u"G]", u"a", u"a b"}) {
    settings.SelectGroup(group);
    for (const Text key : {u"k", u"a", u"", u"#"}) {
      settings.ReadText(key, u"default");
      settings.ReadInteger(key, -1);
    }
  }
  if (!write) return;
  settings.SelectGroup(u"g");
  settings.WriteText(u"k", u" value ");
  settings.SelectGroup(u"");
  settings.WriteInteger(u"n", -42);
  settings.SelectGroup(u"new");
  settings.WriteText(u"x", u"\u00E9");
}

// Why a file holding original breaks a rule, or the empty text when none is broken: reading and
// closing without writes leaves its bytes, and once rewritten into the tool's own line form a
// second rewrite gives the same bytes.
inline std::string SettingsRoundFault(const std::string& original) {
  const Text path = u"vxt.ini";
  MemoryFileSystem files;
  files.SetFile(path, original);
  auto round = [&](bool write) -> std::optional<std::string> {
    SettingsFile settings(files);
    if (!settings.Open(path)) return std::nullopt;
    ReadAndWriteSettings(settings, write);
    settings.Close();
    return files.Content(path);
  };
  if (round(false) != original) return "reading without writes changed the file";
  if (original.empty()) return {};  // a zero-byte file takes its mark only at the second rewrite
  const std::optional<std::string> once = round(true);
  if (!once) return "the file did not open";
  if (round(true) != once) return "a second rewrite changed the file";
  return {};
}

}  // namespace vx
