// The conversion engine on a 64 MiB random input, into each sink, in each base. Rates are bytes
// of input per second. Each case is followed by a plain memcpy of an output of the same size, so
// that the ratio stays readable on a noisy machine.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/include_text.h"

namespace vx {
namespace {

constexpr size_t kInputSize = size_t{64} << 20;

const std::vector<uint8_t>& Input() {
  static const std::vector<uint8_t> input = [] {
    std::vector<uint8_t> bytes(kInputSize);
    std::mt19937_64 random(42);
    for (size_t i = 0; i < bytes.size(); i += 8) {
      const uint64_t word = random();
      std::memcpy(bytes.data() + i, &word, 8);
    }
    return bytes;
  }();
  return input;
}

ConversionOptions Options(NumberBase base) {
  ConversionOptions options;
  options.dataPrefix = u"db ";
  options.bytesPerLine = 16;
  options.arrayMode = true;
  options.numberBase = base;
  options.binaryPrefix = u"%";
  options.hexTemplates = u"0x%s";
  options.hexFormatIndex = 0;
  return options;
}

// The size in bytes of the output of each sink, measured once.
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

size_t TextBytes(const ConversionOptions& options) {
  return BuildIncludeText(Input(), options).size() * sizeof(char16_t);
}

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
    BufferSource source(input);
    BuildIncludeText(source, options, sink);
    sink.Finish();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
  state.counters["output_bytes"] = static_cast<double>(written / state.iterations());
}

// A fresh text for each run, as a conversion builds it.
void TextSinkFresh(benchmark::State& state, NumberBase base) {
  const ConversionOptions options = Options(base);
  const std::vector<uint8_t>& input = Input();
  for (auto _ : state) {
    Text text = BuildIncludeText(input, options);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}

// One text kept from run to run, so that the figure shows the engine rather than the cost of
// fresh memory pages.
void TextSinkReused(benchmark::State& state, NumberBase base) {
  const ConversionOptions options = Options(base);
  const std::vector<uint8_t>& input = Input();
  TextSink sink;
  for (auto _ : state) {
    sink.text().clear();
    BufferSource source(input);
    BuildIncludeText(source, options, sink);
    benchmark::DoNotOptimize(sink.text().data());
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

void RegisterAll() {
  const struct {
    const char* name;
    NumberBase base;
  } bases[] = {{"hex", NumberBase::Hexadecimal},
               {"decimal", NumberBase::Decimal},
               {"binary", NumberBase::Binary}};
  for (const auto& base : bases) {
    const std::string name = base.name;
    const ConversionOptions options = Options(base.base);
    benchmark::RegisterBenchmark(("utf8_sink/" + name).c_str(), Utf8Sink, base.base)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("memcpy_utf8_size/" + name).c_str(), Memcpy, Utf8Size(options))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("text_sink/" + name).c_str(), TextSinkFresh, base.base)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("text_sink_reused/" + name).c_str(), TextSinkReused, base.base)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("memcpy_text_size/" + name).c_str(), Memcpy, TextBytes(options))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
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
