// The window manager on its own, with a host that logs the messages it sends: focus and
// activation changes all go through one routine, in the same order whatever started them, and
// a change made by a window told of the previous one stands; the window operations programs ask
// for by handle (creation, SetWindowPos, long values) and the answering of paint requests.
#include "platform/emu/window_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "harness/platform_constants.h"
#include "platform/emu/device_constants.h"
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
    all.push_back({w, message, wParam});
    if (react) react(w, message);
    return 0;
  }
  Hdc screenSurface(Point, const Region&) override { return surface; }  // nothing drawn
  void windowGone(const Window*) override {}

  std::vector<Sent> log;
  std::vector<Sent> all;  // every message
  std::function<void(Window*, std::uint32_t)> react;
  Hdc surface = nullptr;  // a stand-in for a drawing surface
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

TEST_F(WindowManagerTest, SetWindowPosFollowsItsFlags) {
  constexpr std::uint32_t kKeep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
  struct Case {
    const char* name;
    std::intptr_t insertAfter;
    int x, y, cx, cy;
    std::uint32_t flags;
    Rect rect;
    bool topmost, above, visible, active, resized;
  };
  const Case cases[] = {
      {"move", 0, 10, 20, 0, 0, kKeep & ~SWP_NOMOVE, {10, 20, 110, 120}, 0, 0, 1, 0, 0},
      {"size", 0, 10, 20, 50, 60, kKeep & ~SWP_NOSIZE, {0, 0, 50, 60}, 0, 0, 1, 0, 1},
      {"raise and activate",
       0,
       0,
       0,
       0,
       0,
       SWP_NOMOVE | SWP_NOSIZE,
       {0, 0, 100, 100},
       0,
       1,
       1,
       1,
       0},
      {"topmost",
       -1,
       0,
       0,
       0,
       0,
       SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE,
       {0, 0, 100, 100},
       1,
       1,
       1,
       0,
       0},
      {"hide", 0, 0, 0, 0, 0, kKeep | kSwpHideWindow, {0, 0, 100, 100}, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Window* a = TopLevel();
    Window* b = TopLevel();  // above a
    host_.all.clear();
    EXPECT_EQ(wm_.setWindowPos(a->hwnd(), reinterpret_cast<Hwnd>(c.insertAfter), c.x, c.y, c.cx,
                               c.cy, c.flags),
              1);
    const auto& z = wm_.zOrder();
    const bool above = std::find(z.begin(), z.end(), a) > std::find(z.begin(), z.end(), b);
    EXPECT_EQ(a->rect, c.rect) << c.name;
    EXPECT_EQ(a->topmost, c.topmost) << c.name;
    EXPECT_EQ((a->exStyle & WS_EX_TOPMOST) != 0, c.topmost) << c.name;
    EXPECT_EQ(above, c.above) << c.name;
    EXPECT_EQ(a->visible, c.visible) << c.name;
    EXPECT_EQ(wm_.active() == a, c.active) << c.name;
    const bool resized = std::any_of(host_.all.begin(), host_.all.end(), [&](const Sent& s) {
      return s.window == a && s.message == WM_SIZE;
    });
    EXPECT_EQ(resized, c.resized) << c.name;
  }
  EXPECT_EQ(wm_.setWindowPos(nullptr, nullptr, 0, 0, 0, 0, 0), 0);
}

TEST_F(WindowManagerTest, CreateWindowMakesBuiltInClassesAndKeepsVisibilityItsOwn) {
  Window* t = TopLevel();
  EXPECT_EQ(wm_.createWindow(0, u"edit", u"", WS_CHILD, 0, 0, 10, 10, t->hwnd(), 1), nullptr);
  EXPECT_EQ(wm_.createWindow(0, u"button", u"", WS_CHILD, 0, 0, 10, 10, nullptr, 1), nullptr);
  const Hwnd button =
      wm_.createWindow(0, u"BUTTON", u"OK", WS_CHILD | WS_VISIBLE, 1, 2, 10, 10, t->hwnd(), 7);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(wm_.live(button)->kind, WindowKind::Button);
  EXPECT_EQ(wm_.childWithId(t->hwnd(), 7), button);
  EXPECT_EQ(wm_.parentOf(button), t->hwnd());
  EXPECT_EQ(wm_.isWindowVisible(button), 1);
  // A top-level window takes the whole screen by default, is owned, and has no id.
  const Hwnd popup = wm_.createWindow(0, u"static", nullptr, WS_POPUP, kCwUseDefault, kCwUseDefault,
                                      kCwUseDefault, kCwUseDefault, t->hwnd(), 9);
  ASSERT_NE(popup, nullptr);
  Rect r;
  ASSERT_EQ(wm_.windowRect(popup, &r), 1);
  EXPECT_EQ(r, (Rect{0, 0, 320, 320}));
  EXPECT_EQ(wm_.windowLong(popup, kGwlId), 0);
  EXPECT_EQ(wm_.parentOf(popup), t->hwnd());
  // A style written over does not show or hide the window.
  EXPECT_EQ(wm_.setWindowLong(button, kGwlStyle, WS_CHILD), WS_CHILD | WS_VISIBLE);
  EXPECT_EQ(wm_.windowLong(button, kGwlStyle), WS_CHILD | WS_VISIBLE);
  wm_.setWindowLong(popup, kGwlStyle, WS_POPUP | WS_VISIBLE);
  EXPECT_EQ(wm_.isWindowVisible(popup), 0);
}

TEST_F(WindowManagerTest, PaintRequestsAnsweredParentsFirstAndDroppedWhenIgnored) {
  Window* t = TopLevel();
  Window* c = Child(t);
  // Showing them asked for paints; a procedure that does not paint has its request dropped.
  EXPECT_EQ(wm_.updateWindow(t->hwnd()), 1);
  EXPECT_TRUE(t->update.empty());
  EXPECT_TRUE(c->update.empty());
  host_.all.clear();
  wm_.updateWindow(t->hwnd());
  EXPECT_TRUE(host_.all.empty());

  host_.surface = reinterpret_cast<Hdc>(0x5000);
  std::vector<std::pair<Window*, PaintStruct>> painted;
  host_.react = [&](Window* w, std::uint32_t message) {
    if (message != WM_PAINT) return;
    PaintStruct ps;
    wm_.beginPaint(w->hwnd(), &ps);
    painted.push_back({w, ps});
  };
  const Rect part{2, 3, 6, 8};
  const Rect clear{50, 50, 80, 90};  // of the parent, away from the child
  wm_.invalidateRect(c->hwnd(), &part, 0);
  wm_.invalidateRect(t->hwnd(), &clear, 1);
  host_.all.clear();
  wm_.updateWindow(t->hwnd());
  ASSERT_EQ(painted.size(), 2u);
  EXPECT_EQ(painted[0].first, t);
  EXPECT_EQ(painted[0].second.rcPaint, clear);
  EXPECT_EQ(painted[0].second.fErase, 1);  // the erase asked for, not done
  EXPECT_EQ(painted[1].first, c);
  EXPECT_EQ(painted[1].second.rcPaint, part);
  EXPECT_EQ(painted[1].second.fErase, 0);
  EXPECT_EQ(
      host_.all,
      (std::vector<Sent>{{t, WM_PAINT, 0}, {t, WM_ERASEBKGND, Wparam{0x5000}}, {c, WM_PAINT, 0}}));
}

}  // namespace
}  // namespace emu
