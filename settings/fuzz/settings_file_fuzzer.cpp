// libFuzzer target: a settings file of any bytes opens without a crash and keeps the rules of
// SettingsRoundFault. Built with the CMake preset "fuzz".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "settings/fuzz/settings_file_rounds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string original(reinterpret_cast<const char*>(data), size);
  if (!vx::SettingsRoundFault(original).empty()) std::abort();
  return 0;
}
