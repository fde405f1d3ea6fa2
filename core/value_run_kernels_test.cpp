// The run readers against the plain value reader: runs as the conversion writes them, and the
// same runs with one byte changed anywhere.
#include "core/value_run_kernels.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/include_text.h"
#include "core/utf8.h"

namespace vx {
namespace {

struct Shape {
  const char* name;
  NumberBase base;
  const char16_t* templates;
  const char16_t* binaryPrefix;
  int32_t width;
};

ConversionOptions OptionsOf(const Shape& shape) {
  ConversionOptions options;
  options.numberBase = shape.base;
  options.hexTemplates = shape.templates;
  options.hexFormatIndex = 0;
  options.binaryPrefix = shape.binaryPrefix;
  options.decimalWidth = shape.width;
  return options;
}

struct PlainAnswer {
  std::vector<uint8_t> bytes;
  size_t end = 0;
};

// The plain reader's answer for count values at text, each followed by ",": the bytes and the
// end of the last comma, or nothing when one is not a value.
std::optional<PlainAnswer> PlainRun(const ValueReader& reader, const std::string& text, size_t count) {
  std::vector<uint8_t> bytes;
  const auto* data = reinterpret_cast<const uint8_t*>(text.data());
  size_t at = 0;
  for (size_t i = 0; i < count; ++i) {
    size_t length = 0;
    const int value = reader.Read(data + at, text.size() - at, &length);
    if (value < 0 || data[at + length] != ',') return std::nullopt;
    bytes.push_back(static_cast<uint8_t>(value));
    at += length + 1;
  }
  return PlainAnswer{bytes, at};
}

TEST(ValueRunKernelTest, AgreesWithThePlainReader) {
  if (!CanRunKernels(KernelIsa::Avx512)) {
    GTEST_SKIP() << "not tested: this processor does not run the avx512 kernels";
  }
  const Shape shapes[] = {
      {"hex template", NumberBase::Hexadecimal, u"0x%s", u"%", 0},
      {"plain hex", NumberBase::Hexadecimal, u"", u"%", 0},
      {"long hex template", NumberBase::Hexadecimal, u"(char)0x%s", u"%", 0},
      {"binary", NumberBase::Binary, u"", u"%", 0},
      {"binary without prefix", NumberBase::Binary, u"", u"", 0},
      {"filled decimal", NumberBase::Decimal, u"", u"%", 3},
      {"unfilled decimal", NumberBase::Decimal, u"", u"%", 0},
  };
  std::mt19937 random(23);
  const std::string likely = "0123456789abcdefABCDEFx,G ";
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    const ConversionOptions options = OptionsOf(shape);
    const ValueReader reader(options);
    const ValueRunKernel kernel = PlanValueRunKernel(reader, KernelIsa::Avx512);
    ASSERT_NE(kernel.read, nullptr);
    int changedButRead = 0;
    for (int round = 0; round < 2000; ++round) {
      const size_t count = 1 + random() % 40;
      std::vector<uint8_t> bytes(count);
      std::string text;
      for (uint8_t& byte : bytes) {
        byte = static_cast<uint8_t>(random());
        text += Utf8FromText(FormatValue(byte, options)) + ",";
      }
      const size_t length = text.size();
      if (round % 2 == 1) {
        const char changed =
            static_cast<char>(round % 4 == 1 ? random() : likely[random() % likely.size()]);
        text[random() % length] = changed;
      }
      if (round % 8 == 3) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      }
      const std::optional<PlainAnswer> expected = PlainRun(reader, text, count);
      text.append(64, ' ');  // the room the reader may load beyond the run
      std::vector<uint8_t> out(count);
      const auto* in = reinterpret_cast<const uint8_t*>(text.data());
      const uint8_t* end = kernel.read(kernel, in, count, out.data());
      ASSERT_EQ(end != nullptr, expected.has_value()) << text.substr(0, length);
      if (end == nullptr) continue;
      changedButRead += round % 2;
      EXPECT_EQ(end, in + expected->end) << text.substr(0, length);
      EXPECT_EQ(out, expected->bytes) << text.substr(0, length);
    }
    EXPECT_GT(changedButRead, 0) << "some changes leave values, which must be read as such";
  }
}

TEST(ValueRunKernelTest, LeavesOtherShapesAndProcessorsToThePlainReader) {
  ConversionOptions wide;
  wide.numberBase = NumberBase::Decimal;
  wide.decimalWidth = 70;
  EXPECT_EQ(PlanValueRunKernel(ValueReader(wide), KernelIsa::Avx512).read, nullptr);
  ConversionOptions hex;
  hex.numberBase = NumberBase::Hexadecimal;
  EXPECT_EQ(PlanValueRunKernel(ValueReader(hex), KernelIsa::Avx2).read, nullptr);
  EXPECT_EQ(PlanValueRunKernel(ValueReader(hex), KernelIsa::Scalar).read, nullptr);
}

}  // namespace
}  // namespace vx
