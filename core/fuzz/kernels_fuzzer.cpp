// libFuzzer target: the vector kernels against the plain paths. The first bytes choose the
// options (kernel shapes mostly), the rest is the input. Every kernel this processor runs must
// write the slot path's text byte for byte; the text must decode back to the input; and a run
// reader must answer a changed text exactly as the plain value reader does, and the decoder's
// kernels a text, whole or changed, as its plain paths do, also when they only check it. Built by
// scripts/fuzz.sh (the CMake preset fuzz).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine_outputs.h"
#include "core/include_decoder.h"
#include "core/include_text.h"
#include "core/include_text_engine.h"
#include "core/include_text_plan.h"
#include "core/line_kernels.h"
#include "core/value_run_kernels.h"

namespace {

using vx::KernelIsa;

vx::ConversionOptions OptionsFrom(const uint8_t* data) {
  static const char16_t* const kTemplates[] = {u"",      u"0x%s", u"$%s",  u"%sh",
                                               u"\\x%s", u"%s%s", u"0%sH", u"db"};
  static const char16_t* const kPrefixes[] = {u"", u"db ", u".byte ", u"\t.db ", u"\u00E9 "};
  vx::ConversionOptions options;
  options.numberBase = static_cast<vx::NumberBase>(data[0] % 3);
  options.hexTemplates = kTemplates[(data[0] >> 2) % 8];
  options.hexFormatIndex = 0;
  options.lowercaseHex = (data[0] & 0x20) != 0;
  options.arrayMode = (data[0] & 0x40) != 0;
  options.lineEnd = (data[0] & 0x80) != 0 ? vx::LineEnd::Lf : vx::LineEnd::CrLf;
  options.bytesPerLine = 1 + data[1] % 70;
  options.lineNumberMode = static_cast<vx::LineNumberMode>(data[2] % 3);
  options.lineStart = static_cast<int8_t>(data[3]) * 1000003;
  options.lineStep = static_cast<int8_t>(data[3]);
  options.dataPrefix = kPrefixes[(data[2] >> 2) % 5];
  options.binaryPrefix = (data[2] & 0x80) != 0 ? u"" : u"%";
  options.separator = (data[2] & 0x40) != 0 ? vx::ValueSeparator::None : vx::ValueSeparator::Comma;
  options.decimalWidth = static_cast<int32_t>((data[1] >> 6) % 4);
  return options;
}

std::string Render(const vx::Plan<char>& plan, const std::vector<uint8_t>& input) {
  std::string text;
  vx::Utf8ChunkSink sink([&](std::string_view chunk) {
    text.append(chunk);
    return true;
  });
  vx::Utf8Output output(sink);
  vx::BufferSource source(input);
  vx::Engine<char, vx::Utf8Output>(plan, output).Run(source);
  sink.Finish();
  return text;
}

// The run reader of isa against the plain reader, over text of values each followed by
// separator, with one byte changed.
void CheckRunReader(const vx::ValueReader& reader, KernelIsa isa, std::string text,
                    std::string_view separator, size_t values, uint8_t at, uint8_t changed) {
  const vx::ValueRunKernel kernel = vx::PlanValueRunKernel(reader, isa);
  if (kernel.read == nullptr || text.empty()) return;
  text[at % text.size()] = static_cast<char>(changed);
  const auto* data = reinterpret_cast<const uint8_t*>(text.data());
  std::vector<uint8_t> plain;
  size_t end = 0;
  bool ok = true;
  for (size_t i = 0; i < values && ok; ++i) {
    size_t length = 0;
    const int value = reader.Read(data + end, text.size() - end, &length);
    ok = value >= 0 && text.compare(end + length, separator.size(), separator) == 0;
    if (ok) plain.push_back(static_cast<uint8_t>(value));
    end += length + separator.size();
  }
  text.append(64, ' ');
  data = reinterpret_cast<const uint8_t*>(text.data());
  std::vector<uint8_t> read(values + 8);  // the room for a reader's spare bytes
  const uint8_t* stop = kernel.read(kernel, data, values, read.data());
  read.resize(values);
  if ((stop != nullptr) != ok) std::abort();
  if (ok && (stop != data + end || read != plain)) std::abort();
}

// Decodes text under layout with the kernels up to isa (Scalar: the plain paths alone).
vx::DecodeResult DecodeWith(KernelIsa isa, const std::string& text, const vx::DecodeLayout& layout,
                            std::vector<uint8_t>* decoded) {
  vx::LimitKernels(isa);
  vx::BufferSource source({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  const vx::DecodeResult result =
      vx::DecodeIncludeText(source, layout, [&](std::span<const uint8_t> bytes) {
        decoded->insert(decoded->end(), bytes.begin(), bytes.end());
        return true;
      });
  vx::LimitKernels(KernelIsa::Avx512);
  return result;
}

// The decoder with each kernel the processor runs gives the plain paths' result, bytes and
// message.
void CheckDecoding(const std::string& text, const vx::DecodeLayout& layout) {
  std::vector<uint8_t> plainBytes;
  const vx::DecodeResult plain = DecodeWith(KernelIsa::Scalar, text, layout, &plainBytes);
  for (const KernelIsa isa : {KernelIsa::Avx2, KernelIsa::Avx512}) {
    if (!vx::CanRunKernels(isa)) continue;
    std::vector<uint8_t> bytes;
    const vx::DecodeResult result = DecodeWith(isa, text, layout, &bytes);
    if (result.outcome != plain.outcome || bytes != plainBytes ||
        result.mismatch.Message() != plain.mismatch.Message()) {
      std::abort();
    }
    // Only checked, the text gives the same result.
    vx::LimitKernels(isa);
    vx::BufferSource source({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    const vx::DecodeResult checked = vx::CheckIncludeText(source, layout);
    vx::LimitKernels(KernelIsa::Avx512);
    if (checked.outcome != plain.outcome || checked.bytes != plain.bytes ||
        checked.mismatch.Message() != plain.mismatch.Message()) {
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  const vx::ConversionOptions options = OptionsFrom(data);
  const uint8_t at = data[4];
  const uint8_t changed = data[5];
  const std::vector<uint8_t> input(data + 6, data + size);

  vx::Plan<char> plan = vx::MakePlan<char>(options);
  plan.kernel = vx::LineKernel{};
  const std::string expected = Render(plan, input);
  for (const KernelIsa isa : {KernelIsa::Avx2, KernelIsa::Avx512}) {
    plan.kernel = vx::PlanLineKernel(plan, isa);
    if (plan.kernel.write != nullptr && Render(plan, input) != expected) std::abort();
  }

  vx::DecodeLayout layout;
  layout.options = options;
  if (vx::CheckDecodable(layout)) {
    std::vector<uint8_t> decoded;
    const vx::DecodeResult result = DecodeWith(KernelIsa::Scalar, expected, layout, &decoded);
    if (result.outcome != vx::DecodeResult::Outcome::Decoded || decoded != input) std::abort();
    CheckDecoding(expected, layout);
    if (!expected.empty()) {
      std::string changedText = expected;
      changedText[at % changedText.size()] = static_cast<char>(changed);
      CheckDecoding(changedText, layout);
    }
  }

  // The values of the input as one run, each with its separator.
  const std::string separator = options.separator == vx::ValueSeparator::Comma ? "," : "";
  std::string run;
  for (const uint8_t byte : input) {
    run += vx::Utf8FromText(vx::FormatValue(byte, options)) + separator;
  }
  for (const KernelIsa isa : {KernelIsa::Avx2, KernelIsa::Avx512}) {
    CheckRunReader(vx::ValueReader(options), isa, run, separator, input.size(), at, changed);
  }
  return 0;
}
