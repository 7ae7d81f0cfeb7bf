// The emulated thread's queue: posted messages, input events, the quit request and timers.
// Which message a program retrieves next is the device's to decide (it knows the windows, the
// focus and what needs painting); the queue keeps what is waiting.
//
// Posted messages and input events are stored first in, first out, in one block that is reused
// (Fifo). A program takes what was queued before more is queued, so a run allocates only while
// a queue grows past its longest length so far, never per message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "harness/platform_types.h"
#include "platform/emu/handle_serial.h"
#include "platform/emu/pixels.h"

namespace emu {

template <typename T>
class Fifo {
 public:
  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }
  // The i-th oldest item.
  T& operator[](std::size_t i) { return items_[(head_ + i) % items_.size()]; }
  const T& operator[](std::size_t i) const { return items_[(head_ + i) % items_.size()]; }

  void push_back(const T& item) {
    if (count_ == items_.size()) grow();
    items_[(head_ + count_) % items_.size()] = item;
    ++count_;
  }
  // Removes the i-th oldest item; the others keep their order.
  void erase(std::size_t i) {
    if (i == 0) {
      head_ = (head_ + 1) % items_.size();
    } else {
      for (std::size_t k = i; k + 1 < count_; ++k) (*this)[k] = (*this)[k + 1];
    }
    --count_;
    if (count_ == 0) head_ = 0;
  }
  void clear() {
    head_ = 0;
    count_ = 0;
  }
  // Room for n items before the first growth.
  void reserve(std::size_t n) {
    if (n > items_.size()) grow(n);
  }

 private:
  void grow(std::size_t size = 0) {
    std::vector<T> bigger(size ? size : items_.empty() ? 16 : items_.size() * 2);
    for (std::size_t k = 0; k < count_; ++k) bigger[k] = (*this)[k];
    items_.swap(bigger);
    head_ = 0;
  }

  std::vector<T> items_;  // a ring: count_ items from head_ on, wrapping at the end
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

struct Window;  // the window manager's record of a window

struct InputEvent {
  bool key = false;
  std::uint32_t message = 0;
  harness::Wparam wParam = 0;
  harness::Lparam lParam = 0;
  Point point{};  // pointer events, screen coordinates
  std::uint32_t time = 0;
};

struct Timer {
  Window* window = nullptr;
  std::uintptr_t id = 0;
  std::uint32_t period = 0;
  std::uint64_t due = 0;  // ms since the device started
  harness::TimerProc proc = nullptr;
};

class MessageQueue {
 public:
  // Queues and timers have room from the start, so that the first key or the first timer of a
  // late window (the end of a test) makes no heap call.
  MessageQueue() {
    posted_.reserve(kQueueReserved);
    input_.reserve(kQueueReserved);
    timers_.reserve(kTimersReserved);
  }

  // ---- Posted messages and input, oldest first ----
  Fifo<harness::Msg>& posted() { return posted_; }
  void post(const harness::Msg& message) { posted_.push_back(message); }
  Fifo<InputEvent>& input() { return input_; }
  void pushInput(const InputEvent& event) { input_.push_back(event); }
  // Where the pointer was at the last pointer message retrieved.
  Point lastPointer() const { return lastPointer_; }
  void setLastPointer(Point p) { lastPointer_ = p; }

  // ---- The quit request: retrieved after every posted message ----
  void postQuit(int exitCode) {
    quitPending_ = true;
    quitCode_ = exitCode;
  }
  bool quitPending() const { return quitPending_; }
  int quitCode() const { return quitCode_; }
  void clearQuit() { quitPending_ = false; }

  // ---- Timers, at ms since the device started ----
  // Starts (or restarts) the timer of window and id, first due at now + elapseMs (at least 1 ms:
  // a zero period would make it due again at once, forever). A timer without a window and id 0
  // gets an id of its own. Returns the id, or 1 for a window's timer of id 0.
  std::uintptr_t setTimer(Window* window, std::uintptr_t id, std::uint32_t elapseMs,
                          harness::TimerProc proc, std::uint64_t now);
  bool killTimer(const Window* window, std::uintptr_t id);
  void killTimersOf(const Window* window);
  // When the next timer falls due after now; a timer already due does not count (it waits to be
  // retrieved, time need not pass for it). Nullopt without one.
  std::optional<std::uint64_t> nextDueAfter(std::uint64_t now) const;
  // Of the timers due at now that accept(timer) takes, the one due longest; null when none.
  template <class Accept>
  Timer* dueTimer(std::uint64_t now, Accept accept) {
    Timer* due = nullptr;
    for (Timer& t : timers_) {
      if (t.due <= now && accept(t) && (!due || t.due < due->due)) due = &t;
    }
    return due;
  }

 private:
  Fifo<harness::Msg> posted_;
  Fifo<InputEvent> input_;
  Point lastPointer_{};
  bool quitPending_ = false;
  int quitCode_ = 0;
  static constexpr std::size_t kQueueReserved = 16;
  static constexpr std::size_t kTimersReserved = 16;
  std::vector<Timer> timers_;                     // creation order
  HandleSerial timerIds_{0x7000, 1, 0xFFFFFFFF};  // ids of timers without a window
};

}  // namespace emu
