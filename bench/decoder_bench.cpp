// The decoder on the text of a 32 MiB random input, in the common shapes. Rates are bytes of
// text per second (the target is at least 1 GB/s); each shape is followed by a plain memcpy of
// its text, so that the ratio stays readable on a noisy machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_input.h"
#include "core/include_decoder.h"
#include "core/include_text.h"
#include "core/style.h"
#include "core/utf8.h"

namespace vx {
namespace {

// 33,554,432 bytes: a multiple of 8, as RandomInput needs to fill the whole buffer, and of 16, so
// lines of 16 values come out full.
constexpr size_t kInputSize = size_t{32} << 20;

enum class Shape { Hex0x, HexPlain, Decimal, Binary, CStyle };

// Sets what the shapes share first, then lets each case change its part. TextOf and Decode both
// call this, so a text is decoded under the same layout that wrote it.
DecodeLayout LayoutOf(Shape shape) {
  DecodeLayout layout;
  ConversionOptions& o = layout.options;
  o.dataPrefix = u"db ";
  o.bytesPerLine = 16;
  o.arrayMode = true;
  o.hexTemplates = u"0x%s";
  o.hexFormatIndex = 0;
  switch (shape) {
    case Shape::Hex0x:
      o.numberBase = NumberBase::Hexadecimal;
      break;
    case Shape::HexPlain:
      o.numberBase = NumberBase::Hexadecimal;
      o.hexTemplates.clear();
      break;
    case Shape::Decimal:
      o.numberBase = NumberBase::Decimal;
      break;
    case Shape::Binary:
      o.numberBase = NumberBase::Binary;
      break;
    case Shape::CStyle: {
      // The result is dereferenced at once, so a built-in style named "c" has to exist. Its
      // options replace the shared ones set above, including the prefix and the values per line.
      const Style& c = *FindBuiltInStyle(u"c");
      layout.options = c.options;
      layout.header = c.header;
      layout.footer = c.footer;
      // Must equal the name in TextOf's TemplateValues, since the header and footer are expanded
      // with that one.
      layout.name = u"data";
      break;
    }
  }
  return layout;
}

// Builds each shape's text on first use and keeps it for the life of the process. The returned
// reference stays valid while other shapes are added, because a std::map does not move its
// elements. Callers fetch the text before their timed loop, so building it is not measured.
const std::string& TextOf(Shape shape) {
  static std::map<Shape, std::string> texts;
  std::string& text = texts[shape];
  if (text.empty()) {
    static const std::vector<uint8_t> input = RandomInput(kInputSize);
    const DecodeLayout layout = LayoutOf(shape);
    const TemplateValues values{u"data", input.size()};
    text = Utf8FromText(ExpandTemplate(layout.header, values, LineEnd::CrLf));
    text += Utf8FromText(BuildIncludeText(input, layout.options));
    // Ends a partial last line so that the footer starts on its own line. With 16 values per line
    // nothing is left over and nothing is added; with 12, 8 bytes would remain and the break would
    // be needed. The width must not be zero here.
    if (input.size() % static_cast<size_t>(layout.options.bytesPerLine) != 0) text += "\r\n";
    text += Utf8FromText(ExpandTemplate(layout.footer, values, LineEnd::CrLf));
  }
  return text;
}

// Hands the text out in blocks of 64 KiB, as vxt's file reader does.
class BlockSource final : public ByteSource {
 public:
  explicit BlockSource(const std::string& text) : text_(text) {}
  std::span<const uint8_t> NextBlock() override {
    // next_ never passes the size, so the subtraction cannot wrap. Once the text is used up the
    // size is 0 and the block is empty.
    const size_t size = std::min<size_t>(size_t{1} << 16, text_.size() - next_);
    const auto* data = reinterpret_cast<const uint8_t*>(text_.data()) + next_;
    next_ += size;
    return {data, size};
  }

 private:
  const std::string& text_;
  size_t next_ = 0;
};

void Decode(benchmark::State& state, Shape shape) {
  const std::string& text = TextOf(shape);
  const DecodeLayout layout = LayoutOf(shape);
  uint64_t decoded = 0;
  for (auto _ : state) {
    // A source can be read through only once, so each iteration needs a new one; it holds no copy
    // of the text and costs next to nothing.
    BlockSource source(text);
    const DecodeResult result = DecodeIncludeText(source, layout, [&](std::span<const uint8_t> c) {
      benchmark::DoNotOptimize(c.data());
      return true;
    });
    if (result.outcome != DecodeResult::Outcome::Decoded) state.SkipWithError("not decoded");
    decoded = result.bytes;
  }
  benchmark::DoNotOptimize(decoded);
  // Counts the bytes of text read, not the bytes decoded, so the rate compares directly with
  // CopyText's.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// A copy of the text through a 64 KiB buffer: what merely touching it costs.
void CopyText(benchmark::State& state, Shape shape) {
  const std::string& text = TextOf(shape);
  std::vector<char> buffer(size_t{1} << 16);
  for (auto _ : state) {
    for (size_t at = 0; at < text.size(); at += buffer.size()) {
      // The last block is cut to what is left, so the copy does not read past the text.
      const size_t size = std::min(buffer.size(), text.size() - at);
      std::memcpy(buffer.data(), text.data() + at, size);
      benchmark::DoNotOptimize(buffer.data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The Decode and CopyText entries of one shape share the cached text; whichever runs first builds
// it.
BENCHMARK_CAPTURE(Decode, hex_0x_16_array, Shape::Hex0x)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CopyText, hex_0x_16_array, Shape::Hex0x)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, hex_plain, Shape::HexPlain)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, decimal, Shape::Decimal)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, binary, Shape::Binary)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, c_style, Shape::CStyle)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vx

BENCHMARK_MAIN();
