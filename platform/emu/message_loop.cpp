// The device's message loop: retrieving (waiting through run control when nothing is there),
// dispatching, posting and sending messages, accelerators, the quit message and timers, on the
// device's queue.
#include <algorithm>

#include "platform/emu/device_state.h"

namespace emu {

using namespace harness;

int Device::State::getMessage(Msg* msg, Hwnd window, std::uint32_t filterMin,
                              std::uint32_t filterMax) {
  for (;;) {
    if (stopped) raiseStop();
    if (auto m = take(window, filterMin, filterMax, true)) {
      if (msg) *msg = *m;
      return m->message == WM_QUIT ? 0 : 1;
    }
    advance();
  }
}

int Device::State::peekMessage(Msg* msg, Hwnd window, std::uint32_t filterMin,
                               std::uint32_t filterMax, std::uint32_t removeFlags) {
  auto m = take(window, filterMin, filterMax, (removeFlags & 1) != 0);
  if (!m) return 0;
  if (msg) *msg = *m;
  return 1;
}

Lresult Device::State::dispatch(const Msg* msg) {
  if (!msg) return 0;
  Window* w = wm.live(msg->hwnd);
  if (msg->message == WM_TIMER && msg->lParam != 0) {
    auto proc = reinterpret_cast<TimerProc>(msg->lParam);
    proc(msg->hwnd, WM_TIMER, msg->wParam, tick());
    return 0;
  }
  if (!w) return 0;
  if (msg->message == WM_PAINT) return wm.dispatchPaint(w, msg->wParam, msg->lParam);
  return send(w, msg->message, msg->wParam, msg->lParam);
}

int Device::State::translateAccelerator(Hwnd window, Haccel table, Msg* msg) {
  const std::vector<AcceleratorEntry>* entries = kernel.acceleratorTable(table);
  if (!msg || !entries) return 0;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return 0;
  Window* target = wm.live(window);
  if (!target) return 0;
  auto down = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    return retrieval.keyDown(a) || retrieval.keyDown(b) || retrieval.keyDown(c);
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
    send(target, WM_COMMAND, MakeWparam(e.command, 1), 0);
    return 1;
  }
  return 0;
}

int Device::State::post(Hwnd window, std::uint32_t message, Wparam wParam, Lparam lParam) {
  if (window && !wm.live(window)) return 0;
  queue.post(Msg{window, message, wParam, lParam, tick(), queue.lastPointer()});
  return 1;
}

std::uintptr_t Device::State::setTimer(Hwnd window, std::uintptr_t id, std::uint32_t elapseMs,
                                       TimerProc proc) {
  syncClock();
  Window* w = nullptr;
  if (window) {
    w = wm.live(window);
    if (!w) return 0;
  }
  return queue.setTimer(w, id, elapseMs, proc, now);
}

int Device::State::killTimer(Hwnd window, std::uintptr_t id) {
  Window* w = window ? wm.get(window) : nullptr;
  return queue.killTimer(w, id) ? 1 : 0;
}

// ---- For the dialog manager ----

std::size_t Device::State::boxShown(const std::u16string& caption, const std::u16string& text) {
  if (!recording()) return SIZE_MAX;
  return recorder.messageBox(tick(), caption, text);
}

void Device::State::boxAnswered(std::size_t index, int answer) {
  if (index != SIZE_MAX && recording()) recorder.messageBoxAnswered(index, answer);
}

}  // namespace emu
