// What the include-text engine writes into: the output contract as a concept, and the engine's
// write position in such an output. Internal to the engine's files.
#pragma once

#include <concepts>
#include <cstddef>

namespace vx {

// The most code units the engine asks an output for at once; an output always has this much
// room after a flush.
inline constexpr size_t kRoomUnits = 16384;

// An output hands the engine a stretch of memory of Unit to write into, from start() up to
// limit(). Flush(cursor) hands on what lies before cursor and returns the cursor to write at,
// with at least kRoomUnits of room before the new limit(); Close(cursor) hands on the rest at the
// end of the text; stopped() says that the output failed, so that the rest of the input may be
// left unread.
template <class Output, class Unit>
concept IncludeTextOutput = requires(Output& output, const Output& constOutput, Unit* cursor) {
  { output.start() } -> std::same_as<Unit*>;
  { output.limit() } -> std::same_as<Unit*>;
  { output.Flush(cursor) } -> std::same_as<Unit*>;
  output.Close(cursor);
  { constOutput.stopped() } -> std::same_as<bool>;
};

// The engine's position in an output: at is where the next unit goes.
template <class Unit, IncludeTextOutput<Unit> Output>
class OutputCursor {
 public:
  explicit OutputCursor(Output& output)
      : at(output.start()), output_(output), limit_(output.limit()) {}

  // Makes sure that units (at most kRoomUnits) fit after at, flushing when they do not.
  void Room(size_t units) {
    if (static_cast<size_t>(limit_ - at) < units) {
      at = output_.Flush(at);
      limit_ = output_.limit();
    }
  }

  void Close() { output_.Close(at); }
  bool stopped() const { return output_.stopped(); }

  Unit* at;

 private:
  Output& output_;
  Unit* limit_;
};

}  // namespace vx
