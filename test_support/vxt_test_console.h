// A console for tests: standard input from a string, standard output and error collected.
#pragma once

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/console.h"

namespace vx {

class TestConsole final : public Console {
 public:
  std::vector<Text> Arguments() override { return {}; }

  // Delivers input piece by piece. With "abcdef", failReadsAt 4 and a buffer of 3, the reads give
  // "abc", then "d", then a failure.
  std::optional<size_t> ReadInput(std::span<uint8_t> buffer) override {
    // Counted before the failure check, so failed reads are included.
    ++reads;
    if (failReadsAt && inputOffset >= *failReadsAt) return std::nullopt;
    size_t count = std::min(buffer.size(), input.size() - inputOffset);
    // Cannot wrap below zero, because an offset at or past the limit has already returned.
    if (failReadsAt) count = std::min<size_t>(count, *failReadsAt - inputOffset);
    std::memcpy(buffer.data(), input.data() + inputOffset, count);
    inputOffset += count;
    return count;
  }

  bool WriteOutput(std::string_view bytes) override {
    if (failWrites) return false;
    output.append(bytes);
    return true;
  }

  void WriteErrorLine(TextView line) override { errors.emplace_back(line); }

  // Worked out from the current settings, not remembered from the last call: failWrites wins over
  // a read failure, even if no write was tried.
  FileError LastError() const override {
    if (failWrites) return FileErrorOf(writeError);
    if (failReadsAt && inputOffset >= *failReadsAt) return FileErrorOf(FileErrorKind::InputOutput);
    return {};
  }

  std::optional<FileIdentity> OutputIdentity() override { return outputIdentity; }
  std::optional<FileIdentity> InputIdentity() override { return inputIdentity; }

  std::string input;
  // Must not exceed input.size(), or the subtraction in ReadInput wraps.
  size_t inputOffset = 0;
  std::optional<size_t> failReadsAt;  // reads from this offset on fail
  size_t reads = 0;
  bool failWrites = false;
  FileErrorKind writeError = FileErrorKind::NoSpace;  // why writes fail
  std::optional<FileIdentity> outputIdentity;
  std::optional<FileIdentity> inputIdentity;
  std::string output;
  std::vector<Text> errors;
};

}  // namespace vx
