#include "cli/vxt_convert.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <new>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "cli/vxt_arguments.h"
#include "cli/vxt_messages.h"
#include "conversion/convert_file.h"
#include "conversion/input_reader.h"
#include "core/byte_string.h"
#include "core/include_text.h"
#include "core/slice_source.h"
#include "core/style.h"
#include "core/utf8.h"

namespace vx {
namespace {

constexpr char16_t kStandardOutputName[] = u"standard output";

using WriteFunction = std::function<bool(std::string_view)>;

struct StreamResult {
  bool readFailed = false;
  bool writeFailed = false;
  FileError readError;  // why the read failed
  bool ok() const { return !readFailed && !writeFailed; }

  void FailRead(FileError error) {
    readFailed = true;
    readError = std::move(error);
  }
};

// The bytes of a spooled source kept in memory; the rest goes to a scratch file.
constexpr size_t kSpooledInMemory = size_t{4} << 20;

// Hands out the whole of a source's bytes once it has been read to its end: standard input read
// whole, for a header that needs the slice's size before the first value. The first few MiB are
// kept in memory, the rest in a scratch file, so that memory stays flat whatever the size (in
// memory alone where the system has no scratch file).
class SpooledSource final : public ByteSource {
 public:
  explicit SpooledSource(FileSystem& files) : files_(files) {}

  // Reads source to its end; why keeping its bytes failed (memory, the scratch file), kind None
  // when it did not. A failed read of source ends it, to be told by the source itself.
  FileError Fill(ByteSource& source) {
    try {
      for (auto block = source.NextBlock(); !block.empty(); block = source.NextBlock()) {
        size_ += block.size();
        const size_t room = memory_.size() < kSpooledInMemory && !scratch_
                                ? std::min(block.size(), kSpooledInMemory - memory_.size())
                                : 0;
        memory_.insert(memory_.end(), block.begin(), block.begin() + static_cast<ptrdiff_t>(room));
        if (room < block.size() && !KeepInScratch(block.subspan(room))) {
          return scratch_ ? scratch_->LastError() : FileErrorOf(FileErrorKind::TooLarge);
        }
      }
    } catch (const std::bad_alloc&) {
      return {FileErrorKind::Other, u"Cannot allocate memory"};
    }
    if (scratch_ && !scratch_->Rewind()) return scratch_->LastError();
    return {};
  }
  uint64_t size() const { return size_; }
  std::span<const uint8_t> NextBlock() override {
    if (!handedMemory_) {
      handedMemory_ = true;
      if (!memory_.empty()) return memory_;
    }
    if (!scratch_) return {};
    if (block_.empty()) block_.resize(kVxtBlockSize);
    const std::optional<size_t> count = scratch_->Read(block_);
    if (!count || *count == 0) return {};  // short of size(): the run says it ended early
    return {block_.data(), *count};
  }

 private:
  // Writes bytes to the scratch file, made on first use; in memory where none can be made.
  bool KeepInScratch(std::span<const uint8_t> bytes) {
    if (!scratch_ && !triedScratch_) {
      triedScratch_ = true;
      scratch_ = files_.CreateScratchFile();
    }
    if (!scratch_) {
      memory_.insert(memory_.end(), bytes.begin(), bytes.end());
      return true;
    }
    return scratch_->Write(bytes);
  }

  FileSystem& files_;
  std::vector<uint8_t> memory_;
  FileHandle scratch_;
  bool triedScratch_ = false;
  uint64_t size_ = 0;
  bool handedMemory_ = false;
  std::vector<uint8_t> block_;
};

// Hands out a source's first block, read ahead to see whether there is one, then the rest.
class PeekedSource final : public ByteSource {
 public:
  explicit PeekedSource(ByteSource& source) : source_(source), first_(source.NextBlock()) {}
  bool empty() const { return first_.empty(); }
  std::span<const uint8_t> NextBlock() override {
    if (first_.empty()) return {};  // the source has ended
    if (!handedFirst_) {
      handedFirst_ = true;
      return first_;
    }
    return source_.NextBlock();
  }

