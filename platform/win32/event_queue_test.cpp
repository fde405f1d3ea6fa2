/*
 * Drives queues that need no window, so events are built by hand and pushed directly. The tests
 * take them back and check their order, how long their data lives and what a suspension discards.
 * CurrentData follows the latest TakeNext or ReleaseCurrent, while LastControl changes only when a
 * Control event is taken.
 */
#include "platform/win32/event_queue.h"

#include <gtest/gtest.h>

#include <memory>

namespace vx {
namespace {

std::unique_ptr<DropData> Dropped(uint8_t byte) {
  auto data = std::make_unique<DropData>();
  data->format = 15;
  data->bytes = {byte};
  return data;
}

TEST(EventQueueTest, HandsOutEventsOldestFirst) {
  EventQueue queue;
  queue.Push({EventKind::Control, 9, nullptr});
  queue.Push({EventKind::Drop, 8, Dropped(1)});
  queue.Push({EventKind::Close, -1, nullptr});
  EXPECT_EQ(queue.TakeNext(), EventKind::Control);
  EXPECT_EQ(queue.LastControl(), 9);
  EXPECT_EQ(queue.TakeNext(), EventKind::Drop);
  EXPECT_EQ(queue.TakeNext(), EventKind::Close);
  EXPECT_EQ(queue.TakeNext(), EventKind::None);
  // The control of the last Control event stays readable.
  EXPECT_EQ(queue.LastControl(), 9);
}

TEST(EventQueueTest, AnEventsDataLivesUntilTheNextEventIsAskedFor) {
  EventQueue queue;
  queue.Push({EventKind::Drop, 8, Dropped(7)});
  queue.Push({EventKind::Drop, 8, Dropped(8)});
  // Pushing alone makes no event current; both blocks still wait in the queue.
  EXPECT_EQ(queue.CurrentData(), nullptr);
  ASSERT_EQ(queue.TakeNext(), EventKind::Drop);
  ASSERT_NE(queue.CurrentData(), nullptr);
  EXPECT_EQ(queue.CurrentData()->bytes, std::vector<uint8_t>{7});
  ASSERT_EQ(queue.TakeNext(), EventKind::Drop);
  EXPECT_EQ(queue.CurrentData()->bytes, std::vector<uint8_t>{8});
  queue.ReleaseCurrent();
  EXPECT_EQ(queue.CurrentData(), nullptr);
  // An event without data releases the data before it too.
  queue.Push({EventKind::Drop, 8, Dropped(9)});
  queue.Push({EventKind::Close, -1, nullptr});
  queue.TakeNext();
  // The take before made the Drop with byte 9 current; this one replaces it with Close, whose null
  // data frees the block.
  queue.TakeNext();
  EXPECT_EQ(queue.CurrentData(), nullptr);
}

TEST(EventQueueTest, EventsRaisedWhileSuspendedAreDropped) {
  EventQueue queue;
  {
    EventQueue::Suspension outer(queue);
    {
      EventQueue::Suspension inner(queue);
      // Two suspensions live here, so the count is 2; the inner scope's end lowers it to 1, not 0.
      queue.Push({EventKind::Control, 4, nullptr});
    }
    queue.Push({EventKind::Control, 5, nullptr});  // still suspended by the outer one
  }
  EXPECT_TRUE(queue.empty());
  queue.Push({EventKind::Control, 6, nullptr});
  EXPECT_EQ(queue.TakeNext(), EventKind::Control);
  EXPECT_EQ(queue.LastControl(), 6);
}

}  // namespace
}  // namespace vx
