// A slice of an input: the bytes from an offset, at most a length of them, handed out by a byte
// source that skips by reading, so that it works on pipes as on files.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "core/include_text.h"

namespace vx {

// Which bytes of an input to convert: offset counts from the start, or from the end when
// negative; length, when given, is the most bytes taken.
struct SliceRequest {
  int64_t offset = 0;
  std::optional<uint64_t> length;
};

// Where a slice lies in an input: the bytes to skip and the most bytes to take (none: to the end).
struct SliceBounds {
  uint64_t skip = 0;
  std::optional<uint64_t> take;
};

// The bounds of the request in an input of inputSize bytes (nullopt: not known). An offset past
// the end gives an empty slice; a negative offset reaching before the start begins at the start.
// Nullopt when the offset is negative and the size is not known.
std::optional<SliceBounds> BoundsOf(const SliceRequest& request, std::optional<uint64_t> inputSize);

// True when the request reaches outside an input of inputSize bytes: an offset past its end or
// before its start, or a length that runs past its end.
bool RunsOutside(const SliceRequest& request, uint64_t inputSize);

// The bytes the bounds hold in an input of inputSize bytes.
uint64_t SliceSize(const SliceBounds& bounds, uint64_t inputSize);

// Hands out the slice of another source: skips by reading and stops taking blocks once the slice
// is complete, leaving the rest of the input unread.
class SliceSource final : public ByteSource {
 public:
  SliceSource(ByteSource& input, const SliceBounds& bounds)
      : input_(input), skip_(bounds.skip), left_(bounds.take) {}

  std::span<const uint8_t> NextBlock() override;

  // The bytes handed out so far.
  uint64_t handedOut() const { return handedOut_; }
  // The bytes still to skip: not 0 once a block was asked for when the input ended before the
  // slice's start.
  uint64_t skipLeft() const { return skip_; }

 private:
  ByteSource& input_;
  uint64_t skip_;
  std::optional<uint64_t> left_;
  uint64_t handedOut_ = 0;
};

}  // namespace vx
