// The class library on the recording platform: one dialog window whose messages come from a
// queue, a dialog manager that turns Escape and Enter into commands, and counted drawing objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <iterator>
#include <string>
#include <vector>

#include "harness/platform_constants.h"
#include "harness/testing/recording_platform.h"
#include "platform/classlib/application.h"
#include "platform/classlib/dialog.h"
#include "platform/classlib/drawing.h"

namespace {

using harness::Hdc;
using harness::Hgdiobj;
using harness::Hwnd;
using harness::Lparam;
using harness::Lresult;
using harness::Msg;
using harness::Wparam;

using harness::HandleOf;

const Hwnd kDialog = HandleOf<Hwnd>(0x100);
const Hwnd kOther = HandleOf<Hwnd>(0x200);

// The recording platform as the class library's tests use it: no keyboard focus to lose (the
// dialog's focus handling is the line test's), a quit code of its own, and a recognisable
// answer from the dialog class's default processing.
void Configure(harness::RecordingPlatform& os) {
  os.dialogTakesFocus = false;
  os.quitCode = 7;
  os.defDlgProcResult = 42;
}

class TestApp : public classlib::Application {
 public:
  bool startUp = false;
  bool InitInstance() override {
    SetRegistryKey(u"Some Key");
    return startUp;
  }
};

struct HandlerLog {
  std::vector<std::string> lines;
};

class TestDialog : public classlib::Dialog {
 public:
  explicit TestDialog(harness::RecordingPlatform&) : Dialog(77) {}
  std::vector<std::string> calls;
  bool destroyOnTimer = false;
  Lresult defaultResult = 0;

  void OnSize(std::uint32_t type, int width, int height) {
    calls.push_back("size " + std::to_string(type) + " " + std::to_string(width) + "x" +
                    std::to_string(height));
  }
  bool OnEraseBkgnd(Hdc surface) {
    calls.push_back("erase " + std::to_string(reinterpret_cast<std::uintptr_t>(surface)));
    return true;
  }
  void OnKeyDown(std::uint32_t vk, std::uint32_t repeat, std::uint32_t flags) {
    calls.push_back("key " + std::to_string(vk) + " " + std::to_string(repeat) + " " +
                    std::to_string(flags));
    defaultResult = Default();
  }
  void OnTimer(std::uintptr_t id) {
    calls.push_back("timer " + std::to_string(id));
    if (destroyOnTimer) {
      DestroyWindow();
      calls.push_back(std::string("second destroy ") + (DestroyWindow() ? "acted" : "ignored"));
    }
  }
  void OnKillFocus(Hwnd next) {
    calls.push_back(std::string("killfocus ") + (next == kOther ? "other" : "?"));
  }
  bool OnInitDialog() override {
    calls.push_back("init");
    SetWindowText(u"title");
    return Dialog::OnInitDialog();
  }

 protected:
  classlib::MessageMap GetMessageMap() const override { return kMap; }

