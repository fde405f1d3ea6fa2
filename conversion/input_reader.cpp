/*
 * Hands out bytes from one buffer, which Fill replaces only once next_ has reached end_, so each
 * byte leaves once and in order. Files and the console are both wrapped as one read function.
 * ReadInto empties the buffer first and then reads past it into the caller's room. An empty or
 * failed read sets ended_, after which no read is made.
 */
#include "conversion/input_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vx {
namespace {

InputReader::ReadFunction ReadOf(File& file) {
  return [&file](std::span<uint8_t> buffer) { return file.Read(buffer); };
}

InputReader::ReadFunction ReadOf(File* file, Console& console) {
  if (file != nullptr) return ReadOf(*file);
  return [&console](std::span<uint8_t> buffer) { return console.ReadInput(buffer); };
}

}  // namespace

InputReader::InputReader(File& file, size_t bufferSize) : InputReader(ReadOf(file), bufferSize) {}

InputReader::InputReader(File* file, Console& console, size_t bufferSize)
    : InputReader(ReadOf(file, console), bufferSize) {}

InputReader::InputReader(ReadFunction read, size_t bufferSize)
    : read_(std::move(read)), buffer_(bufferSize) {}

bool InputReader::Fill() {
  if (ended_ || (stop_ != nullptr && *stop_)) return false;
  const std::optional<size_t> count = read_(buffer_);
  if (!count.has_value()) failed_ = true;
  if (!count.has_value() || *count == 0) {
    ended_ = true;
    return false;
  }
  next_ = 0;
  // A count above the buffer's size is cut, so end_ stays within the storage.
  end_ = *count < buffer_.size() ? *count : buffer_.size();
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

std::optional<size_t> InputReader::ReadInto(std::span<uint8_t> room) {
  if (next_ < end_) {
    const size_t count = std::min(room.size(), end_ - next_);
    std::memcpy(room.data(), buffer_.data() + next_, count);
    next_ += count;
    return count;
  }
  // An empty room returns before reading, as its count of 0 would be taken for the end of the
  // input.
  if (room.empty() || ended_ || (stop_ != nullptr && *stop_)) return 0;
  const std::optional<size_t> count = read_(room);
  if (!count.has_value()) failed_ = true;
  if (!count.has_value() || *count == 0) {
    ended_ = true;
    return 0;
  }
  return std::min(*count, room.size());
}

}  // namespace vx
