// The platform's message operations: retrieving, dispatching, posting and sending messages,
// accelerators, the quit message and timers, on the device's queue.
#include <algorithm>

#include "platform/emu/device_platform.h"
#include "platform/emu/device_state.h"

namespace emu {

using namespace harness;

int DevicePlatform::GetMessageW(Msg* msg, Hwnd window, std::uint32_t filterMin,
                                std::uint32_t filterMax) {
  State& s = *s_;
  for (;;) {
    if (s.stopped) throw RunStopped{};
    if (auto m = s.take(window, filterMin, filterMax, true)) {
      if (msg) *msg = *m;
      return m->message == WM_QUIT ? 0 : 1;
    }
    s.advance();
  }
}

int DevicePlatform::PeekMessageW(Msg* msg, Hwnd window, std::uint32_t filterMin,
                                 std::uint32_t filterMax, std::uint32_t removeFlags) {
  auto m = s_->take(window, filterMin, filterMax, (removeFlags & 1) != 0);
  if (!m) return 0;
  if (msg) *msg = *m;
  return 1;
}

int DevicePlatform::TranslateMessage(const Msg*) { return 0; }

Lresult DevicePlatform::DispatchMessageW(const Msg* msg) {
  State& s = *s_;
  if (!msg) return 0;
  Window* w = s.wm.live(msg->hwnd);
  if (msg->message == WM_TIMER && msg->lParam != 0) {
    auto proc = reinterpret_cast<TimerProc>(msg->lParam);
    proc(msg->hwnd, WM_TIMER, msg->wParam, s.tick());
    return 0;
  }
  if (!w) return 0;
  if (msg->message == WM_PAINT) {
    const std::uint64_t paints = s.paintCount;
    const Lresult r = s.send(w, WM_PAINT, msg->wParam, msg->lParam);
    // A procedure that ignored the paint request would otherwise be asked again forever.
    if (w->alive && s.paintCount == paints) {
      w->update.clear();
      w->erasePending = false;
    }
    return r;
  }
  return s.send(w, msg->message, msg->wParam, msg->lParam);
}

int DevicePlatform::TranslateAcceleratorW(Hwnd window, Haccel table, Msg* msg) {
  State& s = *s_;
  const std::vector<AcceleratorEntry>* entries = s.kernel.acceleratorTable(table);
  if (!msg || !entries) return 0;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return 0;
  Window* target = s.wm.live(window);
  if (!target) return 0;
  auto down = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    return s.threadKeyState[a] || s.threadKeyState[b] || s.threadKeyState[c];
  };
  const bool control = down(VK_CONTROL, 0xA2, 0xA3);
  const bool shift = down(VK_SHIFT, 0xA0, 0xA1);
  const bool alt = down(VK_MENU, 0xA4, 0xA5);
  for (const AcceleratorEntry& e : *entries) {
    if ((e.flags & FVIRTKEY) == 0) continue;  // character accelerators need WM_CHAR
    if (e.key != msg->wParam) continue;
    if (((e.flags & FCONTROL) != 0) != control || ((e.flags & FSHIFT) != 0) != shift ||
        ((e.flags & FALT) != 0) != alt) {
      continue;
    }
    s.send(target, WM_COMMAND, MakeWparam(e.command, 1), 0);
    return 1;
  }
  return 0;
}

int DevicePlatform::PostMessageW(Hwnd window, std::uint32_t message, Wparam wParam, Lparam lParam) {
  State& s = *s_;
  if (window && !s.wm.live(window)) return 0;
  s.queue.post(Msg{window, message, wParam, lParam, s.tick(), s.queue.lastPointer()});
  return 1;
}

Lresult DevicePlatform::SendMessageW(Hwnd window, std::uint32_t message, Wparam wParam,
                                     Lparam lParam) {
  return s_->send(s_->wm.live(window), message, wParam, lParam);
}

void DevicePlatform::PostQuitMessage(int exitCode) { s_->queue.postQuit(exitCode); }

std::uintptr_t DevicePlatform::SetTimer(Hwnd window, std::uintptr_t id, std::uint32_t elapseMs,
                                        TimerProc proc) {
  State& s = *s_;
  s.syncClock();
  Window* w = nullptr;
  if (window) {
    w = s.wm.live(window);
    if (!w) return 0;
  }
  return s.queue.setTimer(w, id, elapseMs, proc, s.now);
}

int DevicePlatform::KillTimer(Hwnd window, std::uintptr_t id) {
  State& s = *s_;
  Window* w = window ? s.wm.get(window) : nullptr;
  return s.queue.killTimer(w, id) ? 1 : 0;
}

}  // namespace emu
