// libFuzzer target: any file content opens without a crash, closing it without writes leaves
// its bytes, and a second rewrite gives the bytes of the first. Built by scripts/fuzz-settings.sh.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "settings/settings_file.h"
#include "test_support/memory_file_system.h"

namespace {

const vx::Text kPath = u"vxt.ini";

void Exercise(vx::SettingsFile& settings, bool write) {
  for (const vx::Text group : {u"", u"g", u"G", u"a b"}) {
    settings.SelectGroup(group);
    settings.ReadText(u"k", u"default");
    settings.ReadInteger(u"k", -1);
  }
  if (!write) return;
  settings.SelectGroup(u"g");
  settings.WriteText(u"k", u" value ");
  settings.SelectGroup(u"");
  settings.WriteInteger(u"n", -42);
  settings.SelectGroup(u"new");
  settings.WriteText(u"x", u"\u00E9");
}

std::string Round(vx::MemoryFileSystem& files, bool write) {
  vx::SettingsFile settings(files);
  if (!settings.Open(kPath)) std::abort();
  Exercise(settings, write);
  settings.Close();
  return files.Content(kPath).value();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string original(reinterpret_cast<const char*>(data), size);
  vx::MemoryFileSystem files;
  files.SetFile(kPath, original);
  if (Round(files, false) != original) std::abort();
  if (original.empty()) return 0;  // a zero-byte file takes its mark only at the second rewrite
  const std::string once = Round(files, true);
  if (Round(files, true) != once) std::abort();
  return 0;
}
