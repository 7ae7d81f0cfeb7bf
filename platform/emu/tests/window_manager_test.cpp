// The window manager on its own, with a host that logs the messages it sends: focus and
// activation changes all go through one routine, in the same order whatever started them, and
// a change made by a window told of the previous one stands.
#include "platform/emu/window_manager.h"

#include <gtest/gtest.h>

#include <functional>

#include "harness/platform_constants.h"
#include "platform/emu/font.h"

namespace emu {
namespace {

using namespace harness;

struct Sent {
  Window* window;
  std::uint32_t message;
  Wparam wParam;
  friend bool operator==(const Sent&, const Sent&) = default;
};

class LoggingHost : public WindowManager::Host {
 public:
  Lresult send(Window* w, std::uint32_t message, Wparam wParam, Lparam) override {
    if (!w || !w->alive) return 0;
    if (message == WM_KILLFOCUS || message == WM_SETFOCUS || message == WM_ACTIVATE) {
      log.push_back({w, message, message == WM_ACTIVATE ? LoWord(wParam) : wParam});
    }
    if (react) react(w, message);
    return 0;
  }
  Hdc screenSurface(Point, const Region&) override { return nullptr; }  // nothing drawn
  void windowGone(const Window*) override {}

  std::vector<Sent> log;
  std::function<void(Window*, std::uint32_t)> react;
};

class WindowManagerTest : public testing::Test {
 protected:
  WindowManagerTest() : gdi_(DefaultFontFile()), wm_(host_, gdi_, 320, 320) { wm_.start({}); }

  Window* TopLevel() {
    Window* w = wm_.newWindow(WindowKind::Program, u"T", u"", WS_POPUP, 0, nullptr, nullptr, 0,
                              Rect{0, 0, 100, 100});
    wm_.show(w, false);
    return w;
  }
  Window* Child(Window* parent) {
    Window* c = wm_.newWindow(WindowKind::Program, u"C", u"", WS_CHILD, 0, parent, nullptr, 1,
                              Rect{0, 0, 10, 10});
    wm_.show(c, false);
    return c;
  }
  static Wparam W(Window* w) { return reinterpret_cast<Wparam>(w ? w->hwnd() : nullptr); }

  LoggingHost host_;
  Gdi gdi_;
  WindowManager wm_;
};

TEST_F(WindowManagerTest, FocusChangesAreKillThenSetWhateverStartedThem) {
  Window* a = TopLevel();
  Window* b = TopLevel();
  Window* a1 = Child(a);
  Window* a2 = Child(a);
  Window* b1 = Child(b);

  // Focus into an inactive window activates it first; the focus lands where it was asked.
  wm_.setFocus(a1);
  EXPECT_EQ(host_.log, (std::vector<Sent>{{a, WM_ACTIVATE, WA_ACTIVE}, {a1, WM_SETFOCUS, 0}}));
  host_.log.clear();
  wm_.setFocus(a2);
  EXPECT_EQ(host_.log, (std::vector<Sent>{{a1, WM_KILLFOCUS, W(a2)}, {a2, WM_SETFOCUS, W(a1)}}));

  // Activation moves it to the other window's last focus (itself when it had none) and back.
  host_.log.clear();
  wm_.setActive(b);
  EXPECT_EQ(host_.log, (std::vector<Sent>{{a, WM_ACTIVATE, WA_INACTIVE},
                                          {b, WM_ACTIVATE, WA_ACTIVE},
                                          {a2, WM_KILLFOCUS, W(b)},
                                          {b, WM_SETFOCUS, W(a2)}}));
  wm_.setFocus(b1);
  host_.log.clear();
  wm_.setActive(a);
  EXPECT_EQ(wm_.focus(), a2);

  // Hiding the focus gives it to the parent; destroying the parent takes it away.
  host_.log.clear();
  wm_.hide(a2);
  EXPECT_EQ(host_.log, (std::vector<Sent>{{a2, WM_KILLFOCUS, W(a)}, {a, WM_SETFOCUS, W(a2)}}));
  host_.log.clear();
  wm_.destroy(b);  // not the active one: the focus stays
  EXPECT_EQ(wm_.focus(), a);
  wm_.destroy(a);
  EXPECT_EQ(wm_.focus(), nullptr);
  EXPECT_EQ(wm_.active(), nullptr);
}

TEST_F(WindowManagerTest, AWindowThatMovesTheFocusOnWhenLosingItWins) {
  Window* a = TopLevel();
  Window* one = Child(a);
  Window* two = Child(a);
  Window* three = Child(a);
  wm_.setFocus(one);
  host_.log.clear();
  host_.react = [&](Window* w, std::uint32_t message) {
    if (w == one && message == WM_KILLFOCUS) wm_.setFocus(three);
  };
  wm_.setFocus(two);
  EXPECT_EQ(wm_.focus(), three);
  EXPECT_EQ(host_.log, (std::vector<Sent>{{one, WM_KILLFOCUS, W(two)},
                                          {two, WM_KILLFOCUS, W(three)},
                                          {three, WM_SETFOCUS, W(two)}}));
}

}  // namespace
}  // namespace emu
