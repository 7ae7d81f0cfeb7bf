// The dialog manager on its own, over a window manager and a host whose message loop, key state
// and record are scripted: what it asks of the host (messages retrieved, dispatched and posted,
// the quit request passed on, the message box's record) and what it decides itself.
#include "platform/emu/dialog_manager.h"

#include <gtest/gtest.h>

#include <array>
#include <deque>

#include "platform/emu/font.h"
#include "platform/emu/tests/device_test_support.h"

namespace emu::test {
namespace {

using namespace harness;

class ScriptedHost : public WindowManager::Host, public DialogManager::Host {
 public:
  DialogManager* dialogs = nullptr;
  WindowManager* wm = nullptr;

  Lresult send(Window* w, std::uint32_t message, Wparam wParam, Lparam lParam) override {
    return dialogs->send(w, message, wParam, lParam);
  }
  Hdc screenSurface(Point, const Region&) override { return nullptr; }  // nothing drawn
  void windowGone(const Window*) override {}

  int getMessage(Msg* msg) override {
    if (queue.empty()) {
      ADD_FAILURE() << "the modal loop asked for more messages than there are";
      *msg = Msg{nullptr, WM_QUIT, 99, 0};
      return 0;
    }
    *msg = queue.front();
    queue.pop_front();
    return msg->message == WM_QUIT ? 0 : 1;
  }
  Lresult dispatch(const Msg* msg) override {
    dispatched.push_back(msg->message);
    return send(wm->live(msg->hwnd), msg->message, msg->wParam, msg->lParam);
  }
  int post(Hwnd window, std::uint32_t message, Wparam wParam, Lparam lParam) override {
    posted.push_back({window, message, wParam, lParam});
    return 1;
  }
  void postQuit(int exitCode) override { quitCodes.push_back(exitCode); }
  bool threadKeyDown(std::uint8_t vk) const override { return keys[vk]; }
  std::size_t boxShown(const std::u16string& caption, const std::u16string& text) override {
    shown.push_back(caption + u"|" + text);
    return shown.size() - 1;
  }
  void boxAnswered(std::size_t index, int answer) override { answered.push_back({index, answer}); }

  std::deque<Msg> queue;
  std::vector<std::uint32_t> dispatched;
  std::vector<Logged> posted;
  std::vector<int> quitCodes;
  std::array<bool, 256> keys{};
  std::vector<std::u16string> shown;
  std::vector<std::pair<std::size_t, int>> answered;
};

class DialogManagerTest : public testing::Test {
 protected:
  DialogManagerTest() : gdi_(DefaultFontFile()), wm_(host_, gdi_, 240, 320), dm_(host_, wm_, gdi_) {
    host_.dialogs = &dm_;
    host_.wm = &wm_;
    wm_.start({});
    g_log = &log_;
  }
  ~DialogManagerTest() override { g_log = nullptr; }

  Hwnd Dialog(const std::vector<Control>& controls = {}) {
    tmpl_.push_back(DialogTemplate(WS_POPUP | WS_VISIBLE, u"Test", 100, 80, controls));
    return dm_.createDialog(tmpl_.back().data(), nullptr, &LoggingDlgProc, 42);
  }
  Msg Key(Hwnd to, std::uint32_t vk) { return Msg{to, WM_KEYDOWN, vk, 1}; }

