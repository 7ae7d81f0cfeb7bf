// Each operation is the handset's own export of the same name; the harness's handle types are
// the handset's pointers, and its records have the handset's 32-bit layouts (checked below), so
// most operations pass their arguments straight through.
#include "platform/handset/handset_platform.h"

#include <cstddef>

namespace handset {

using harness::Wchar;

namespace {

static_assert(sizeof(void*) == 4, "the handset backend is for the 32-bit handset only");
static_assert(sizeof(harness::Msg) == sizeof(sys::Msg) &&
              offsetof(harness::Msg, message) == offsetof(sys::Msg, message) &&
              offsetof(harness::Msg, lParam) == offsetof(sys::Msg, lParam) &&
              offsetof(harness::Msg, time) == offsetof(sys::Msg, time) &&
              offsetof(harness::Msg, pt) == offsetof(sys::Msg, pt));
static_assert(sizeof(harness::Rect) == sizeof(sys::Rect) &&
              offsetof(harness::Rect, bottom) == offsetof(sys::Rect, bottom));
static_assert(sizeof(harness::KbdHookRecord) == sizeof(sys::KbdLlHookStruct) &&
              offsetof(harness::KbdHookRecord, time) == offsetof(sys::KbdLlHookStruct, time));
static_assert(sizeof(harness::ShInitDlgInfo) == sizeof(sys::ShInitDlgInfo) &&
              offsetof(harness::ShInitDlgInfo, hDlg) == offsetof(sys::ShInitDlgInfo, hDlg) &&
              offsetof(harness::ShInitDlgInfo, flags) == offsetof(sys::ShInitDlgInfo, dwFlags));
// harness::PaintStruct lacks the reserved bytes: BeginPaint and EndPaint copy (paintSlots_).
static_assert(offsetof(harness::PaintStruct, rcPaint) == offsetof(sys::PaintStruct, rcPaint) &&
              offsetof(harness::PaintStruct, fIncUpdate) == offsetof(sys::PaintStruct, fIncUpdate));

// Between the harness's typed handles and records and the handset's: same bits, other types.
template <typename To, typename From>
To As(From from) {
  return reinterpret_cast<To>(from);
}
sys::Msg* AsMsg(harness::Msg* msg) { return reinterpret_cast<sys::Msg*>(msg); }
const sys::Msg* AsMsg(const harness::Msg* msg) { return reinterpret_cast<const sys::Msg*>(msg); }
sys::Rect* AsRect(harness::Rect* rect) { return reinterpret_cast<sys::Rect*>(rect); }
const sys::Rect* AsRect(const harness::Rect* rect) {
  return reinterpret_cast<const sys::Rect*>(rect);
}

}  // namespace

// ---- Core library ----

harness::Hmodule HandsetPlatform::LoadLibraryW(const Wchar* name) {
  return As<harness::Hmodule>(sys::LoadLibraryW(name));
}

harness::FarProc HandsetPlatform::GetProcAddressW(harness::Hmodule module, const Wchar* procName) {
  return As<harness::FarProc>(sys::GetProcAddressW(module, procName));
}

int HandsetPlatform::FreeLibrary(harness::Hmodule module) { return sys::FreeLibrary(module); }

// ---- Registry ----

std::int32_t HandsetPlatform::RegCreateKeyExW(harness::Hkey root, const Wchar* subKey,
                                              std::uint32_t reserved, const Wchar* keyClass,
                                              std::uint32_t options, std::uint32_t samDesired,
                                              const void* security, harness::Hkey* result,
                                              std::uint32_t* disposition) {
  sys::Dword handsetDisposition = 0;
  sys::Hkey key = nullptr;
  const sys::Long status =
      sys::RegCreateKeyExW(root, subKey, reserved, const_cast<Wchar*>(keyClass), options,
                           samDesired, const_cast<void*>(security), &key, &handsetDisposition);
  if (result != nullptr) *result = As<harness::Hkey>(key);
  if (disposition != nullptr) *disposition = handsetDisposition;
  return status;
}

std::int32_t HandsetPlatform::RegSetValueExW(harness::Hkey key, const Wchar* valueName,
                                             std::uint32_t reserved, std::uint32_t type,
                                             const std::uint8_t* data, std::uint32_t size) {
  return sys::RegSetValueExW(key, valueName, reserved, type, data, size);
}

std::int32_t HandsetPlatform::RegCloseKey(harness::Hkey key) { return sys::RegCloseKey(key); }

std::int32_t HandsetPlatform::RegistryGetDWORD(harness::Hkey root, const Wchar* subKey,
                                               const Wchar* valueName, std::uint32_t* data) {
  // The shell's helper writes its destination only on success, as the programs rely on.
  sys::Dword value = 0;
  const sys::HResult status = sys::RegistryGetDWORD(root, subKey, valueName, &value);
  if (status == 0 && data != nullptr) *data = value;
  return status;
}

std::int32_t HandsetPlatform::RegistryGetString(harness::Hkey root, const Wchar* subKey,
                                                const Wchar* valueName, Wchar* buffer,
                                                std::uint32_t bufferLength) {
  return sys::RegistryGetString(root, subKey, valueName, buffer, bufferLength);
}

std::int32_t HandsetPlatform::RegistrySetDWORD(harness::Hkey root, const Wchar* subKey,
                                               const Wchar* valueName, std::uint32_t value) {
  return sys::RegistrySetDWORD(root, subKey, valueName, value);
}

// ---- Time, debug output, sound, processes, kernel events ----

std::uint32_t HandsetPlatform::GetTickCount() { return sys::GetTickCount(); }

void HandsetPlatform::DebugOutput(const Wchar* text) {
  // The line is already formatted: handed on as an argument, never as a format.
  sys::NKDbgPrintfW(u"%s", text);
}

int HandsetPlatform::PlaySoundW(const Wchar* sound, harness::Hmodule module, std::uint32_t flags) {
  return sys::PlaySoundW(sound, module, flags);
}

int HandsetPlatform::CreateProcessW(const Wchar* image, Wchar* commandLine,
                                    const void* processAttributes, const void* threadAttributes,
                                    int inheritHandles, std::uint32_t creationFlags,
                                    void* environment, const Wchar* currentDirectory,
                                    void* startupInfo, void* processInformation) {
  // The core library writes the new process's handles into the record it is given; a caller
  // that wants none gets them closed here rather than leaked.
  sys::ProcessInformation own{};
  void* record = processInformation != nullptr ? processInformation : &own;
  const sys::Bool started = sys::CreateProcessW(
      image, commandLine, const_cast<void*>(processAttributes), const_cast<void*>(threadAttributes),
      inheritHandles, creationFlags, environment, currentDirectory, startupInfo, record);
  if (started != 0 && processInformation == nullptr) {
    if (own.hThread != nullptr) sys::CloseHandle(own.hThread);
    if (own.hProcess != nullptr) sys::CloseHandle(own.hProcess);
  }
  return started;
}

harness::Handle HandsetPlatform::CreateEventW(const void* attributes, int manualReset,
                                              int initialState, const Wchar* name) {
  return As<harness::Handle>(
      sys::CreateEventW(const_cast<void*>(attributes), manualReset, initialState, name));
}

int HandsetPlatform::EventModify(harness::Handle event, std::uint32_t function) {
  return sys::EventModify(event, function);
}

int HandsetPlatform::CloseHandle(harness::Handle object) { return sys::CloseHandle(object); }

// ---- Resources ----

harness::Hrsrc HandsetPlatform::FindResourceW(harness::Hinstance instance, const Wchar* name,
                                              const Wchar* type) {
  return As<harness::Hrsrc>(sys::FindResourceW(instance, name, type));
}

harness::Hglobal HandsetPlatform::LoadResource(harness::Hinstance instance,
                                               harness::Hrsrc resource) {
  return reinterpret_cast<harness::Hglobal>(sys::LoadResource(instance, resource));
}

std::uint32_t HandsetPlatform::SizeofResource(harness::Hinstance instance,
                                              harness::Hrsrc resource) {
  return sys::SizeofResource(instance, resource);
}

// Not an export on the handset: a loaded resource's handle is the address of its data.
const void* HandsetPlatform::LockResource(harness::Hglobal data) { return data; }

harness::Haccel HandsetPlatform::LoadAcceleratorsW(harness::Hinstance instance, const Wchar* name) {
  return As<harness::Haccel>(sys::LoadAcceleratorsW(instance, name));
}

harness::Hicon HandsetPlatform::LoadIconW(harness::Hinstance instance, const Wchar* name) {
  return As<harness::Hicon>(sys::LoadIconW(instance, name));
}

int HandsetPlatform::DestroyIcon(harness::Hicon icon) { return sys::DestroyIcon(icon); }

harness::Hbitmap HandsetPlatform::LoadBitmapW(harness::Hinstance instance, const Wchar* name) {
  return As<harness::Hbitmap>(sys::LoadBitmapW(instance, name));
}

// ---- Windows and dialogs ----

harness::Hwnd HandsetPlatform::CreateWindowExW(std::uint32_t exStyle, const Wchar* className,
                                               const Wchar* windowName, std::uint32_t style, int x,
                                               int y, int width, int height, harness::Hwnd parent,
                                               std::uintptr_t menuOrId, harness::Hinstance instance,
                                               void* param) {
  return As<harness::Hwnd>(sys::CreateWindowExW(exStyle, className, windowName, style, x, y, width,
                                                height, parent, As<sys::Handle>(menuOrId), instance,
                                                param));
}

harness::Hwnd HandsetPlatform::CreateDialogIndirectParamW(harness::Hinstance instance,
                                                          const void* dialogTemplate,
                                                          harness::Hwnd parent,
                                                          harness::DlgProc dialogProc,
                                                          harness::Lparam initParam) {
  return As<harness::Hwnd>(sys::CreateDialogIndirectParamW(
      instance, dialogTemplate, parent, As<sys::DlgProc>(dialogProc), initParam));
}

int HandsetPlatform::EndDialog(harness::Hwnd dialog, std::intptr_t result) {
  return sys::EndDialog(dialog, result);
}

int HandsetPlatform::IsDialogMessageW(harness::Hwnd dialog, harness::Msg* msg) {
  return sys::IsDialogMessageW(dialog, AsMsg(msg));
}

int HandsetPlatform::ShowWindow(harness::Hwnd window, int command) {
  return sys::ShowWindow(window, command);
}

int HandsetPlatform::UpdateWindow(harness::Hwnd window) { return sys::UpdateWindow(window); }

int HandsetPlatform::DestroyWindow(harness::Hwnd window) { return sys::DestroyWindow(window); }

int HandsetPlatform::IsWindow(harness::Hwnd window) { return sys::IsWindow(window); }

int HandsetPlatform::IsWindowVisible(harness::Hwnd window) { return sys::IsWindowVisible(window); }

harness::Hwnd HandsetPlatform::GetParent(harness::Hwnd window) {
  return As<harness::Hwnd>(sys::GetParent(window));
}

harness::Lresult HandsetPlatform::DefWindowProcW(harness::Hwnd window, std::uint32_t message,
                                                 harness::Wparam wParam, harness::Lparam lParam) {
  return sys::DefWindowProcW(window, message, wParam, lParam);
}

harness::Lresult HandsetPlatform::DefDlgProcW(harness::Hwnd dialog, std::uint32_t message,
                                              harness::Wparam wParam, harness::Lparam lParam) {
  return sys::DefDlgProcW(dialog, message, wParam, lParam);
}

harness::Hwnd HandsetPlatform::SetFocus(harness::Hwnd window) {
  return As<harness::Hwnd>(sys::SetFocus(window));
}

harness::Hwnd HandsetPlatform::GetFocus() { return As<harness::Hwnd>(sys::GetFocus()); }

harness::Hwnd HandsetPlatform::GetActiveWindow() {
  return As<harness::Hwnd>(sys::GetActiveWindow());
}

harness::Hwnd HandsetPlatform::FindWindowW(const Wchar* className, const Wchar* windowName) {
  return As<harness::Hwnd>(sys::FindWindowW(className, windowName));
}

int HandsetPlatform::SetForegroundWindow(harness::Hwnd window) {
  return sys::SetForegroundWindow(window);
}

harness::Hwnd HandsetPlatform::GetForegroundWindow() {
  return As<harness::Hwnd>(sys::GetForegroundWindow());
}

int HandsetPlatform::MoveWindow(harness::Hwnd window, int x, int y, int width, int height,
                                int repaint) {
  return sys::MoveWindow(window, x, y, width, height, repaint);
}

int HandsetPlatform::SetWindowPos(harness::Hwnd window, harness::Hwnd insertAfter, int x, int y,
                                  int cx, int cy, std::uint32_t flags) {
  return sys::SetWindowPos(window, insertAfter, x, y, cx, cy, flags);
}

int HandsetPlatform::GetClientRect(harness::Hwnd window, harness::Rect* rect) {
  return sys::GetClientRect(window, AsRect(rect));
}

int HandsetPlatform::GetWindowRect(harness::Hwnd window, harness::Rect* rect) {
  return sys::GetWindowRect(window, AsRect(rect));
}

int HandsetPlatform::SetWindowTextW(harness::Hwnd window, const Wchar* text) {
  return sys::SetWindowTextW(window, text);
}

int HandsetPlatform::GetWindowTextW(harness::Hwnd window, Wchar* buffer, int bufferLength) {
  return sys::GetWindowTextW(window, buffer, bufferLength);
}

// A window's slots are 32 bits wide on the handset, pointers included.
std::intptr_t HandsetPlatform::SetWindowLongPtrW(harness::Hwnd window, int index,
                                                 std::intptr_t value) {
  return sys::SetWindowLongW(window, index, value);
}

std::intptr_t HandsetPlatform::GetWindowLongPtrW(harness::Hwnd window, int index) {
  return sys::GetWindowLongW(window, index);
}

harness::Hwnd HandsetPlatform::GetDlgItem(harness::Hwnd dialog, int id) {
  return As<harness::Hwnd>(sys::GetDlgItem(dialog, id));
}

int HandsetPlatform::GetSystemMetrics(int index) { return sys::GetSystemMetrics(index); }

int HandsetPlatform::MessageBoxW(harness::Hwnd owner, const Wchar* text, const Wchar* caption,
                                 std::uint32_t type) {
  return sys::MessageBoxW(owner, text, caption, type);
}

// ---- Messages ----

int HandsetPlatform::GetMessageW(harness::Msg* msg, harness::Hwnd window, std::uint32_t filterMin,
                                 std::uint32_t filterMax) {
  return sys::GetMessageW(AsMsg(msg), window, filterMin, filterMax);
}

int HandsetPlatform::PeekMessageW(harness::Msg* msg, harness::Hwnd window, std::uint32_t filterMin,
                                  std::uint32_t filterMax, std::uint32_t removeFlags) {
  return sys::PeekMessageW(AsMsg(msg), window, filterMin, filterMax, removeFlags);
}

int HandsetPlatform::TranslateMessage(const harness::Msg* msg) {
  return sys::TranslateMessage(AsMsg(msg));
}

harness::Lresult HandsetPlatform::DispatchMessageW(const harness::Msg* msg) {
  return sys::DispatchMessageW(AsMsg(msg));
}

int HandsetPlatform::TranslateAcceleratorW(harness::Hwnd window, harness::Haccel table,
                                           harness::Msg* msg) {
  return sys::TranslateAcceleratorW(window, table, AsMsg(msg));
}

int HandsetPlatform::PostMessageW(harness::Hwnd window, std::uint32_t message,
                                  harness::Wparam wParam, harness::Lparam lParam) {
  return sys::PostMessageW(window, message, wParam, lParam);
}

harness::Lresult HandsetPlatform::SendMessageW(harness::Hwnd window, std::uint32_t message,
                                               harness::Wparam wParam, harness::Lparam lParam) {
  return sys::SendMessageW(window, message, wParam, lParam);
}

void HandsetPlatform::PostQuitMessage(int exitCode) { sys::PostQuitMessage(exitCode); }

std::uintptr_t HandsetPlatform::SetTimer(harness::Hwnd window, std::uintptr_t id,
                                         std::uint32_t elapseMs, harness::TimerProc proc) {
  return sys::SetTimer(window, id, elapseMs, As<sys::TimerProc>(proc));
}

int HandsetPlatform::KillTimer(harness::Hwnd window, std::uintptr_t id) {
  return sys::KillTimer(window, id);
}

// ---- Painting and drawing ----

int HandsetPlatform::InvalidateRect(harness::Hwnd window, const harness::Rect* rect, int erase) {
  return sys::InvalidateRect(window, AsRect(rect), erase);
}

harness::Hdc HandsetPlatform::BeginPaint(harness::Hwnd window, harness::PaintStruct* paint) {
  PaintSlot* slot = nullptr;
  for (PaintSlot& s : paintSlots_) {
    if (s.window == nullptr) {
      slot = &s;
      break;
    }
  }
  // More paints open at once than slots: nothing to paint with (the window stays invalid).
  if (slot == nullptr || paint == nullptr) return nullptr;
  slot->paint = {};
  const sys::Hdc surface = sys::BeginPaint(window, &slot->paint);
  if (surface == nullptr) return nullptr;
  slot->window = window;
  paint->hdc = As<harness::Hdc>(slot->paint.hdc);
  paint->fErase = slot->paint.fErase;
  paint->rcPaint = {slot->paint.rcPaint.left, slot->paint.rcPaint.top, slot->paint.rcPaint.right,
                    slot->paint.rcPaint.bottom};
  paint->fRestore = slot->paint.fRestore;
  paint->fIncUpdate = slot->paint.fIncUpdate;
  return paint->hdc;
}

int HandsetPlatform::EndPaint(harness::Hwnd window, const harness::PaintStruct* paint) {
  if (paint == nullptr) return 0;
  // The innermost open paint of this window and surface.
  for (int i = kPaintSlots - 1; i >= 0; --i) {
    PaintSlot& slot = paintSlots_[i];
    if (slot.window == window && slot.paint.hdc == paint->hdc) {
      const sys::Bool ended = sys::EndPaint(window, &slot.paint);
      slot.window = nullptr;
      return ended;
    }
  }
  return 0;
}

harness::Hdc HandsetPlatform::GetDC(harness::Hwnd window) {
  return As<harness::Hdc>(sys::GetDC(window));
}

int HandsetPlatform::ReleaseDC(harness::Hwnd window, harness::Hdc surface) {
  return sys::ReleaseDC(window, surface);
}

harness::Hdc HandsetPlatform::CreateCompatibleDC(harness::Hdc surface) {
  return As<harness::Hdc>(sys::CreateCompatibleDC(surface));
}

harness::Hbitmap HandsetPlatform::CreateCompatibleBitmap(harness::Hdc surface, int width,
                                                         int height) {
  return As<harness::Hbitmap>(sys::CreateCompatibleBitmap(surface, width, height));
}

harness::Hgdiobj HandsetPlatform::SelectObject(harness::Hdc surface, harness::Hgdiobj object) {
  return As<harness::Hgdiobj>(sys::SelectObject(surface, object));
}

harness::Hgdiobj HandsetPlatform::GetStockObject(int index) {
  return As<harness::Hgdiobj>(sys::GetStockObject(index));
}

harness::Hbrush HandsetPlatform::CreateSolidBrush(harness::ColorRef color) {
  return As<harness::Hbrush>(sys::CreateSolidBrush(color));
}

int HandsetPlatform::FillRect(harness::Hdc surface, const harness::Rect* rect,
                              harness::Hbrush brush) {
  return sys::FillRect(surface, AsRect(rect), brush);
}

int HandsetPlatform::SetBkMode(harness::Hdc surface, int mode) {
  return sys::SetBkMode(surface, mode);
}

harness::ColorRef HandsetPlatform::SetBkColor(harness::Hdc surface, harness::ColorRef color) {
  return sys::SetBkColor(surface, color);
}

harness::ColorRef HandsetPlatform::SetTextColor(harness::Hdc surface, harness::ColorRef color) {
  return sys::SetTextColor(surface, color);
}

int HandsetPlatform::DrawTextW(harness::Hdc surface, const Wchar* text, int length,
                               harness::Rect* rect, std::uint32_t format) {
  return sys::DrawTextW(surface, text, length, AsRect(rect), format);
}

int HandsetPlatform::BitBlt(harness::Hdc dest, int x, int y, int width, int height,
                            harness::Hdc source, int sourceX, int sourceY, std::uint32_t rop) {
  return sys::BitBlt(dest, x, y, width, height, source, sourceX, sourceY, rop);
}

int HandsetPlatform::DeleteDC(harness::Hdc surface) { return sys::DeleteDC(surface); }

int HandsetPlatform::DeleteObject(harness::Hgdiobj object) { return sys::DeleteObject(object); }

int HandsetPlatform::GetBitmapSize(harness::Hbitmap bitmap, int* width, int* height) {
  sys::Bitmap info{};
  if (bitmap == nullptr ||
      sys::GetObjectW(bitmap, static_cast<int>(sizeof info), &info) != sizeof info) {
    return 0;
  }
  if (width != nullptr) *width = info.bmWidth;
  if (height != nullptr) *height = info.bmHeight;
  return 1;
}

// ---- Shell ----

int HandsetPlatform::SHInitExtraControls() { return sys::SHInitExtraControls(); }

int HandsetPlatform::SHInitDialog(const harness::ShInitDlgInfo* info) {
  // The shell takes a writable record; the program's stays as it was.
  if (info == nullptr) return 0;
  sys::ShInitDlgInfo request{info->mask, info->hDlg, info->flags};
  return sys::SHInitDialog(&request);
}

int HandsetPlatform::SHFullScreen(harness::Hwnd window, std::uint32_t state) {
  return sys::SHFullScreen(window, state);
}

harness::Hwnd HandsetPlatform::SHFindMenuBar(harness::Hwnd window) {
  return As<harness::Hwnd>(sys::SHFindMenuBar(window));
}

int HandsetPlatform::ShowMenuBar(harness::Hwnd menuBar, int show) {
  return sys::CommandBar_Show(menuBar, show);
}

sys::FarProc HandsetPlatform::toggle(Toggle& toggle, const Wchar* library, const Wchar* name) {
  // Looked up once; the library stays loaded for the process's life (the toggles are turned on
  // and off again later).
  if (!toggle.looked) {
    toggle.looked = true;
    if (const sys::Hinstance module = sys::LoadLibraryW(library); module != nullptr) {
      toggle.entry = sys::GetProcAddressW(module, name);
      if (toggle.entry == nullptr) sys::FreeLibrary(module);
    }
  }
  return toggle.entry;
}

void HandsetPlatform::ShellSwitch(std::uint32_t a, std::uint32_t b) {
  using Fn = void (*)(sys::Dword, sys::Dword);
  if (const sys::FarProc entry = toggle(shellSwitch_, u"aygshell.dll", u"ShellSwitch")) {
    As<Fn>(entry)(a, b);
  }
}

void HandsetPlatform::SystemSwitch(std::uint32_t on) {
  using Fn = void (*)(sys::Dword);
  if (const sys::FarProc entry = toggle(systemSwitch_, u"coredll.dll", u"SystemSwitch")) {
    As<Fn>(entry)(on);
  }
}

// The dialog was created from the very template at the screen's own resolution (the program
// declares itself high-resolution aware), so its controls already stand where the template
// puts them: nothing to re-apply.
int HandsetPlatform::RelayoutDialog(harness::Hinstance, harness::Hwnd, const Wchar*) { return 1; }

}  // namespace handset
