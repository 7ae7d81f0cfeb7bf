// Message retrieval: which message a GetMessageW or PeekMessageW call gets from the thread's
// queue, in the handset's order: posted messages (oldest first; those of a destroyed window are
// dropped), then the quit request, then input (a key to the focused window, a pointer event to
// the window under the pointer, or a button release to the window that captured it; input that
// no window can take is dropped), then WM_PAINT (parents before their children, top-most windows
// first), then the timer due longest. A filter (a window and its descendants, a message range)
// passes over what it does not take. Waiting when nothing is there is the device's (run control).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "harness/platform_types.h"
#include "platform/emu/message_queue.h"
#include "platform/emu/window_manager.h"

namespace emu {

class MessageRetrieval {
 public:
  MessageRetrieval(MessageQueue& queue, WindowManager& wm) : queue_(queue), wm_(wm) {}
  MessageRetrieval(const MessageRetrieval&) = delete;
  MessageRetrieval& operator=(const MessageRetrieval&) = delete;

  // The next message for filter (null: any window) within [min, max] (both 0: any), removed
  // from the queue when remove is set; nullopt when there is none. time: the tick that the quit,
  // paint and timer messages carry; now: ms since the device started, for the timers.
  std::optional<harness::Msg> take(harness::Hwnd filter, std::uint32_t min, std::uint32_t max,
                                   bool remove, std::uint32_t time, std::uint64_t now);

  // A key's state as of the key messages retrieved (what accelerators see), which may lag the
  // key events behind.
  bool keyDown(std::uint8_t vk) const { return keyState_[vk]; }

 private:
  MessageQueue& queue_;
  WindowManager& wm_;
  std::array<bool, 256> keyState_{};
};

}  // namespace emu
