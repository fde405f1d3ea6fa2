#include "conversion/input_reader.h"

namespace vx {

bool InputReader::Fill() {
  if (ended_) return false;
  const std::optional<size_t> count = file_.Read(buffer_);
  if (!count.has_value()) failed_ = true;
  if (!count.has_value() || *count == 0) {
    ended_ = true;
    return false;
  }
  next_ = 0;
  end_ = *count < kBufferSize ? *count : kBufferSize;
  return true;
}

bool InputReader::AtEnd() { return next_ == end_ && !Fill(); }

uint8_t InputReader::NextByte() {
  if (AtEnd()) return 0;
  return buffer_[next_++];
}

std::span<const uint8_t> InputReader::NextBlock() {
  if (AtEnd()) return {};
  std::span<const uint8_t> block(buffer_.data() + next_, end_ - next_);
  next_ = end_;
  return block;
}

}  // namespace vx
