// Loading a settings file whose two hand-written lists hold many items, as start-up does: the
// file read and parsed, the controls filled, the four lists filled through a headless window.
// The goal is a list of 1 M items loaded in well under a second.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/headless/headless_window.h"
#include "settings/settings_file.h"
#include "test_support/memory_file_system.h"
#include "ui/controls.h"
#include "ui/stored_settings.h"

namespace vx {
namespace {

// "dbstyle" with items "db 0".."db N-1" and "hext" with N templates "0x%s".
std::string SettingsWithLists(int64_t items) {
  std::string prefixes, templates;
  for (int64_t i = 0; i < items; ++i) {
    if (i > 0) {
      prefixes += '|';
      templates += '|';
    }
    prefixes += "db " + std::to_string(i);
    templates += "0x%s";
  }
  return "[general]\ndbstyle=" + prefixes + "\nhext=" + templates + "\n[user]\ndprefix=1\n";
}

void BM_LoadSettingsLists(benchmark::State& state) {
  MemoryFileSystem files;
  files.SetFile(u"vxt.ini", SettingsWithLists(state.range(0)));
  for (auto _ : state) {
    HeadlessWindow window;
    window.Open(kMainWindowFrame);
    for (const ControlRow& row : ControlTable()) window.CreateControl(row);
    SettingsFile settings(files);
    const StoredSettings stored = LoadSettings(settings, window);
    FillLists(window, stored);
    benchmark::DoNotOptimize(window.ControlState(DataPrefixList));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}

BENCHMARK(BM_LoadSettingsLists)->Arg(80'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vx

BENCHMARK_MAIN();
