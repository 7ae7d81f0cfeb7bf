#include "platform/emu/message_queue.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>

namespace emu {
namespace {

// Against a std::deque: the ring wraps, grows while wrapped and loses items from its middle
// without disturbing the order of the rest.
TEST(Fifo, KeepsOrderThroughWrappingGrowthAndRemovalFromTheMiddle) {
  std::mt19937 random(7);
  Fifo<int> fifo;
  std::deque<int> model;
  int next = 0;
  for (int step = 0; step < 5000; ++step) {
    const int action = std::uniform_int_distribution<int>(0, 9)(random);
    if (action < 5 || model.empty()) {
      // Bursts now and then, so the ring grows while its items wrap around the end.
      const int burst = action == 0 ? 20 : 1;
      for (int i = 0; i < burst; ++i) {
        fifo.push_back(next);
        model.push_back(next++);
      }
    } else {
      const std::size_t at =
          action < 8 ? 0 : std::uniform_int_distribution<std::size_t>(0, model.size() - 1)(random);
      fifo.erase(at);
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
    }
    ASSERT_EQ(fifo.size(), model.size());
    for (std::size_t i = 0; i < model.size(); ++i) ASSERT_EQ(fifo[i], model[i]) << step;
  }
  fifo.clear();
  EXPECT_TRUE(fifo.empty());
}

// Timers: ids, restarts, the one due longest, and when time next has to pass.
TEST(MessageQueueTimers, IdsRestartsAndWhatFallsDue) {
  MessageQueue q;
  Window* const window = reinterpret_cast<Window*>(std::uintptr_t{0x40});  // only compared

  // Timers without a window and id 0 each get an id of their own; a window's keep theirs.
  const std::uintptr_t a = q.setTimer(nullptr, 0, 50, nullptr, 0);
  const std::uintptr_t b = q.setTimer(nullptr, 0, 30, nullptr, 0);
  EXPECT_NE(a, b);
  EXPECT_NE(a, 0u);
  EXPECT_EQ(q.setTimer(window, 7, 40, nullptr, 0), 7u);
  EXPECT_EQ(q.setTimer(window, 0, 0, nullptr, 0), 1u);  // zero period: due after 1 ms
  EXPECT_EQ(q.nextDueAfter(0), 1u);
  EXPECT_EQ(q.nextDueAfter(1), 30u) << "a timer already due does not count";

  // Restarting moves the same timer instead of adding one.
  EXPECT_EQ(q.setTimer(window, 7, 100, nullptr, 5), 7u);
  const auto all = [](const Timer&) { return true; };
  Timer* due = q.dueTimer(60, all);
  ASSERT_NE(due, nullptr);
  EXPECT_EQ(due->window, window);
  EXPECT_EQ(due->id, 0u) << "the one due longest ago";
  EXPECT_EQ(q.dueTimer(0, all), nullptr);
  EXPECT_EQ(q.dueTimer(60, [](const Timer& t) { return t.window == nullptr; })->id, b);

  EXPECT_TRUE(q.killTimer(nullptr, a));
  EXPECT_FALSE(q.killTimer(nullptr, a));
  q.killTimersOf(window);
  EXPECT_FALSE(q.killTimer(window, 7));
  EXPECT_EQ(q.nextDueAfter(0), 30u);
  EXPECT_TRUE(q.killTimer(nullptr, b));
  EXPECT_EQ(q.nextDueAfter(0), std::nullopt);
}

}  // namespace
}  // namespace emu
