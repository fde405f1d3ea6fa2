// The engine's line kernels in process, per shape and kernel, against the slot path (the
// "scalar" kernel) and the floor: reading the input and producing a text of the same size in
// 64 KiB blocks. Rates are bytes of input per second; a kernel this processor does not run is
// reported as skipped. Compare the rates of one shape with each other and with its floor.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_input.h"
#include "core/engine_outputs.h"
#include "core/include_text.h"
#include "core/include_text_engine.h"
#include "core/include_text_plan.h"
#include "core/line_kernels.h"

namespace vx {
namespace {

constexpr size_t kInputSize = size_t{64} << 20;
constexpr size_t kBlock = size_t{1} << 16;

const std::vector<uint8_t>& Input() {
  static const std::vector<uint8_t> input = RandomInput(kInputSize);
  return input;
}

// The input in blocks of 64 KiB, as a file is read.
using BlockSource = BlockInput<kBlock>;

ConversionOptions Shape(char shape) {
  ConversionOptions options;
  options.bytesPerLine = 16;
  switch (shape) {
    case 'a':  // -b hex -x 0x%s -n 16 --array -p ''
      options.numberBase = NumberBase::Hexadecimal;
      options.hexTemplates = u"0x%s";
      options.hexFormatIndex = 0;
      options.arrayMode = true;
      break;
    case 'b':  // the desktop program's defaults
      options.bytesPerLine = 10;
      break;
    case 'c':  // -b dec -p '.byte ' -n 16
      options.numberBase = NumberBase::Decimal;
      options.dataPrefix = u".byte ";
      break;
    case 'd':  // -b bin -p 'db ' -n 16 --array
      options.dataPrefix = u"db ";
      options.arrayMode = true;
      break;
    default:  // -b dec -w 3 -p 'db ' -n 16 -l first
      options.numberBase = NumberBase::Decimal;
      options.decimalWidth = 3;
      options.dataPrefix = u"db ";
      options.lineNumberMode = LineNumberMode::NumberFirst;
  }
  return options;
}

size_t Convert(const Plan<char>& plan) {
  size_t written = 0;
  Utf8ChunkSink sink(
      [&](std::string_view chunk) {
        written += chunk.size();
        benchmark::DoNotOptimize(chunk.data());
        return true;
      },
      kBlock);
  Utf8Output output(sink);
  BlockSource source(Input());
  Engine<char, Utf8Output>(plan, output).Run(source);
  sink.Finish();
  return written;
}

void Kernel(benchmark::State& state, char shape, KernelIsa isa) {
  if (!CanRunKernels(isa)) {
    state.SkipWithError(
        (std::string("not run: this processor lacks ") + KernelIsaName(isa)).c_str());
    return;
  }
  Plan<char> plan = MakePlan<char>(Shape(shape));
  plan.kernel = PlanLineKernel(plan, isa);
  if (isa != KernelIsa::Scalar && plan.kernel.write == nullptr) {
    state.SkipWithError("no kernel of this isa for the shape: the slot path writes it");
    return;
  }
  size_t written = 0;
  for (auto _ : state) written = Convert(plan);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kInputSize));
  state.counters["text_bytes"] = static_cast<double>(written);
}

// Reads every input byte and fills the text's size in blocks of 64 KiB.
void Floor(benchmark::State& state, char shape) {
  const size_t textBytes = Convert(MakePlan<char>(Shape(shape)));
  std::vector<char> block(kBlock);
  for (auto _ : state) {
    uint64_t sum = 0;
    for (uint8_t byte : Input()) sum += byte;
    benchmark::DoNotOptimize(sum);
    for (size_t done = 0; done < textBytes; done += kBlock) {
      std::memset(block.data(), static_cast<int>(done), kBlock);
      benchmark::DoNotOptimize(block.data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kInputSize));
}

void Register() {
  for (const char shape : {'a', 'b', 'c', 'd', 'e'}) {
    const std::string name = std::string("shape_") + shape + "/";
    benchmark::RegisterBenchmark((name + "floor").c_str(), Floor, shape)
        ->Unit(benchmark::kMillisecond);
    for (const KernelIsa isa : {KernelIsa::Scalar, KernelIsa::Avx2, KernelIsa::Avx512}) {
      benchmark::RegisterBenchmark((name + KernelIsaName(isa)).c_str(), Kernel, shape, isa)
          ->Unit(benchmark::kMillisecond);
    }
  }
}

const bool registered = (Register(), true);

}  // namespace
}  // namespace vx

BENCHMARK_MAIN();