 private:
  ByteSource& source_;
  std::span<const uint8_t> first_;
  bool handedFirst_ = false;
};

// Hands out a source's bytes, then one 0 byte.
class ZeroTerminatedSource final : public ByteSource {
 public:
  explicit ZeroTerminatedSource(ByteSource& source) : source_(source) {}
  std::span<const uint8_t> NextBlock() override {
    if (ended_) return {};
    const std::span<const uint8_t> block = source_.NextBlock();
    if (!block.empty()) return block;
    ended_ = true;
    return kZero;
  }

 private:
  static constexpr uint8_t kZero[1] = {0};
  ByteSource& source_;
  bool ended_ = false;
};

// Whether a text of count values, count % perLine of them on an unfinished last line, ends
// where a line begins.
bool EndsAtLineStart(const Text& header, uint64_t count, const ConversionOptions& options) {
  if (count == 0) return header.empty() || header.back() == u'\n';
  return count % ValuesPerLine(options) == 0;
}

// What a form's text is made of, for a slice of size bytes from skip in a file of fileSize.
FormedBytes FormedBytesOf(const TextAround& around, const ConversionOptions& options,
                          CarriedBytes carried, uint64_t size) {
  FormedBytes bytes;
  bytes.name = Utf8Of(around.name, carried);
  bytes.size = size;
  bytes.path = Utf8Of(around.includedPath, carried);
  bytes.lineEnd = options.lineEnd == LineEnd::Lf ? "\n" : "\r\n";
  bytes.objectFormat = around.objectFormat;
  return bytes;
}

// The string form: the style's declaration around the slice's bytes as string literals, written
// a block at a time.
void StreamStrings(ByteSource& input, const WriteFunction& write, const ConversionOptions& options,
                   const TextAround& around, uint64_t size, CarriedBytes carried,
                   StreamResult& result) {
  const StringFrame frame =
      StringFrameOf(around.formStyle, FormedBytesOf(around, options, carried, size));
  std::string text = frame.before;
  auto flush = [&] {
    if (!result.writeFailed && !text.empty() && !write(text)) result.writeFailed = true;
    text.clear();
  };
  const std::string_view lineEnd = options.lineEnd == LineEnd::Lf ? "\n" : "\r\n";
  CStringWriter cWriter(text, frame.indent, lineEnd, frame.rowBytes);
  RustByteStringWriter rustWriter(text, frame.indent, lineEnd);
  SliceSource slice(input, {0, size});
  for (auto block = slice.NextBlock(); !block.empty() && !result.writeFailed;
       block = slice.NextBlock()) {
    if (frame.rust) {
      rustWriter.Write(block);
    } else {
      cWriter.Write(block);
    }
    flush();
  }
  if (!frame.rust) cWriter.Finish();
  text += frame.after;
  flush();
  if (slice.handedOut() != size && !result.writeFailed) {
    result.FailRead({FileErrorKind::Other, u"it ended before its size"});
  }
}

// The header, the values of the slice and the footer, written through write. sizeKnown is the
// slice's size when the input's size is known, which the slice must then deliver in full.
// carried: how the options' texts give back the bytes of arguments that were not UTF-8.
void Stream(ByteSource& input, const WriteFunction& write, const ConversionOptions& options,
            const TextAround& around, std::optional<uint64_t> sizeKnown, CarriedBytes carried,
            StreamResult& result) {
  if (around.form == ByteForm::String) {
    StreamStrings(input, write, options, around, sizeKnown.value_or(0), carried, result);
    return;
  }
  auto put = [&](const Text& text) {
    if (!text.empty() && !result.writeFailed && !write(Utf8Of(text, carried))) {
      result.writeFailed = true;
    }
  };
  const Text header =
      ExpandTemplate(around.header, {around.name, sizeKnown.value_or(0)}, options.lineEnd);
  put(header);
  Utf8ChunkSink sink(
      [&](std::string_view chunk) {
        if (write(chunk)) return true;
        result.writeFailed = true;
        return false;
      },
      kVxtChunkSize, carried);
  SliceSource slice(input, {0, around.writesValues ? sizeKnown : std::optional<uint64_t>(0)});
  ZeroTerminatedSource terminated(slice);
  ByteSource& values = around.zeroTerminated ? static_cast<ByteSource&>(terminated) : slice;
  if (!result.writeFailed && around.writesValues) BuildIncludeText(values, options, sink);
  if (!sink.Finish()) result.writeFailed = true;
  const uint64_t count = slice.handedOut();
  // A file that shrank while it was read would leave the header's size wrong.
  if (around.writesValues && sizeKnown && count != *sizeKnown && !result.writeFailed) {
    result.FailRead({FileErrorKind::Other, u"it ended before its size"});
  }
  const Text eol = options.lineEnd == LineEnd::Lf ? Text(u"\n") : Text(u"\r\n");
  const uint64_t written = around.writesValues && around.zeroTerminated ? count + 1 : count;
  if (!around.footer.empty() || around.endsWithLineEnd) {
    if (!EndsAtLineStart(header, written, options)) put(eol);
  }
  const Text footer = ExpandTemplate(around.footer, {around.name, count}, options.lineEnd);
  put(footer);
  if (around.endsWithLineEnd && !footer.empty() && footer.back() != u'\n') put(eol);
}

WriteFunction WriterOf(File& file) {
  return [&file](std::string_view chunk) {
    const auto* data = reinterpret_cast<const uint8_t*>(chunk.data());
    return file.Write(std::span<const uint8_t>(data, chunk.size()));
  };
}

class Conversion {
 public:
  Conversion(VxtSystem& system, const Text& input, const Text& output,
             const ConversionOptions& options, const TextAround& around, const OutputPolicy& policy)
      : system_(system),
        input_(input),
        output_(output),
        options_(options),
        around_(around),
        policy_(policy) {}

