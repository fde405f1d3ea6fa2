// The conversion engine on a 64 MiB random input, into each sink, in each base. Rates are bytes
// of input per second. Each sink is followed by a plain memcpy of an output of the same size
// under the same memory conditions, so that the ratio stays readable on a noisy machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_input.h"
#include "core/include_text.h"

namespace vx {
namespace {

constexpr size_t kInputSize = size_t{64} << 20;

const std::vector<uint8_t>& Input() {
  static const std::vector<uint8_t> input = RandomInput(kInputSize);
  return input;
}

ConversionOptions Options(NumberBase base) {
  ConversionOptions options;
  options.dataPrefix = u"db ";
  options.bytesPerLine = 16;
  options.arrayMode = true;
  options.numberBase = base;  // the binary prefix keeps its default "%"
  options.hexTemplates = u"0x%s";
  options.hexFormatIndex = 0;
  return options;
}

// The size of the UTF-8 output, measured once. The options are ASCII, so the UTF-16 text holds
// as many code units.
size_t Utf8Size(const ConversionOptions& options) {
  size_t size = 0;
  Utf8ChunkSink sink([&](std::string_view chunk) {
    size += chunk.size();
    return true;
  });
  BufferSource source(Input());
  BuildIncludeText(source, options, sink);
  sink.Finish();
  return size;
}

// The input in blocks of 4096 bytes, as the file reader hands it out.
using BlockSource = BlockInput<4096>;

template <class Source>
void Utf8Sink(benchmark::State& state, NumberBase base) {
  const ConversionOptions options = Options(base);
  const std::vector<uint8_t>& input = Input();
  size_t written = 0;
  for (auto _ : state) {
    Utf8ChunkSink sink([&](std::string_view chunk) {
      written += chunk.size();
      benchmark::DoNotOptimize(chunk.data());
      return true;
    });
    Source source(input);
    BuildIncludeText(source, options, sink);
    sink.Finish();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
  state.counters["output_bytes"] = static_cast<double>(written / state.iterations());
}

// One text kept from run to run (cleared, its memory kept): the engine without the cost of
// fresh memory pages.
void TextSinkReused(benchmark::State& state, NumberBase base) {
  const ConversionOptions options = Options(base);
  const std::vector<uint8_t>& input = Input();
  TextSink sink;
  sink.text().reserve(IncludeTextLengthBound(input.size(), options));
  sink.text().resize(sink.text().capacity(), u' ');  // touch every page once
  for (auto _ : state) {
    sink.text().clear();
    BufferSource source(input);
    BuildIncludeText(source, options, sink);
    benchmark::DoNotOptimize(sink.text().data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}

// A fresh text for each run, as a conversion builds it: includes the operating system's cost of
// handing out and clearing every page of it.
void TextSinkFresh(benchmark::State& state, NumberBase base) {
  const ConversionOptions options = Options(base);
  const std::vector<uint8_t>& input = Input();
  for (auto _ : state) {
    Text text = BuildIncludeText(input, options);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}

// A plain copy of size bytes between two buffers that are already in memory.
void Memcpy(benchmark::State& state, size_t size) {
  std::vector<char> from(size, 'x');
  std::vector<char> to(size, 'y');
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), size);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.counters["output_bytes"] = static_cast<double>(size);
}

// A plain copy of size bytes into freshly allocated memory, the baseline of TextSinkFresh.
void MemcpyFresh(benchmark::State& state, size_t size) {
  std::vector<char> from(size, 'x');
  for (auto _ : state) {
    std::unique_ptr<char[]> to(new char[size]);
    std::memcpy(to.get(), from.data(), size);
    benchmark::DoNotOptimize(to.get());
    benchmark::ClobberMemory();
  }
  state.counters["output_bytes"] = static_cast<double>(size);
}

template <class... Args>
void Register(const std::string& name, Args&&... args) {
  benchmark::RegisterBenchmark(name.c_str(), std::forward<Args>(args)...)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}

void RegisterAll() {
  const struct {
    const char* name;
    NumberBase base;
  } bases[] = {{"hex", NumberBase::Hexadecimal},
               {"decimal", NumberBase::Decimal},
               {"binary", NumberBase::Binary}};
  for (const auto& base : bases) {
    const std::string name = base.name;
    const size_t utf8Bytes = Utf8Size(Options(base.base));
    const size_t textBytes = utf8Bytes * sizeof(char16_t);
    Register("utf8_sink/" + name, Utf8Sink<BufferSource>, base.base);
    Register("utf8_sink_4k_blocks/" + name, Utf8Sink<BlockSource>, base.base);
    Register("memcpy_utf8_size/" + name, Memcpy, utf8Bytes);
    Register("text_sink_reused/" + name, TextSinkReused, base.base);
    Register("memcpy_text_size/" + name, Memcpy, textBytes);
    Register("text_sink_fresh/" + name, TextSinkFresh, base.base);
    Register("memcpy_fresh_text_size/" + name, MemcpyFresh, textBytes);
  }
}

}  // namespace
}  // namespace vx

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  vx::RegisterAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
