// The one way portable code reports a failure that its caller must look at: a Result holds
// either the value or the message that says why there is none. Shaped like C++23's
// std::expected (has_value, value, error), which the compilers we build with do not all have.
#pragma once

#include <cassert>
#include <utility>
#include <variant>

#include "core/text.h"

namespace vx {

// Why an operation gave no value: a message for the user, complete as it stands.
struct Failure {
  Text message;
};

// The value of an operation, or the Failure that took its place. A Result converts from
// either, so a function returns `value` or `Failure{message}`.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}            // NOLINT: implicit, as std::expected's
  Result(Failure failure) : state_(std::move(failure)) {}  // NOLINT

  bool has_value() const { return state_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  // The value; only when has_value().
  T& value() & {
    assert(has_value());
    return std::get<0>(state_);
  }
  const T& value() const& {
    assert(has_value());
    return std::get<0>(state_);
  }
  T&& value() && {
    assert(has_value());
    return std::get<0>(std::move(state_));
  }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  // The message; only when !has_value().
  const Text& error() const {
    assert(!has_value());
    return std::get<1>(state_).message;
  }

 private:
  std::variant<T, Failure> state_;
};

// Success without a value, or the Failure: what an operation returns that only acts.
struct Done {};
using Status = Result<Done>;
inline Status Ok() { return Done{}; }

// The failure's message, or the empty text when there is a value: for a message that names
// nothing on success, and for tests that compare messages.
template <class T>
Text MessageOf(const Result<T>& result) {
  return result ? Text() : result.error();
}

}  // namespace vx