  ConvertResult Run() {
    if (!OpenInput()) return CannotRead(system_.files.LastError());
    if (output_ == kStandardStream) return ToStandardOutput();
    return ToFile();
  }

 private:
  bool OpenInput() {
    if (input_ == kStandardStream) return true;
    inputFile_ = system_.files.Open(input_, kReadShared);
    return inputFile_ != nullptr;
  }

  FileError InputError() const {
    return inputFile_ ? inputFile_->LastError() : system_.console.LastError();
  }

  // Texts from a command line of bytes give those bytes back in the output.
  CarriedBytes Carried() const {
    return system_.console.ArgumentsCarryBytes() ? CarriedBytes::Restored : CarriedBytes::Replaced;
  }

  // Reads the slice of the input and writes the text through write.
  StreamResult StreamTo(const WriteFunction& write) {
    StreamResult result;
    // Once the output has failed there is no point in reading on.
    InputReader reader(inputFile_.get(), system_.console, kVxtBlockSize);
    reader.StopWhen(result.writeFailed);
    const std::optional<uint64_t> inputSize =
        inputFile_ ? inputFile_->Size() : std::optional<uint64_t>();
    const std::optional<SliceBounds> bounds = BoundsOf(around_.slice, inputSize);
    if (!bounds) {
      result.FailRead(
          {FileErrorKind::Other, u"its size, which the offset counts from, is unknown"});
      return result;
    }
    if (inputSize && RunsOutside(around_.slice, *inputSize)) {
      result.FailRead({FileErrorKind::Other, Outside(*inputSize)});
      return result;
    }
    // A file moves straight to the slice; a pipe, and standard input, skip by reading.
    SliceBounds toRead = *bounds;
    if (inputFile_ && toRead.skip > 0 && inputFile_->SeekTo(toRead.skip)) toRead.skip = 0;
    // With a most, one byte more than it tells that the slice is too long.
    const std::optional<uint64_t> most = around_.mostBytes;
    if (most) toRead.take = std::min(toRead.take.value_or(UINT64_MAX), *most + 1);
    if (IncludesInputFile(around_.form)) {
      WriteIncluding(write, *bounds, inputSize, result);
      return result;
    }
    SliceSource slice(reader, toRead);
    // Without a size, a slice of a given length is read whole first: a shorter input is then
    // refused before anything is written. A form other than the array declares the size first.
    const bool needsSize = UsesSize(around_.header) || most ||
                           (!inputSize && around_.slice.length) || around_.form != ByteForm::Array;
    if (!needsSize || inputSize) {
      const std::optional<uint64_t> size =
          needsSize ? SliceSize(*bounds, *inputSize) : std::optional<uint64_t>();
      if (TooLong(size, result)) return result;
      // The first block, read ahead, tells whether there is a byte at all, and whether the
      // input reached the slice's start.
      PeekedSource peeked(slice);
      if (reader.failed()) {
        result.FailRead(InputError());
        return result;
      }
      if (slice.skipLeft() > 0) {
        result.FailRead({FileErrorKind::Other, Outside(toRead.skip - slice.skipLeft())});
        return result;
      }
      if (peeked.empty() && !around_.emptyRefusal.empty()) {
        result.FailRead({FileErrorKind::Other, around_.emptyRefusal});
        return result;
      }
      Stream(peeked, write, options_, around_, size, Carried(), result);
    } else {
      SpooledSource spool(system_.files);
      const FileError kept = spool.Fill(slice);
      if (kept.failed() || reader.failed()) {
        result.FailRead(reader.failed() ? InputError() : kept);
        return result;
      }
      if (TooLong(spool.size(), result)) return result;
      if (slice.skipLeft() > 0 || spool.size() < around_.slice.length.value_or(0)) {
        result.FailRead(
            {FileErrorKind::Other, Outside(toRead.skip - slice.skipLeft() + spool.size())});
        return result;
      }
      if (spool.size() == 0 && !around_.emptyRefusal.empty()) {
        result.FailRead({FileErrorKind::Other, around_.emptyRefusal});
        return result;
      }
      Stream(spool, write, options_, around_, spool.size(), Carried(), result);
    }
    if (reader.failed()) result.FailRead(InputError());
    return result;
  }

