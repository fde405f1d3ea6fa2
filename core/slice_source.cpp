/*
 * Turns a request for part of an input into a skip count and an optional limit, and applies both
 * while reading blocks from another source. BoundsOf clamps a request that reaches outside the
 * input, whereas RunsOutside reports it. NextBlock counts skip_ and left_ down across calls, so a
 * SliceSource serves one pass.
 */
#include "core/slice_source.h"

#include <algorithm>

namespace vx {

std::optional<SliceBounds> BoundsOf(const SliceRequest& request,
                                    std::optional<uint64_t> inputSize) {
  SliceBounds bounds{0, request.length};
  if (request.offset >= 0) {
    bounds.skip = static_cast<uint64_t>(request.offset);
    return bounds;
  }
  if (!inputSize) return std::nullopt;
  // The magnitude in unsigned arithmetic: the smallest offset has no positive counterpart.
  const uint64_t back = 0 - static_cast<uint64_t>(request.offset);
  // With 10 bytes, offset -3 skips 7, and -11 skips 0.
  bounds.skip = back >= *inputSize ? 0 : *inputSize - back;
  return bounds;
}

bool RunsOutside(const SliceRequest& request, uint64_t inputSize) {
  uint64_t start = 0;
  if (request.offset >= 0) {
    start = static_cast<uint64_t>(request.offset);
  } else {
    const uint64_t back = 0 - static_cast<uint64_t>(request.offset);
    if (back > inputSize) return true;
    start = inputSize - back;
  }
  if (start > inputSize) return true;
  // Comparing with the remainder avoids start plus length, which could overflow.
  return request.length && *request.length > inputSize - start;
}

uint64_t SliceSize(const SliceBounds& bounds, uint64_t inputSize) {
  const uint64_t rest = bounds.skip >= inputSize ? 0 : inputSize - bounds.skip;
  return bounds.take ? std::min(rest, *bounds.take) : rest;
}

std::span<const uint8_t> SliceSource::NextBlock() {
  // A slice of no bytes still skips to its start, so that a short input is told.
  if (left_ && *left_ == 0 && skip_ == 0) return {};
  std::span<const uint8_t> block = input_.NextBlock();
  while (skip_ > 0 && !block.empty()) {
    // A block exactly as long as the skip is dropped and the next one read, since an empty
    // remainder would look like the end of the input.
    if (block.size() > skip_) {
      block = block.subspan(static_cast<size_t>(skip_));
      skip_ = 0;
    } else {
      skip_ -= block.size();
      block = input_.NextBlock();
    }
  }
  if (left_) {
    block = block.first(static_cast<size_t>(std::min<uint64_t>(block.size(), *left_)));
    *left_ -= block.size();
  }
  handedOut_ += block.size();
  return block;
}

}  // namespace vx