  Log log_;
  ScriptedHost host_;
  Gdi gdi_;
  WindowManager wm_;
  DialogManager dm_;
  std::vector<std::vector<std::uint8_t>> tmpl_;
};

TEST_F(DialogManagerTest, TabAndArrowsFollowTheTabStopsAndTheHostsShiftState) {
  Hwnd d = Dialog(
      {{1, WS_TABSTOP, u"a"}, {2, 0, u"b"}, {3, WS_TABSTOP, u"c", 50, 4}, {4, WS_TABSTOP, u"e"}});
  const Hwnd a = wm_.childWithId(d, 1);
  const Hwnd c = wm_.childWithId(d, 3);
  const Hwnd e = wm_.childWithId(d, 4);
  ASSERT_EQ(wm_.focusHandle(), a);
  struct Step {
    std::uint32_t vk;
    bool shift;
    Hwnd focus;
  };
  const Step steps[] = {{VK_TAB, false, c}, {VK_TAB, false, e},  {VK_TAB, false, a},
                        {VK_TAB, true, e},  {VK_TAB, true, c},   {VK_DOWN, false, e},
                        {VK_UP, false, c},  {VK_LEFT, false, a}, {VK_RIGHT, false, c}};
  for (const Step& s : steps) {
    host_.keys[VK_SHIFT] = s.shift;
    Msg m = Key(wm_.focusHandle(), s.vk);
    EXPECT_EQ(dm_.isDialogMessage(d, &m), 1);
    EXPECT_EQ(wm_.focusHandle(), s.focus) << s.vk << (s.shift ? " with shift" : "");
  }
  // The dialog keys are handled, not dispatched; other messages for the dialog are.
  EXPECT_TRUE(host_.dispatched.empty());
  Msg other = Key(a, 'K');
  EXPECT_EQ(dm_.isDialogMessage(d, &other), 1);
  EXPECT_EQ(host_.dispatched, (std::vector<std::uint32_t>{WM_KEYDOWN}));
}

TEST_F(DialogManagerTest, DialogProcedureResultsAndTheClassDefaults) {
  Hwnd d = Dialog({{IDCANCEL, 0, u"Cancel"}});
  Window* w = wm_.live(d);
  // A handled message answers with DWL_MSGRESULT, WM_INITDIALOG and the like with the result.
  log_.react = [&](Hwnd h, std::uint32_t m, Wparam, Lparam) -> std::intptr_t {
    if (m == WM_USER) {
      wm_.setWindowLong(h, DWL_MSGRESULT, 77);
      return 1;
    }
    if (m == 0x0135) return 55;  // a WM_CTLCOLOR* message
    if (m == WM_CLOSE) {
      dm_.defDlgProc(h, m, 0, 0);  // the class's own handling, not the procedure again
      return 1;
    }
    return 0;
  };
  EXPECT_EQ(dm_.send(w, WM_USER, 0, 0), 77);
  EXPECT_EQ(dm_.send(w, 0x0135, 0, 0), 55);
  // WM_CLOSE by default posts the cancel command; asked from inside the procedure, the default
  // does not call the procedure again.
  log_.messages.clear();
  dm_.defDlgProc(d, WM_CLOSE, 0, 0);
  EXPECT_EQ(log_.numbers(), (std::vector<std::uint32_t>{WM_CLOSE}));
  const Lparam cancel = reinterpret_cast<Lparam>(wm_.childWithId(d, IDCANCEL));
  EXPECT_EQ(host_.posted,
            (std::vector<Logged>{{d, WM_COMMAND, MakeWparam(IDCANCEL, BN_CLICKED), cancel}}));
  // EndDialog keeps the result and hides the dialog; it stays a window.
  EXPECT_EQ(dm_.endDialog(d, 5), 1);
  EXPECT_EQ(dm_.dialogResult(d), 5);
  EXPECT_EQ(wm_.isWindowVisible(d), 0);
  EXPECT_EQ(wm_.isWindow(d), 1);
  EXPECT_EQ(dm_.endDialog(nullptr, 5), 0);
}

TEST_F(DialogManagerTest, MessageBoxRunsOnTheHostsLoopUntilAnswered) {
  Hwnd owner = Dialog();
  struct Case {
    std::uint32_t type;
    std::uint32_t key;  // Return or Escape to the box's OK button, or 0: WM_QUIT
    int result;
    std::vector<std::uint32_t> dispatched;
    std::vector<int> quitCodes;
  };
  const Case cases[] = {
      {MB_OK, VK_RETURN, IDOK, {WM_TIMER}, {}},
      {MB_OKCANCEL, VK_ESCAPE, IDCANCEL, {WM_TIMER}, {}},
      {MB_OK, 0, 0, {WM_TIMER}, {3}},  // the quit request ends the box and is passed on
  };
  for (const Case& c : cases) {
    host_.dispatched.clear();
    host_.quitCodes.clear();
    host_.answered.clear();
    host_.shown.clear();
    host_.queue.push_back(Msg{owner, WM_TIMER, 1, 0});  // not the box's: dispatched
    // The key goes to whichever window of the box has the focus when it is retrieved.
    host_.queue.push_back(c.key ? Msg{nullptr, WM_KEYDOWN, c.key, 1} : Msg{nullptr, WM_QUIT, 3, 0});
    log_.react = [&](Hwnd, std::uint32_t m, Wparam, Lparam) -> std::intptr_t {
      if (m == WM_TIMER && !host_.queue.empty() && host_.queue.front().message == WM_KEYDOWN) {
        host_.queue.front().hwnd = wm_.focusHandle();
      }
      return 0;
    };
    EXPECT_EQ(dm_.messageBox(owner, u"Text", u"Caption", c.type), c.result);
    EXPECT_EQ(host_.dispatched, c.dispatched);
    EXPECT_EQ(host_.quitCodes, c.quitCodes);
    EXPECT_EQ(host_.shown, (std::vector<std::u16string>{u"Caption|Text"}));
    const std::vector<std::pair<std::size_t, int>> answered =
        c.result ? std::vector<std::pair<std::size_t, int>>{{0, c.result}}
                 : std::vector<std::pair<std::size_t, int>>{};
    EXPECT_EQ(host_.answered, answered);
    EXPECT_FALSE(dm_.messageBoxShown());
    EXPECT_EQ(wm_.findWindow(u"MessageBox", nullptr), nullptr);  // gone with its loop
    EXPECT_TRUE(host_.queue.empty());
  }
  EXPECT_FALSE(dm_.answerMessageBox(IDOK));  // none shown
}

TEST_F(DialogManagerTest, AnswersFromOutsideGoToTheInnermostBoxAndWakeItsLoop) {
  Hwnd owner = Dialog();
  int inner = -1;
  // The outer box's loop dispatches a timer during which the program shows a second box.
  for (Wparam id : {1, 2, 3}) host_.queue.push_back(Msg{owner, WM_TIMER, id, 0});
  log_.react = [&](Hwnd h, std::uint32_t m, Wparam w, Lparam) -> std::intptr_t {
    if (m == WM_TIMER && w == 1) inner = dm_.messageBox(h, u"Inner", u"C", MB_OKCANCEL);
    if (m == WM_TIMER && w == 2) {            // in the inner box's loop
      EXPECT_FALSE(dm_.answerMessageBox(4));  // a button neither box has
      EXPECT_TRUE(dm_.answerMessageBox(IDOK));
    }
    if (m == WM_TIMER && w == 3) {  // back in the outer one's
      EXPECT_TRUE(dm_.messageBoxShown());
      EXPECT_TRUE(dm_.answerMessageBox(IDCANCEL));
    }
    return 0;
  };
  EXPECT_EQ(dm_.messageBox(owner, u"Outer", u"C", MB_OK), IDCANCEL);
  EXPECT_EQ(inner, IDOK);
  EXPECT_TRUE(host_.queue.empty());
  EXPECT_EQ(host_.shown, (std::vector<std::u16string>{u"C|Outer", u"C|Inner"}));
  EXPECT_EQ(host_.answered, (std::vector<std::pair<std::size_t, int>>{{1, IDOK}, {0, IDCANCEL}}));
  // Each answer posted a WM_NULL to its box, for a loop waiting for a message.
  ASSERT_EQ(host_.posted.size(), 2u);
  EXPECT_EQ(host_.posted[0].message, WM_NULL);
  EXPECT_EQ(host_.posted[1].message, WM_NULL);
  EXPECT_NE(host_.posted[0].hwnd, host_.posted[1].hwnd);
  EXPECT_FALSE(dm_.messageBoxShown());
}

}  // namespace
}  // namespace emu::test