  // A form that includes the input file: the text names it and the slice, reading no byte.
  void WriteIncluding(const WriteFunction& write, const SliceBounds& bounds,
                      std::optional<uint64_t> inputSize, StreamResult& result) {
    if (!inputSize) {
      result.FailRead({FileErrorKind::Other, u"--form " + Text(ByteFormWord(around_.form)) +
                                                 u" needs a file of known size"});
      return;
    }
    const uint64_t size = SliceSize(bounds, *inputSize);
    if (size == 0 && !around_.emptyRefusal.empty()) {
      result.FailRead({FileErrorKind::Other, around_.emptyRefusal});
      return;
    }
    FormedBytes bytes = FormedBytesOf(around_, options_, Carried(), size);
    bytes.skip = size == 0 ? 0 : bounds.skip;
    bytes.fileSize = *inputSize;
    if (!write(IncludingText(around_.formStyle, around_.form, bytes))) result.writeFailed = true;
  }

  // Why the slice cannot be taken from an input of inputSize bytes.
  static Text Outside(uint64_t inputSize) {
    return u"the slice runs past its end: it has " + DecimalText(static_cast<int64_t>(inputSize)) +
           u" bytes (--length end takes the rest, however long)";
  }

  // True (the read failed) when the slice has more bytes than around_.mostBytes.
  bool TooLong(std::optional<uint64_t> size, StreamResult& result) const {
    if (!around_.mostBytes || !size || *size <= *around_.mostBytes) return false;
    result.FailRead({FileErrorKind::Other,
                     u"it has more than " + DecimalText(static_cast<int64_t>(*around_.mostBytes)) +
                         u" bytes, more than the style's line numbers can number"});
    return true;
  }

