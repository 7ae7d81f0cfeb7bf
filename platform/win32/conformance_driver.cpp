// The conformance driver on the desktop backend: Win32Platform on the desktop (Wine in CI), user
// input through SendInput, real time. Built into the conformance suite's Windows executable.
#include "tests/conformance/conformance_driver.h"
#include "platform/win32/desktop.h"
#include "platform/win32/input_injection.h"
#include "platform/win32/win32_platform.h"

namespace conformance {
namespace {

// Injected input reaches the queue only once this thread has run the low-level hooks, which
// happens while it looks for messages: look (without taking anything) until the messages of
// the given range arrive. A key a hook swallows never does; the bound keeps that case short.
void AwaitQueued(UINT first, UINT last) {
  MSG msg;
  for (int i = 0; i < 100; ++i) {
    if (::PeekMessageW(&msg, nullptr, first, last, PM_NOREMOVE)) return;
    ::Sleep(1);
  }
}

class Win32Driver : public ConformanceDriver {
 public:
  Win32Driver() : platform_(win32::Win32Config{}) { harness::SetPlatform(&platform_); }
  ~Win32Driver() override {
    // The other program's window is ours here: it must not cover the next case's windows.
    if (other_ != nullptr) ::DestroyWindow(win32::ToHwnd(other_));
  }

  Backend backend() const override { return Backend::Wine; }
  harness::Platform& platform() override { return platform_; }
  harness::Hinstance instance() override { return win32::Win32Platform::programInstance(); }
  bool run(const std::function<void()>& body) override {
    body();
    return true;
  }
  void keyDown(std::uint32_t vk, std::uint32_t scan, std::uint32_t repeat) override {
    win32::InjectKey({vk, scan, false, false, repeat});
    AwaitQueued(WM_KEYFIRST, WM_KEYLAST);
  }
  void keyUp(std::uint32_t vk, std::uint32_t scan) override {
    win32::InjectKey({vk, scan, true, false, 1});
    AwaitQueued(WM_KEYUP, WM_KEYUP);
  }
  void tap(harness::Hwnd window, int x, int y) override {
    win32::ClickAt(window, x, y);
    AwaitQueued(WM_LBUTTONUP, WM_LBUTTONUP);
  }
  void activateOther() override { other_ = win32::ActivateOtherWindow(); }
  void busy(std::uint32_t ms) override { ::Sleep(ms); }
  bool answerMessageBox(int answer) override {
    // The box is the active window while it runs: a dialog of the desktop's class.
    const HWND box = ::GetActiveWindow();
    wchar_t className[16] = {};
    if (box == nullptr || ::GetClassNameW(box, className, 16) == 0 ||
        std::wstring_view(className) != L"#32770" || ::GetWindow(box, GW_OWNER) == nullptr) {
      return false;
    }
    return ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0) != 0;
  }

 private:
  win32::Win32Platform platform_;
  harness::Hwnd other_ = nullptr;
};

}  // namespace

std::unique_ptr<ConformanceDriver> MakeDriver() { return std::make_unique<Win32Driver>(); }

}  // namespace conformance
