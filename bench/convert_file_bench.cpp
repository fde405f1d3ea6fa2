// One whole conversion run of a 16 MiB input served from memory: read through the 4096-byte buffer,
// the UTF-16 text built and shown, the UTF-8 ".inc" encoded and discarded. Rates are bytes of input
// per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "conversion/convert_file.h"
#include "platform/headless/headless_environment.h"

namespace vx {
namespace {

// 16 * 1,048,576 = 16,777,216 bytes, which makes 4096 full reads of 4096 bytes.
constexpr size_t kInputSize = size_t{16} << 20;

// Taking the address of the text's data keeps the compiler from dropping the work as unused.
// Errors are merely counted here and looked at after the timed loop.
class DiscardingView final : public ConversionView {
 public:
  void ShowText(const Text& text) override { benchmark::DoNotOptimize(text.data()); }
  void ShowError(const Text&) override { ++errors; }
  int errors = 0;
};

// Serves one input from memory and takes every output without keeping it, so that the run's own
// cost is measured.
class InputOnlyFileSystem final : public FileSystem {
 public:
  // Keeps a reference, so the string must outlive this object and the files it opens.
  explicit InputOnlyFileSystem(const std::string& input) : input_(input) {}

  // The path is ignored. Each opening makes a new MemoryFile with its own position, so every run
  // reads the input from its start; any access other than Read sees an empty file.
  FileHandle Open(const Text&, const FileOpenMode& mode) override {
    return std::make_unique<MemoryFile>(mode.access == FileAccess::Read ? input_ : empty_);
  }
  // With no temporary file on offer and ReplaceWith refusing, output can be written only through a
  // file from Open.
  FileHandle CreateTemporaryBeside(const Text&, Text*) override { return nullptr; }
  bool ReplaceWith(const Text&, const Text&) override { return false; }
  bool Remove(const Text&) override { return false; }
  bool FlushFolderOf(const Text&) override { return false; }
  PathKind KindOf(const Text&) override { return PathKind::RegularFile; }
  std::optional<FileIdentity> IdentityOf(const Text&) override { return std::nullopt; }
  FileError LastError() const override { return FileErrorOf(FileErrorKind::Other); }

 private:
  class MemoryFile final : public File {
   public:
    explicit MemoryFile(std::string_view bytes) : bytes_(bytes) {}
    // Read shortens bytes_, so this is the number of bytes still unread: the full size only before
    // the first Read.
    std::optional<uint64_t> Size() override { return bytes_.size(); }
    // Consumes the view from the front. With 10,000 bytes and a 4096-byte buffer the calls return
    // 4096, 4096, 1808 and then 0; the end is a count of zero, not nullopt.
    std::optional<size_t> Read(std::span<uint8_t> buffer) override {
      const size_t count = std::min(buffer.size(), bytes_.size());
      std::memcpy(buffer.data(), bytes_.data(), count);
      bytes_.remove_prefix(count);
      return count;
    }
    bool Write(std::span<const uint8_t> bytes) override {
      benchmark::DoNotOptimize(bytes.data());
      return true;
    }
    bool Rewind() override { return false; }
    bool TruncateHere() override { return false; }
    bool Flush() override { return true; }
    bool Close() override { return true; }
    FileError LastError() const override { return {}; }

   private:
    std::string_view bytes_;
  };

  const std::string& input_;
  // A member because a MemoryFile merely views its bytes: a temporary string made in Open would be
  // gone before the file is used.
  const std::string empty_;
};

void BM_ConvertFile(benchmark::State& state) {
  std::string input(kInputSize, '\0');
  // The fixed seed gives every base and autosave setting the same bytes, so their rates can be
  // compared.
  std::mt19937_64 random(7);
  for (char& byte : input) byte = static_cast<char>(random());
  InputOnlyFileSystem files(input);
  HeadlessEnvironment environment(u"");

  ConversionOptions options;
  options.dataPrefix = u"db ";
  options.bytesPerLine = 16;
  // The numbers 0, 1 and 2 registered below are cast straight to NumberBase, so they must stay
  // valid values of that enum.
  options.numberBase = static_cast<NumberBase>(state.range(0));
  options.hexTemplates = u"0x%s";
  options.hexFormatIndex = 0;
  options.autosave = state.range(1) != 0;
  DiscardingView view;
  for (auto _ : state) ConvertFile(u"in.bin", options, files, environment, view);
  // The count adds up over all iterations, so one failed run is enough to mark the whole benchmark
  // as failed.
  if (view.errors != 0) state.SkipWithError("the run failed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kInputSize));
}

// Three bases times two autosave settings give six benchmarks.
BENCHMARK(BM_ConvertFile)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"base", "autosave"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vx

BENCHMARK_MAIN();
