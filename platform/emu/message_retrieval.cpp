#include "platform/emu/message_retrieval.h"

#include "harness/platform_constants.h"

namespace emu {

using namespace harness;

namespace {

// A pointer position in a message's lParam: x in the low word, y in the high, each 16 bits.
Lparam PackPoint(int x, int y) {
  return static_cast<Lparam>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(x)) |
                             (static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16));
}

}  // namespace

std::optional<Msg> MessageRetrieval::take(Hwnd filter, std::uint32_t min, std::uint32_t max,
                                          bool remove, std::uint32_t time, std::uint64_t now) {
  WindowManager& wm = wm_;
  MessageQueue& queue = queue_;
  Window* filterWindow = filter ? wm.get(filter) : nullptr;
  auto matches = [&](Window* w, std::uint32_t message) {
    if ((min != 0 || max != 0) && (message < min || message > max)) return false;
    if (filter && (!w || !filterWindow || !wm.isDescendant(w, filterWindow))) return false;
    return true;
  };
  Fifo<Msg>& posted = queue.posted();
  Fifo<InputEvent>& input = queue.input();

  for (std::size_t i = 0; i < posted.size();) {
    const Msg& m = posted[i];
    Window* w = m.hwnd ? wm.get(m.hwnd) : nullptr;
    if (m.hwnd && (!w || !w->alive)) {  // its window is gone
      posted.erase(i);
      continue;
    }
    if (matches(w, m.message)) {
      const Msg found = m;
      if (remove) posted.erase(i);
      return found;
    }
    ++i;
  }

  if (queue.quitPending()) {
    Msg m{nullptr, WM_QUIT, static_cast<Wparam>(queue.quitCode()), 0, time, queue.lastPointer()};
    if (remove) queue.clearQuit();
    return m;
  }

  for (std::size_t i = 0; i < input.size();) {
    const InputEvent* it = &input[i];
    Window* target = nullptr;
    Lparam lParam = it->lParam;
    if (it->key) {
      target = wm.focus();
    } else {
      Window* capture = wm.capture();
      target = (it->message == WM_LBUTTONUP && capture && capture->alive) ? capture
                                                                          : wm.windowAt(it->point);
      if (target && (target->internalDrawing() || (target->style & WS_DISABLED))) {
        target = nullptr;
      }
      if (target) {
        const Point o = wm.clientOrigin(target);
        lParam = PackPoint(it->point.x - o.x, it->point.y - o.y);
      }
    }
    if (!target || !target->alive) {  // nobody to receive it
      if (it->key) keyState_[it->wParam & 0xFF] = it->message == WM_KEYDOWN;
      input.erase(i);
      continue;
    }
    if (!matches(target, it->message)) {
      ++i;
      continue;
    }
    Msg m{target->hwnd(), it->message, it->wParam, lParam, it->time, it->point};
    if (!it->key) queue.setLastPointer(it->point);
    if (remove) {
      if (it->key) keyState_[it->wParam & 0xFF] = it->message == WM_KEYDOWN;
      input.erase(i);
    }
    return m;
  }

  // WM_PAINT: parents before their children, top-most windows first.
  Window* paint = wm.windowToPaint([&](Window* w) { return matches(w, WM_PAINT); });
  if (paint) return Msg{paint->hwnd(), WM_PAINT, 0, 0, time, queue.lastPointer()};

  Timer* due = queue.dueTimer(now, [&](const Timer& t) { return matches(t.window, WM_TIMER); });
  if (due) {
    Msg m{due->window ? due->window->hwnd() : nullptr, WM_TIMER, due->id,
          reinterpret_cast<Lparam>(due->proc),         time,     queue.lastPointer()};
    // However often it fell due, one message; the next period starts now.
    if (remove) due->due = now + due->period;
    return m;
  }
  return std::nullopt;
}

}  // namespace emu