 private:
  static constexpr classlib::MessageMapEntry kMap[] = {
      classlib::MapSize<&TestDialog::OnSize>(),
      classlib::MapEraseBkgnd<&TestDialog::OnEraseBkgnd>(),
      classlib::MapKeyDown<&TestDialog::OnKeyDown>(),
      classlib::MapTimer<&TestDialog::OnTimer>(),
      classlib::MapKillFocus<&TestDialog::OnKillFocus>(),
  };
};

struct BoxDialog : TestDialog {
  using TestDialog::TestDialog;
  int answer = 0;
  void OnTimer(std::uintptr_t) { answer = MessageBox(u"text", u"caption"); }
  classlib::MessageMap GetMessageMap() const override { return kBoxMap; }
  static constexpr classlib::MessageMapEntry kBoxMap[] = {
      classlib::MapTimer<&BoxDialog::OnTimer>()};
};

class ClassLibTest : public ::testing::Test {
 protected:
  void SetUp() override { Configure(os); }
  void Post(std::uint32_t message, Wparam wp = 0, Lparam lp = 0) {
    os.post(Msg{kDialog, message, wp, lp});
  }
  std::vector<std::string> Log(const std::string& prefix) const {
    return os.callsStartingWith(prefix);
  }
  harness::RecordingPlatform os;
  TestApp app;
};

TEST_F(ClassLibTest, MessageMapDecodesEachSignature) {
  Post(harness::WM_SIZE, 0, (240 << 16) | 320);
  Post(harness::WM_ERASEBKGND, 0x55);
  Post(harness::WM_KEYDOWN, 'Q', (0x0010 << 16) | 1);  // scan code 16, repeat 1
  Post(harness::WM_TIMER, 9);
  Post(harness::WM_KILLFOCUS, reinterpret_cast<Wparam>(kOther));
  Post(harness::WM_KEYUP, 'Q');  // not in the map: left to the platform
  TestDialog dialog(os);
  dialog.DoModal();
  EXPECT_EQ(dialog.calls, (std::vector<std::string>{"init", "size 0 320x240", "erase 85",
                                                    "key 81 1 16", "timer 9", "killfocus other"}));
  EXPECT_EQ(os.calls().front(), "FindResourceW #77 #5");
}

TEST_F(ClassLibTest, DefaultHandsTheCurrentMessageOnOnce) {
  for (bool asksBack : {false, true}) {
    SCOPED_TRACE(asksBack);
    os.clearCalls();
    os.defDlgProcAsksBack = asksBack;  // a default processing that consults the dialog first
    Post(harness::WM_KEYDOWN, 'A', 1);
    TestDialog dialog(os);
    dialog.DoModal();
    EXPECT_EQ(dialog.calls, (std::vector<std::string>{"init", "key 65 1 0"}));
    EXPECT_EQ(dialog.defaultResult, 42);
    EXPECT_EQ(os.countCalls("DefDlgProcW dialog 256 65"), 1);
  }
}

TEST_F(ClassLibTest, DialogKeysEndTheModalRunOthersAreDispatched) {
  struct Case {
    std::uint32_t vk;
    std::intptr_t result;
  };
  for (Case c :
       {Case{harness::VK_ESCAPE, harness::IDCANCEL}, Case{harness::VK_RETURN, harness::IDOK}}) {
    SCOPED_TRACE(c.vk);
    os.clearCalls();
    os.clearQueue();
    Post(harness::WM_KEYDOWN, 'B', 1);
    Post(harness::WM_KEYDOWN, c.vk, 1);
    Post(harness::WM_TIMER, 1);  // never reached: the run has ended
    TestDialog dialog(os);
    EXPECT_EQ(dialog.DoModal(), c.result);
    EXPECT_EQ(dialog.calls, (std::vector<std::string>{"init", "key 66 1 0"}));
    EXPECT_EQ(os.countCalls("EndDialog dialog " + std::to_string(c.result)), 1);
    EXPECT_FALSE(os.alive) << "the modal run destroys the ended dialog";
  }
}

TEST_F(ClassLibTest, OnlyTheDialogsKeyMessagesGoToTheDialogManager) {
  Post(harness::WM_KEYDOWN, harness::VK_TAB, 1);  // navigation: taken, never dispatched
  Post(harness::WM_KEYDOWN, harness::VK_DOWN, 1);
  Post(harness::WM_KEYUP, harness::VK_ESCAPE, 1);  // a key-up is offered too, and passes
  Post(harness::WM_KEYDOWN, 'C', 1);
  Post(harness::WM_TIMER, 5);  // not a key message: dispatched without asking
  // Another window's key is not the dialog's to translate: its Escape ends nothing here.
  os.post(Msg{kOther, harness::WM_KEYDOWN, harness::VK_ESCAPE, 1});
  TestDialog dialog(os);
  EXPECT_EQ(dialog.DoModal(), -1);
  EXPECT_EQ(dialog.calls, (std::vector<std::string>{"init", "key 67 1 0", "timer 5"}));
  EXPECT_EQ(Log("IsDialogMessageW"),
            (std::vector<std::string>{
                "IsDialogMessageW dialog 256 9", "IsDialogMessageW dialog 256 40",
                "IsDialogMessageW dialog 257 27", "IsDialogMessageW dialog 256 67"}));
  EXPECT_TRUE(Log("EndDialog").empty());
}

TEST_F(ClassLibTest, DestroyingTheWindowEndsTheRunAndLaterOperationsDoNothing) {
  Post(harness::WM_TIMER, 3);
  Post(harness::WM_TIMER, 4);
  TestDialog dialog(os);
  dialog.destroyOnTimer = true;
  EXPECT_EQ(dialog.DoModal(), -1);
  EXPECT_EQ(dialog.calls, (std::vector<std::string>{"init", "timer 3", "second destroy ignored"}));
  EXPECT_EQ(os.queuedMessages(), 1u);
  EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);
  EXPECT_FALSE(dialog.SetWindowText(u"x"));
  EXPECT_EQ(os.countCalls("DestroyWindow dialog"), 1);
  EXPECT_EQ(os.quitPosted, -1) << "not the main window";
}

