/*
 * Events enter at the back and leave at the front into current_, which owns their data until the
 * next take.
 */
#include "platform/win32/event_queue.h"

#include <utility>

namespace vx {

void EventQueue::Push(QueuedEvent event) {
  if (suspended_ > 0) return;
  pending_.push_back(std::move(event));
}

void EventQueue::ReleaseCurrent() { current_ = QueuedEvent{}; }

EventKind EventQueue::TakeNext() {
  // Done before the empty check, so None frees old data too.
  ReleaseCurrent();
  if (pending_.empty()) return EventKind::None;
  current_ = std::move(pending_.front());
  pending_.pop_front();
  if (current_.kind == EventKind::Control) lastControl_ = current_.control;
  return current_.kind;
}

void EventQueue::Clear() {
  pending_.clear();
  ReleaseCurrent();
}

}  // namespace vx
