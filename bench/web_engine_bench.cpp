// The web build's engine under node: each shape's text written by the slot path and by the
// WebAssembly SIMD line writer, side by side in one run, from a random input in memory to a sink
// that only counts. Built by bench/web_engine_bench.sh (preset web), which runs it:
//   node vx_web_engine_bench.js [MIB [RUNS]]
// Prints, per shape, the best time of each path, its speed in MiB of input per second and the
// ratio of the SIMD writer's speed to the slot path's (a shape the writer does not cover shows
// the slot path twice).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <span>
#include <string_view>
#include <vector>

#include "core/include_text.h"
#include "core/line_kernels.h"

namespace vx {
namespace {

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  std::span<const uint8_t> NextBlock() override {
    const size_t size = std::min(kBlock, bytes_.size() - next_);
    const auto block = bytes_.subspan(next_, size);
    next_ += size;
    return block;
  }

 private:
  static constexpr size_t kBlock = size_t{1} << 20;
  std::span<const uint8_t> bytes_;
  size_t next_ = 0;
};

struct Shape {
  const char* name;
  NumberBase base;
  const char16_t* templates;
  const char16_t* prefix;
  int32_t perLine;
  bool arrayMode;
};

ConversionOptions OptionsOf(const Shape& shape) {
  ConversionOptions options;
  options.numberBase = shape.base;
  options.hexTemplates = shape.templates;
  options.hexFormatIndex = 0;
  options.dataPrefix = shape.prefix;
  options.binaryPrefix = u"%";
  options.bytesPerLine = shape.perLine;
  options.arrayMode = shape.arrayMode;
  return options;
}

// The time of one conversion of input under options with kernels of at most isa.
double Seconds(const std::vector<uint8_t>& input, const ConversionOptions& options, KernelIsa isa) {
  LimitKernels(isa);
  MemorySource source(input);
  size_t units = 0;
  Utf8ChunkSink sink(
      [&](std::string_view chunk) {
        units += chunk.size();
        return true;
      },
      size_t{1} << 20);
  const auto start = std::chrono::steady_clock::now();
  BuildIncludeText(source, options, sink);
  if (!sink.Finish() || units == 0) std::abort();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int Run(int mib, int runs) {
  std::vector<uint8_t> input(static_cast<size_t>(mib) << 20);
  std::mt19937 random(1);
  for (uint8_t& byte : input) byte = static_cast<uint8_t>(random());
  const Shape shapes[] = {
      {"-b hex -x 0x%s -n 16 --array -p ''", NumberBase::Hexadecimal, u"0x%s", u"", 16, true},
      {"-b hex -x 0x%s -n 64 --array -p ''", NumberBase::Hexadecimal, u"0x%s", u"", 64, true},
      {"-b hex -x '$%s' -n 32 -p 'db '", NumberBase::Hexadecimal, u"$%s", u"db ", 32, false},
      {"-b hex -n 16 --array -p ''", NumberBase::Hexadecimal, u"", u"", 16, true},
      {"-b bin -p 'db ' -n 16 --array", NumberBase::Binary, u"", u"db ", 16, true},
      {"-b dec -p '.byte ' -n 16", NumberBase::Decimal, u"", u".byte ", 16, false},
  };
  std::printf("input %d MiB, best of %d; MiB of input per second\n", mib, runs);
  for (const Shape& shape : shapes) {
    const ConversionOptions options = OptionsOf(shape);
    // Each path once first, so that the engine has compiled the code of both; then the two in
    // turn, so that both meet the same load of the machine.
    Seconds(input, options, KernelIsa::Scalar);
    Seconds(input, options, KernelIsa::Simd128);
    double slot = 1e30;
    double simd = 1e30;
    for (int run = 0; run < runs; ++run) {
      slot = std::min(slot, Seconds(input, options, KernelIsa::Scalar));
      simd = std::min(simd, Seconds(input, options, KernelIsa::Simd128));
    }
    std::printf("%-36s slot path %6.0f   simd128 %6.0f   simd128 / slot path %.2f\n", shape.name,
                mib / slot, mib / simd, slot / simd);
  }
  return 0;
}

}  // namespace
}  // namespace vx

int main(int argc, char** argv) {
  const int mib = argc > 1 ? std::atoi(argv[1]) : 64;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  return vx::Run(mib > 0 ? mib : 64, runs > 0 ? runs : 5);
}
