// The web build's engine under node: each shape's text written by the slot path and by the
// WebAssembly SIMD line writer, side by side in one run, from a random input in memory to a sink
// that only counts; and plain hexadecimal text (no separator) decoded by the plain reader and by
// the SIMD run reader. Built by bench/web_engine_bench.sh (preset web), which runs it:
//   node vx_web_engine_bench.js [MIB [RUNS [TEXT]]]     (TEXT: only the shapes whose name holds it)
// Prints, per shape, the speed of each path (best of the runs, MiB of bytes per second) and the
// ratio of the SIMD path's speed to the plain one's (a shape the kernels do not cover shows the
// plain path twice).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "bench/bench_input.h"
#include "core/include_decoder.h"
#include "core/include_text.h"
#include "core/line_kernels.h"

namespace vx {
namespace {

// The engine reads its input in blocks of this size, as from a file.
constexpr size_t kBlock = size_t{1} << 20;

struct Shape {
  const char* name;
  NumberBase base;
  const char16_t* templates;
  const char16_t* prefix;
  int32_t perLine;
  bool arrayMode;
  ValueSeparator separator = ValueSeparator::Comma;
  const char16_t* binaryPrefix = u"%";
  int32_t decimalWidth = 0;
};

ConversionOptions OptionsOf(const Shape& shape) {
  ConversionOptions options;
  options.numberBase = shape.base;
  options.hexTemplates = shape.templates;
  options.hexFormatIndex = 0;
  options.dataPrefix = shape.prefix;
  options.binaryPrefix = shape.binaryPrefix;
  options.decimalWidth = shape.decimalWidth;
  options.bytesPerLine = shape.perLine;
  options.arrayMode = shape.arrayMode;
  options.separator = shape.separator;
  return options;
}

// The time of one conversion of input under options with kernels of at most isa.
double Seconds(const std::vector<uint8_t>& input, const ConversionOptions& options, KernelIsa isa) {
  LimitKernels(isa);
  BlockInput<kBlock> source(input);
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

// The time of decoding text under options with kernels of at most isa.
double DecodeSeconds(const std::string& text, const ConversionOptions& options, KernelIsa isa) {
  LimitKernels(isa);
  DecodeLayout layout;
  layout.options = options;
  BlockInput<kBlock> source({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  uint64_t bytes = 0;
  const auto start = std::chrono::steady_clock::now();
  const DecodeResult result = DecodeIncludeText(source, layout, [&](std::span<const uint8_t> b) {
    bytes += b.size();
    return true;
  });
  if (result.outcome != DecodeResult::Outcome::Decoded || bytes == 0) std::abort();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The text of input under options, whole.
std::string TextOf(const std::vector<uint8_t>& input, const ConversionOptions& options) {
  BlockInput<kBlock> source(input);
  std::string text;
  Utf8ChunkSink sink(
      [&](std::string_view chunk) {
        text.append(chunk);
        return true;
      },
      size_t{1} << 20);
  BuildIncludeText(source, options, sink);
  if (!sink.Finish()) std::abort();
  return text;
}

// Prints the best of runs of seconds(isa) for the slot path and the SIMD kernels, in turn.
template <class Seconds>
void Compare(const char* name, int mib, int runs, const Seconds& seconds) {
  // Each path once first, so that the engine has compiled the code of both; then the two in
  // turn, so that both meet the same load of the machine.
  seconds(KernelIsa::Scalar);
  seconds(KernelIsa::Simd128);
  double slot = 1e30;
  double simd = 1e30;
  for (int run = 0; run < runs; ++run) {
    slot = std::min(slot, seconds(KernelIsa::Scalar));
    simd = std::min(simd, seconds(KernelIsa::Simd128));
  }
  std::printf("%-45s plain %6.0f   simd128 %6.0f   simd128 / plain %.2f\n", name, mib / slot,
              mib / simd, slot / simd);
}

int Run(int mib, int runs, std::string_view only) {
  const std::vector<uint8_t> input = RandomInput(static_cast<size_t>(mib) << 20);
  const Shape shapes[] = {
      {"-b hex -x 0x%s -n 16 --array -p ''", NumberBase::Hexadecimal, u"0x%s", u"", 16, true},
      {"-b hex -x 0x%s -n 64 --array -p ''", NumberBase::Hexadecimal, u"0x%s", u"", 64, true},
      {"-b hex -x '$%s' -n 32 -p 'db '", NumberBase::Hexadecimal, u"$%s", u"db ", 32, false},
      {"-b hex -n 16 --array -p ''", NumberBase::Hexadecimal, u"", u"", 16, true},
      {"-b hex -x 0x%s -n 8 -p 'db '", NumberBase::Hexadecimal, u"0x%s", u"db ", 8, false},
      {"-b bin -p 'db ' -n 16 --array", NumberBase::Binary, u"", u"db ", 16, true},
      {"-b bin -p 'db ' -n 8", NumberBase::Binary, u"", u"db ", 8, false},
      {"-b bin --binary-prefix 0b -p '.byte ' -n 32", NumberBase::Binary, u"", u".byte ", 32, false,
       ValueSeparator::Comma, u"0b"},
      {"-b dec -w 3 -p 'db ' -n 16 --array", NumberBase::Decimal, u"", u"db ", 16, true,
       ValueSeparator::Comma, u"%", 3},
      {"-b dec -w 3 -p 'db ' -n 8", NumberBase::Decimal, u"", u"db ", 8, false,
       ValueSeparator::Comma, u"%", 3},
      {"-b dec -w 3 --separator none -p '' -n 32", NumberBase::Decimal, u"", u"", 32, false,
       ValueSeparator::None, u"%", 3},
      {"-b dec -w 5 -p '.byte ' -n 16", NumberBase::Decimal, u"", u".byte ", 16, false,
       ValueSeparator::Comma, u"%", 5},
      {"-b dec -p '.byte ' -n 16", NumberBase::Decimal, u"", u".byte ", 16, false},
  };
  std::printf("input %d MiB, best of %d; MiB of bytes per second, plain (slot) paths and SIMD\n",
              mib, runs);
  for (const Shape& shape : shapes) {
    if (std::string_view(shape.name).find(only) == std::string_view::npos) continue;
    const ConversionOptions options = OptionsOf(shape);
    Compare(shape.name, mib, runs, [&](KernelIsa isa) { return Seconds(input, options, isa); });
  }
  const char* const decoding = "--decode -b hex -x %s --separator none -n 32";
  if (std::string_view(decoding).find(only) == std::string_view::npos) return 0;
  const Shape pairs = {"", NumberBase::Hexadecimal, u"%s", u"", 32, false, ValueSeparator::None};
  const ConversionOptions options = OptionsOf(pairs);
  const std::string text = TextOf(input, options);
  Compare(decoding, mib, runs, [&](KernelIsa isa) { return DecodeSeconds(text, options, isa); });
  return 0;
}

}  // namespace
}  // namespace vx

int main(int argc, char** argv) {
  const int mib = argc > 1 ? std::atoi(argv[1]) : 64;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  return vx::Run(mib > 0 ? mib : 64, runs > 0 ? runs : 5, argc > 3 ? argv[3] : "");
}
