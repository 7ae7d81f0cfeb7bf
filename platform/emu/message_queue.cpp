#include "platform/emu/message_queue.h"

#include <algorithm>

namespace emu {

std::uintptr_t MessageQueue::setTimer(Window* window, std::uintptr_t id, std::uint32_t elapseMs,
                                      harness::TimerProc proc, std::uint64_t now) {
  // Never an id still in use: counting the running timers would hand one out twice.
  if (!window && id == 0) {
    id = timerIds_.next([&](std::uint32_t v) {
      return std::any_of(timers_.begin(), timers_.end(),
                         [&](const Timer& t) { return !t.window && t.id == v; });
    });
    if (id == 0) return 0;
  }
  const std::uint32_t period = std::max<std::uint32_t>(elapseMs, 1);
  const std::uintptr_t result = id == 0 ? 1 : id;
  for (Timer& t : timers_) {
    if (t.window == window && t.id == id) {
      t.period = period;
      t.due = now + period;
      t.proc = proc;
      return result;
    }
  }
  timers_.push_back(Timer{window, id, period, now + period, proc});
  return result;
}

bool MessageQueue::killTimer(const Window* window, std::uintptr_t id) {
  const auto before = timers_.size();
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                               [&](const Timer& t) { return t.window == window && t.id == id; }),
                timers_.end());
  return timers_.size() != before;
}

void MessageQueue::killTimersOf(const Window* window) {
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                               [&](const Timer& t) { return t.window == window; }),
                timers_.end());
}

std::optional<std::uint64_t> MessageQueue::nextDueAfter(std::uint64_t now) const {
  std::optional<std::uint64_t> due;
  for (const Timer& t : timers_) {
    if (t.due > now && (!due || t.due < *due)) due = t.due;
  }
  return due;
}

}  // namespace emu
