// The one adapter from a file or a stream to the engine's ByteSource: the input of a conversion
// or of a decoding, read strictly in order through one buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "core/include_text.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace vx {

class InputReader final : public ByteSource {
 public:
  // One read: fills the front of the buffer; the count read (0 at the end) or nullopt when the
  // read failed. File::Read and Console::ReadInput are such reads.
  using ReadFunction = std::function<std::optional<size_t>(std::span<uint8_t>)>;

  // The desktop program reads its input in blocks of this size.
  static constexpr size_t kBufferSize = 4096;

  // Reads from file's current position; the file must outlive the reader.
  explicit InputReader(File& file, size_t bufferSize = kBufferSize);
  // Reads file from its current position, or standard input when file is null.
  InputReader(File* file, Console& console, size_t bufferSize);
  // Reads through read, in blocks of up to bufferSize bytes.
  InputReader(ReadFunction read, size_t bufferSize);

  // Ends the input, without reading further, as soon as *stop is true (an output that failed:
  // there is no point in reading on). stop must outlive the reader.
  void StopWhen(const bool& stop) { stop_ = &stop; }

  // True when no further byte can be had: the input has ended, a read failed, or the stop is
  // set. Does not consume a byte: a byte fetched to answer is the one NextByte returns.
  bool AtEnd();
  // The next byte in order. Call only after AtEnd gave false.
  uint8_t NextByte();
  // The bytes still in the buffer, or the next block of up to the buffer's size; empty at the
  // end.
  std::span<const uint8_t> NextBlock() override;
  // The bytes still in the buffer, or one read straight into room; 0 at the end (or for an
  // empty room). Never nullopt.
  std::optional<size_t> ReadInto(std::span<uint8_t> room) override;

  // True when a read failed; the bytes before the failure were handed out normally.
  bool failed() const { return failed_; }

 private:
  // Refills the used-up buffer with one read; false at the end.
  bool Fill();

  ReadFunction read_;
  std::vector<uint8_t> buffer_;
  const bool* stop_ = nullptr;
  size_t next_ = 0;
  size_t end_ = 0;
  bool ended_ = false;
  bool failed_ = false;
};

}  // namespace vx