TEST_F(ClassLibTest, DestroyingTheMainWindowAsksTheProgramToQuit) {
  // The modal run may be waiting for a message when its window goes: the quit request wakes it.
  Post(harness::WM_TIMER, 3);
  Post(harness::WM_TIMER, 4);
  TestDialog dialog(os);
  dialog.destroyOnTimer = true;
  app.m_pMainWnd = &dialog;
  dialog.DoModal();
  app.m_pMainWnd = nullptr;
  EXPECT_EQ(os.quitPosted, 0);
}

TEST_F(ClassLibTest, QuitDuringTheModalRunEndsItAndIsKeptForTheNextLoop) {
  TestDialog dialog(os);
  dialog.DoModal();
  EXPECT_EQ(os.quitPosted, 7);
  EXPECT_FALSE(os.alive);
}

TEST_F(ClassLibTest, MissingTemplateCreatesNothing) {
  os.dialogTemplateExists = false;
  TestDialog dialog(os);
  EXPECT_EQ(dialog.DoModal(), -1);
  EXPECT_TRUE(dialog.calls.empty());
  EXPECT_EQ(os.dialogProc, nullptr);
}

TEST_F(ClassLibTest, MessageBoxIsOwnedByTheWindow) {
  Post(harness::WM_TIMER, 1);
  BoxDialog dialog(os);
  dialog.DoModal();
  EXPECT_EQ(dialog.answer, harness::IDOK);
  EXPECT_EQ(os.countCalls("MessageBoxW dialog caption: text type 0"), 1);
}

TEST_F(ClassLibTest, ApplicationStartUpDecidesOnTheMessageLoop) {
  EXPECT_EQ(classlib::CurrentApplication(), &app);
  const auto instance = HandleOf<harness::Hinstance>(0x400000);
  EXPECT_EQ(app.Run(instance), 0);
  EXPECT_EQ(os.getMessageCalls, 0) << "a false start-up has no loop of its own";
  EXPECT_EQ(classlib::ResourceInstance(), instance);
  EXPECT_EQ(std::u16string(app.GetRegistryKey()), u"Some Key");

  app.startUp = true;
  app.Run(instance);
  EXPECT_EQ(os.getMessageCalls, 1);
}

TEST_F(ClassLibTest, DrawingObjectsAreReleasedAndSelectionRestored) {
  for (std::uint16_t bitmapId : {std::uint16_t{129}, std::uint16_t{0}}) {
    SCOPED_TRACE(bitmapId);
    {
      classlib::ClientSurface client(kDialog);
      classlib::ResourceBitmap bitmap(nullptr, bitmapId);
      classlib::MemorySurface memory(client.Get());
      memory.Select(bitmap.Get());
      EXPECT_TRUE(client.IsValid());
      EXPECT_EQ(os.liveObjects(), bitmapId != 0 ? 3 : 2);
    }
    EXPECT_EQ(os.liveObjects(), 0);
    // The surface got its own object back before it was deleted.
    EXPECT_EQ(os.surfacesDeletedHoldingObjects, 0);
  }
  os.failGetDc = true;
  classlib::ClientSurface none(kDialog);
  EXPECT_FALSE(none.IsValid());
}

}  // namespace
