// The window's event queue: events that user actions raise while window messages are dispatched,
// taken oldest first. The data of the event taken last lives until the next event is asked for.
#pragma once

#include <deque>
#include <memory>

#include "platform/win32/file_drop_target.h"
#include "platform/window.h"

namespace vx {

struct QueuedEvent {
  EventKind kind = EventKind::None;
  int control = -1;                // the control that raised it; -1 for none
  std::unique_ptr<DropData> data;  // a Drop event's copy of the dropped block
};

class EventQueue {
 public:
  // Queues an event, unless queuing is suspended: then the event is dropped.
  void Push(QueuedEvent event);

  // Releases the data of the event taken last.
  void ReleaseCurrent();
  // Takes the oldest event, which becomes the current one, and returns its kind; None, with no
  // current event, when the queue is empty.
  EventKind TakeNext();

  // The control of the last Control event taken; -1 before the first.
  int LastControl() const { return lastControl_; }
  // The data of the current event; null when it has none or was released.
  const DropData* CurrentData() const { return current_.data.get(); }

  bool empty() const { return pending_.empty(); }
  void Clear();

  // Suspends queuing while it lives, so that the program's own changes to controls raise no
  // events. Suspensions nest.
  class Suspension {
   public:
    explicit Suspension(EventQueue& queue) : queue_(queue) { ++queue_.suspended_; }
    ~Suspension() { --queue_.suspended_; }
    Suspension(const Suspension&) = delete;
    Suspension& operator=(const Suspension&) = delete;

   private:
    EventQueue& queue_;
  };

 private:
  std::deque<QueuedEvent> pending_;
  QueuedEvent current_;
  int lastControl_ = -1;
  int suspended_ = 0;
};

}  // namespace vx
