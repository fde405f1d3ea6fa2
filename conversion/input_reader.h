// The input of a conversion, read strictly in file order through a buffer of 4096 bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/include_text.h"
#include "platform/file_system.h"

namespace vx {

class InputReader final : public ByteSource {
 public:
  static constexpr size_t kBufferSize = 4096;

  // Reads from file's current position; the file must outlive the reader.
  explicit InputReader(File& file) : file_(file) {}

  // True when no further byte can be had: the file has ended, or a read failed. Does not consume
  // a byte: a byte fetched to answer is the one NextByte returns.
  bool AtEnd();
  // The next byte in file order. Call only after AtEnd gave false.
  uint8_t NextByte();
  // The bytes still in the buffer, or the next block of up to 4096 bytes; empty at the end.
  std::span<const uint8_t> NextBlock() override;

  // True when a read failed; the bytes before the failure were handed out normally.
  bool failed() const { return failed_; }

 private:
  // Refills the used-up buffer with one read of kBufferSize bytes; false at the end.
  bool Fill();

  File& file_;
  std::array<uint8_t, kBufferSize> buffer_{};
  size_t next_ = 0;
  size_t end_ = 0;
  bool ended_ = false;
  bool failed_ = false;
};

}  // namespace vx
