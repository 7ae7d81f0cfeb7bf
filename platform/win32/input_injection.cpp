// Input put into the desktop's input stream: keys, clicks, another window activated.
#include "platform/win32/input_injection.h"

#include <algorithm>

#include "platform/win32/desktop.h"

namespace win32 {

namespace {

constexpr wchar_t kOtherClass[] = L"OtherApp";
constexpr wchar_t kOtherTitle[] = L"Other";

// SendInput's absolute coordinates: 0..65535 over the primary screen. Rounded up, so that the
// desktop's mapping back (value * width / 65536, truncated) lands on the pixel itself.
LONG Normalised(int pixel, int extent) {
  if (extent <= 0) return 0;
  return static_cast<LONG>((static_cast<long long>(pixel) * 65536 + extent - 1) / extent);
}

LRESULT CALLBACK OtherWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

bool InjectKey(const KeyStroke& key) {
  if (key.vk == 0 || key.vk > 254 || key.scan > 255) return false;
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = static_cast<WORD>(key.vk);
  input.ki.wScan = static_cast<WORD>(key.scan);
  input.ki.dwFlags = (key.up ? KEYEVENTF_KEYUP : 0) | (key.extended ? KEYEVENTF_EXTENDEDKEY : 0);
  input.ki.dwExtraInfo = kOwnInputMark;
  const std::uint32_t events = key.up ? 1 : std::max<std::uint32_t>(key.repeat, 1);
  for (std::uint32_t i = 0; i < events; ++i) {
    if (::SendInput(1, &input, sizeof(INPUT)) != 1) return false;
  }
  return true;
}

bool ClickAt(harness::Hwnd window, int clientX, int clientY) {
  const HWND target = ToHwnd(window);
  if (!::IsWindow(target)) return false;
  POINT point{clientX, clientY};
  if (!::ClientToScreen(target, &point)) return false;
  const int width = ::GetSystemMetrics(SM_CXSCREEN);
  const int height = ::GetSystemMetrics(SM_CYSCREEN);
  INPUT inputs[3]{};
  for (INPUT& input : inputs) {
    input.type = INPUT_MOUSE;
    input.mi.dx = Normalised(point.x, width);
    input.mi.dy = Normalised(point.y, height);
  }
  inputs[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_ABSOLUTE;
  inputs[2].mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE;
  return ::SendInput(3, inputs, sizeof(INPUT)) == 3;
}

harness::Hwnd ActivateOtherWindow() {
  const HINSTANCE module = ::GetModuleHandleW(nullptr);
  HWND other = ::FindWindowW(kOtherClass, kOtherTitle);
  if (other == nullptr || ::GetWindowThreadProcessId(other, nullptr) != ::GetCurrentThreadId()) {
    WNDCLASSW info{};
    if (!::GetClassInfoW(module, kOtherClass, &info)) {
      info.lpfnWndProc = &OtherWindowProc;
      info.hInstance = module;
      info.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
      info.lpszClassName = kOtherClass;
      if (::RegisterClassW(&info) == 0) return nullptr;
    }
    other =
        ::CreateWindowExW(WS_EX_TOPMOST, kOtherClass, kOtherTitle, WS_POPUP | WS_VISIBLE, 0, 0,
                          ::GetSystemMetrics(SM_CXSCREEN) / 2, ::GetSystemMetrics(SM_CYSCREEN) / 2,
                          nullptr, nullptr, module, nullptr);
    if (other == nullptr) return nullptr;
  }
  ::ShowWindow(other, SW_SHOW);
  ::SetWindowPos(other, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ::SetForegroundWindow(other);
  ::SetActiveWindow(other);
  return FromHwnd(other);
}

}  // namespace win32