  void CloseInput() {
    if (inputFile_) inputFile_->Close();
    inputFile_.reset();
  }

  bool WritesIntoInput(const std::optional<FileIdentity>& output) {
    return WritesIntoInputFile(system_, input_, output);
  }

  ConvertResult ToStandardOutput() {
    Console& console = system_.console;
    if (WritesIntoInput(console.OutputIdentity())) return InputIsOutput();
    const StreamResult result =
        StreamTo([&console](std::string_view chunk) { return console.WriteOutput(chunk); });
    CloseInput();
    if (result.readFailed) return CannotRead(result.readError);
    if (result.writeFailed) return CannotWrite(console.LastError());
    return ConvertResult::Converted;
  }

  // The text goes to a temporary file that takes the output's place only when it is complete;
  // a device or a stream is written in place.
  ConvertResult ToFile() {
    const bool intoInput = WritesIntoInput(system_.files.IdentityOf(output_));
    if (intoInput && system_.files.KindOf(output_) == PathKind::Other) return InputIsOutput();
    StreamResult streamed;
    const ContentWriter write = [&](File& file) {
      streamed = StreamTo(WriterOf(file));
      // The input is closed before the output is replaced: an input named like its output is
      // read whole by then.
      CloseInput();
      return streamed.ok();
    };
    ReplaceOptions how;
    how.flush = policy_.flush;
    how.keepIdentical = policy_.ifChanged;
    // Written in place, an input that is its own output would be cut before it was read.
    how.inPlaceWithoutTemporary = !intoInput;
    const ReplaceResult result = WriteOutputContent(system_.files, output_, write, how);
    CloseInput();
    if (streamed.readFailed) return CannotRead(streamed.readError);
    if (!result.ok) return CannotWrite(result.error);
    return ConvertResult::Converted;
  }

  ConvertResult CannotRead(const FileError& error) {
    ReportCannotRead(system_, input_, error);
    return ConvertResult::Failed;
  }

  ConvertResult CannotWrite(const FileError& error) {
    // A reader that went away wants no more, like a "head" after its lines: no message.
    if (error.kind == FileErrorKind::BrokenPipe) return ConvertResult::OutputClosed;
    ReportCannotWrite(system_, output_, error);
    return ConvertResult::Failed;
  }

  ConvertResult InputIsOutput() {
    ReportInputIsOutput(system_, input_);
    return ConvertResult::Failed;
  }

  VxtSystem& system_;
  const Text& input_;
  const Text& output_;
  const ConversionOptions& options_;
  const TextAround& around_;
  const OutputPolicy& policy_;
  FileHandle inputFile_;
};

}  // namespace

ConvertResult ConvertOne(VxtSystem& system, const Text& input, const Text& output,
                         const ConversionOptions& options, const TextAround& around,
                         const OutputPolicy& policy) {
  return Conversion(system, input, output, options, around, policy).Run();
}

bool WritesIntoInputFile(VxtSystem& system, const Text& input,
                         const std::optional<FileIdentity>& output) {
  if (!output) return false;
  const std::optional<FileIdentity> read =
      input == kStandardStream ? system.console.InputIdentity() : system.files.IdentityOf(input);
  return read == output;
}

bool ReportInputIsOutput(VxtSystem& system, const Text& input) {
  Text line(u"vxt: ");
  line += ShownName(InputName(input));
  line += u": input file is output file";
  system.console.WriteErrorLine(line);
  return false;
}

bool ReportCannotRead(VxtSystem& system, const Text& input, const FileError& error) {
  system.console.WriteErrorLine(FailureLine(u"cannot read", InputName(input), error));
  return false;
}

bool ReportCannotWrite(VxtSystem& system, const Text& output, const FileError& error) {
  if (error.kind == FileErrorKind::BrokenPipe) return false;
  const Text name = output == kStandardStream ? Text(kStandardOutputName) : output;
  system.console.WriteErrorLine(FailureLine(u"cannot write", name, error));
  return false;
}

}  // namespace vx
