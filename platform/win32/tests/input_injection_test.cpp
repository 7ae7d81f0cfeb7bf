// Injected input under the desktop's window system (Wine in CI): key events reach a low-level
// hook and the focused window with their codes, scan codes and flags; clicks land on the client
// point; another window takes the activation.
#include "platform/win32/input_injection.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/win32/desktop.h"
#include "platform/win32/tests/pump_messages.h"

namespace win32 {
namespace {

struct Seen {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

std::vector<Seen> g_seen;
std::vector<KBDLLHOOKSTRUCT> g_hooked;
bool g_swallow = false;

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_COMMAND:
    case WM_KILLFOCUS:
      g_seen.push_back({message, wParam, lParam});
      break;
    case WM_ACTIVATE:
      g_seen.push_back({message, LOWORD(wParam), 0});
      break;
    default:
      break;
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK RecordingHook(int code, WPARAM message, LPARAM event) {
  if (code == HC_ACTION) {
    g_hooked.push_back(*reinterpret_cast<const KBDLLHOOKSTRUCT*>(event));
    if (g_swallow) return 1;
  }
  (void)message;
  return ::CallNextHookEx(nullptr, code, message, event);
}

class InjectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_seen.clear();
    g_hooked.clear();
    g_swallow = false;
    WNDCLASSW info{};
    info.lpfnWndProc = &RecordingProc;
    info.hInstance = ::GetModuleHandleW(nullptr);
    info.lpszClassName = L"InjectionTarget";
    ::RegisterClassW(&info);
    window_ = ::CreateWindowExW(0, L"InjectionTarget", L"Target", WS_POPUP | WS_VISIBLE, 100, 80,
                                200, 150, nullptr, nullptr, info.hInstance, nullptr);
    ASSERT_NE(window_, nullptr);
    button_ =
        ::CreateWindowExW(0, L"BUTTON", L"Go", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 20, 100, 60,
                          30, window_, reinterpret_cast<HMENU>(42), info.hInstance, nullptr);
    ::SetForegroundWindow(window_);
    ::SetFocus(window_);
    PumpMessages();
    ASSERT_EQ(::GetFocus(), window_);
    g_seen.clear();
  }
  void TearDown() override {
    if (hook_ != nullptr) ::UnhookWindowsHookEx(hook_);
    ::DestroyWindow(window_);
  }
  void InstallHook() {
    hook_ = ::SetWindowsHookExW(WH_KEYBOARD_LL, &RecordingHook, ::GetModuleHandleW(nullptr), 0);
    ASSERT_NE(hook_, nullptr);
  }
  std::vector<Seen> Seen(UINT a, UINT b) const {
    std::vector<struct Seen> out;
    for (const struct Seen& s : g_seen) {
      if (s.message == a || s.message == b) out.push_back(s);
    }
    return out;
  }
  HWND window_ = nullptr;
  HWND button_ = nullptr;
  HHOOK hook_ = nullptr;
};

TEST_F(InjectionTest, KeysReachTheHookAndTheFocusedWindowWithTheirCodesScanCodesAndFlags) {
  InstallHook();
  const struct {
    std::uint32_t vk;
    std::uint32_t scan;
    bool extended;
  } cases[] = {
      {232, 0x12, false},  // handset-only codes: no desktop key has them
      {95, 0x5F, false},
      {'A', 0x1E, false},
      {VK_RIGHT, 0x4D, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.vk);
    g_seen.clear();
    g_hooked.clear();
    ASSERT_TRUE(InjectKey({c.vk, c.scan, false, c.extended, 1}));
    ASSERT_TRUE(InjectKey({c.vk, c.scan, true, c.extended, 1}));
    PumpMessages();
    ASSERT_EQ(g_hooked.size(), 2u);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(g_hooked[i].vkCode, c.vk);
      EXPECT_EQ(g_hooked[i].scanCode, c.scan);
      EXPECT_EQ(g_hooked[i].flags & LLKHF_EXTENDED, c.extended ? LLKHF_EXTENDED : 0u);
      EXPECT_EQ(g_hooked[i].flags & LLKHF_UP, i == 1 ? LLKHF_UP : 0u);
    }
    const std::vector<struct Seen> keys = Seen(WM_KEYDOWN, WM_KEYUP);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].message, UINT{WM_KEYDOWN});
    EXPECT_EQ(keys[1].message, UINT{WM_KEYUP});
    for (const struct Seen& k : keys) {
      EXPECT_EQ(k.wParam, WPARAM{c.vk});
      EXPECT_EQ((k.lParam >> 16) & 0xFF, LPARAM{c.scan});
      EXPECT_EQ((k.lParam >> 24) & 1, c.extended ? 1 : 0);
      EXPECT_EQ(k.lParam & 0xFFFF, 1);
    }
  }
}

