// Message retrieval on its own, over a window manager and a queue: the order of posted messages,
// the quit request, input, paint and timers; filters; what is dropped; the key state that
// follows the key messages retrieved; one timer message however often the timer fell due.
#include "platform/emu/message_retrieval.h"

#include <gtest/gtest.h>

#include <vector>

#include "harness/platform_constants.h"
#include "platform/emu/font.h"

namespace emu {
namespace {

using namespace harness;

class QuietHost : public WindowManager::Host {
 public:
  Lresult send(Window*, std::uint32_t, Wparam, Lparam) override { return 0; }
  Hdc screenSurface(Point, const Region&) override { return nullptr; }
  void windowGone(const Window*) override {}
};

class MessageRetrievalTest : public testing::Test {
 protected:
  MessageRetrievalTest() : gdi_(DefaultFontFile()), wm_(host_, gdi_, 320, 320) {
    wm_.start({});
    a_ = TopLevel();
    b_ = TopLevel();
    child_ = wm_.newWindow(WindowKind::Program, u"C", u"", WS_CHILD, 0, a_, nullptr, 1,
                           Rect{0, 0, 10, 10});
    wm_.show(child_, false);
    PaintAll();
  }

  Window* TopLevel() {
    Window* w = wm_.newWindow(WindowKind::Program, u"T", u"", WS_POPUP, 0, nullptr, nullptr, 0,
                              Rect{0, 0, 100, 100});
    wm_.show(w, false);
    return w;
  }
  // Answers every paint request, so that no WM_PAINT is left.
  void PaintAll() {
    while (auto m = retrieval_.take(nullptr, WM_PAINT, WM_PAINT, true, 0, now_)) {
      PaintStruct ps;
      wm_.beginPaint(m->hwnd, &ps);
      wm_.endPaint(&ps);
    }
  }
  void Post(Window* w, std::uint32_t message) { queue_.post(Msg{w->hwnd(), message, 0, 0, 0, {}}); }
  void Key(std::uint32_t message, std::uint32_t vk) {
    queue_.pushInput(InputEvent{true, message, vk, 0, {}, 0});
  }
  // What retrieving everything gives, message by message, answering paint requests.
  std::vector<std::pair<Hwnd, std::uint32_t>> Drain(Hwnd filter = nullptr) {
    std::vector<std::pair<Hwnd, std::uint32_t>> got;
    while (auto m = retrieval_.take(filter, 0, 0, true, 7, now_)) {
      got.emplace_back(m->hwnd, m->message);
      if (m->message == WM_PAINT) {
        PaintStruct ps;
        wm_.beginPaint(m->hwnd, &ps);
        wm_.endPaint(&ps);
      }
    }
    return got;
  }

  QuietHost host_;
  Gdi gdi_;
  WindowManager wm_;
  MessageQueue queue_;
  MessageRetrieval retrieval_{queue_, wm_};
  std::uint64_t now_ = 1000;
  Window* a_ = nullptr;
  Window* b_ = nullptr;
  Window* child_ = nullptr;
};

TEST_F(MessageRetrievalTest, PostedThenQuitThenInputThenPaintThenTimers) {
  wm_.setFocus(b_);
  queue_.setTimer(a_, 5, 10, nullptr, now_ - 10);  // due now
  wm_.invalidateAll(a_, false);
  Key(WM_KEYDOWN, 'Q');
  queue_.postQuit(3);
  Post(a_, WM_USER);
  Post(b_, WM_USER + 1);
  const std::vector<std::pair<Hwnd, std::uint32_t>> expected = {
      {a_->hwnd(), WM_USER},    {b_->hwnd(), WM_USER + 1}, {nullptr, WM_QUIT},
      {b_->hwnd(), WM_KEYDOWN}, {a_->hwnd(), WM_PAINT},    {child_->hwnd(), WM_PAINT},
      {a_->hwnd(), WM_TIMER}};
  EXPECT_EQ(Drain(), expected);
}

TEST_F(MessageRetrievalTest, FiltersPassOverWhatTheyDoNotTakeAndPeekingLeavesIt) {
  Post(b_, WM_USER);
  Post(child_, WM_USER + 2);
  Post(a_, WM_USER + 1);
  // Peeking leaves the message; a window filter takes the window and its descendants.
  auto m = retrieval_.take(a_->hwnd(), 0, 0, false, 7, now_);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->hwnd, child_->hwnd());
  EXPECT_EQ(m->time, 0u) << "a posted message keeps its own time";
  m = retrieval_.take(nullptr, WM_USER + 1, WM_USER + 1, true, 7, now_);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->hwnd, a_->hwnd());
  // A destroyed window's messages are dropped; nothing matching: nothing, and nothing lost.
  wm_.destroy(b_);
  EXPECT_FALSE(retrieval_.take(nullptr, WM_USER, WM_USER, true, 7, now_));
  m = retrieval_.take(nullptr, WM_USER, WM_USER + 2, true, 7, now_);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->hwnd, child_->hwnd());
  EXPECT_FALSE(retrieval_.take(nullptr, WM_USER, WM_USER + 2, true, 7, now_));
}

TEST_F(MessageRetrievalTest, KeyStateFollowsTheKeyMessagesRetrieved) {
  Key(WM_KEYDOWN, VK_CONTROL);
  EXPECT_FALSE(retrieval_.keyDown(VK_CONTROL)) << "not retrieved yet";
  wm_.setFocus(a_);
  ASSERT_TRUE(retrieval_.take(nullptr, 0, 0, false, 7, now_));
  EXPECT_FALSE(retrieval_.keyDown(VK_CONTROL)) << "peeked only";
  ASSERT_TRUE(retrieval_.take(nullptr, 0, 0, true, 7, now_));
  EXPECT_TRUE(retrieval_.keyDown(VK_CONTROL));
  // Without a focused window the key is dropped, and its state still follows it.
  wm_.setFocus(nullptr);
  Key(WM_KEYUP, VK_CONTROL);
  EXPECT_FALSE(retrieval_.take(nullptr, WM_KEYDOWN, WM_KEYUP, true, 7, now_));
  EXPECT_FALSE(retrieval_.keyDown(VK_CONTROL));
}

TEST_F(MessageRetrievalTest, ATimerThatFellDueOftenGivesOneMessageAndStartsItsNextPeriodNow) {
  queue_.setTimer(nullptr, 0, 10, nullptr, 0);  // due at 10, 20, ... long before now
  auto m = retrieval_.take(nullptr, 0, 0, true, 7, now_);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->message, static_cast<std::uint32_t>(WM_TIMER));
  EXPECT_EQ(m->time, 7u);
  EXPECT_FALSE(retrieval_.take(nullptr, 0, 0, true, 7, now_));
  EXPECT_EQ(queue_.nextDueAfter(now_), now_ + 10);
}

}  // namespace
}  // namespace emu