TEST_F(InjectionTest, AHookThatSwallowsAKeyKeepsItFromTheWindow) {
  InstallHook();
  g_swallow = true;
  ASSERT_TRUE(InjectKey({232, 0x12, false, false, 1}));
  ASSERT_TRUE(InjectKey({232, 0x12, true, false, 1}));
  PumpMessages();
  EXPECT_EQ(g_hooked.size(), 2u);
  EXPECT_TRUE(Seen(WM_KEYDOWN, WM_KEYUP).empty());
}

TEST_F(InjectionTest, RepeatedKeyDownComesAsThatManyKeyDownsAndOneRelease) {
  ASSERT_TRUE(InjectKey({'B', 0x30, false, false, 3}));
  ASSERT_TRUE(InjectKey({'B', 0x30, true, false, 3}));
  PumpMessages();
  const std::vector<struct Seen> keys = Seen(WM_KEYDOWN, WM_KEYUP);
  ASSERT_EQ(keys.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(keys[i].message, UINT{WM_KEYDOWN});
    // Bit 30: the key was already down (the auto-repeat's mark) from the second on.
    EXPECT_EQ((keys[i].lParam >> 30) & 1, i == 0 ? 0 : 1) << i;
  }
  EXPECT_EQ(keys[3].message, UINT{WM_KEYUP});
}

TEST_F(InjectionTest, BadCodesAreRefusedAndNothingIsInjected) {
  InstallHook();
  EXPECT_FALSE(InjectKey({0, 0, false, false, 1}));
  EXPECT_FALSE(InjectKey({255, 0, false, false, 1}));
  EXPECT_FALSE(InjectKey({'A', 256, false, false, 1}));
  PumpMessages();
  EXPECT_TRUE(g_hooked.empty());
}

TEST_F(InjectionTest, ClickLandsOnTheClientPointAndPressesAButtonThere) {
  ASSERT_TRUE(ClickAt(FromHwnd(window_), 150, 40));
  PumpMessages();
  const std::vector<struct Seen> clicks = Seen(WM_LBUTTONDOWN, WM_LBUTTONUP);
  ASSERT_EQ(clicks.size(), 2u);
  for (const struct Seen& c : clicks) {
    EXPECT_EQ(static_cast<short>(LOWORD(c.lParam)), 150);
    EXPECT_EQ(static_cast<short>(HIWORD(c.lParam)), 40);
  }
  g_seen.clear();
  ASSERT_TRUE(ClickAt(FromHwnd(window_), 50, 115));  // on the button
  PumpMessages();
  const std::vector<struct Seen> commands = Seen(WM_COMMAND, WM_COMMAND);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(LOWORD(commands[0].wParam), 42);
  EXPECT_EQ(HIWORD(commands[0].wParam), BN_CLICKED);
  EXPECT_FALSE(ClickAt(nullptr, 1, 1));
}

TEST_F(InjectionTest, AnotherWindowTakesTheActivationAndTheFocusOnceAndAgain) {
  const harness::Hwnd other = ActivateOtherWindow();
  ASSERT_NE(other, nullptr);
  PumpMessages();
  EXPECT_EQ(::GetForegroundWindow(), ToHwnd(other));
  EXPECT_NE(::GetFocus(), window_);
  bool deactivated = false;
  for (const struct Seen& s : Seen(WM_ACTIVATE, WM_ACTIVATE))
    deactivated |= s.wParam == WA_INACTIVE;
  EXPECT_TRUE(deactivated);
  EXPECT_EQ(Seen(WM_KILLFOCUS, WM_KILLFOCUS).size(), 1u);

  // Back to ours, then the same other window again.
  ::SetForegroundWindow(window_);
  PumpMessages();
  ASSERT_EQ(::GetForegroundWindow(), window_);
  EXPECT_EQ(ActivateOtherWindow(), other);
  PumpMessages();
  EXPECT_EQ(::GetForegroundWindow(), ToHwnd(other));
  ::DestroyWindow(ToHwnd(other));
}

}  // namespace
}  // namespace win32
