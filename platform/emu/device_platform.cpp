// Every platform operation, forwarded to the part that does it: registry, kernel objects (time,
// debug output, sound, processes, events), resources, the window manager (windows and
// painting), the dialog manager (dialogs, built-in controls, message boxes), the device's
// message loop, drawing and the shell.
#include "platform/emu/device_platform.h"

#include <algorithm>
#include <cstring>

#include "harness/handset_rules.h"
#include "platform/emu/device_constants.h"
#include "platform/emu/device_state.h"

namespace emu {

using namespace harness;

// ---- Registry ----

namespace {

// The key's full path, built in the device's scratch path, whose storage stays from call to call,
// so a registry call on the handset's usual paths makes no heap call.
std::u16string_view JoinKey(Device::State& s, std::u16string_view base, const Wchar* subKey) {
  return JoinKeyPath(base, subKey, s.registryPath);
}

// The device's registry as the shell's helpers see it.
class DeviceStore final : public RegistryStore {
 public:
  explicit DeviceStore(Registry& registry) : registry_(registry) {}
  bool keyExists(std::u16string_view path) override { return registry_.keyExists(path); }
  std::int32_t read(std::u16string_view path, std::u16string_view name,
                    StoredValue* value) override {
    // Missing, or stored with a type the programs do not read.
    last_ = registry_.get(path, name);
    if (!last_) return ERROR_FILE_NOT_FOUND;
    if (const auto* dword = std::get_if<std::uint32_t>(&*last_)) {
      value->kind = StoredValue::Kind::Dword;
      value->dword = *dword;
    } else {
      value->kind = StoredValue::Kind::String;
      value->text = std::get<std::u16string>(*last_);
    }
    return ERROR_SUCCESS;
  }
  std::int32_t setDword(std::u16string_view path, std::u16string_view name,
                        std::uint32_t value) override {
    return registry_.set(path, name, RegistryValue(value)) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  }

 private:
  Registry& registry_;
  std::optional<RegistryValue> last_;
};

// The path of a root or an open key; empty for any other handle.
std::u16string_view KeyBase(const Device::State& s, Hkey key) {
  const auto v = reinterpret_cast<std::uintptr_t>(key);
  if (IsRootKey(v)) {
    return Registry::RootNameView(static_cast<std::uint32_t>(v));
  }
  const std::u16string* path = s.kernel.keyPath(key);
  if (!path) return {};
  return *path;
}

// The full path of the key a create or an open names, once the checks both make, in this
// order, have passed: a place for the handle, a parent that is a root or an open key, a device
// still running. Otherwise the error to return.
std::int32_t KeyToOpen(Device::State& s, Hkey root, const Wchar* subKey, const Hkey* result,
                       std::u16string_view* path) {
  if (!result) return ERROR_INVALID_PARAMETER;
  const std::u16string_view base = KeyBase(s, root);
  if (base.empty()) return kErrorInvalidHandle;
  if (s.stopped) return kErrorNotReady;
  *path = JoinKey(s, base, subKey);
  return ERROR_SUCCESS;
}

std::u16string_view ValueName(const Wchar* name) {
  return name ? std::u16string_view(name) : std::u16string_view();
}

}  // namespace

std::int32_t DevicePlatform::RegCreateKeyExW(Hkey root, const Wchar* subKey, std::uint32_t,
                                             const Wchar*, std::uint32_t, std::uint32_t,
                                             const void*, Hkey* result,
                                             std::uint32_t* disposition) {
  State& s = *s_;
  std::u16string_view path;
  if (const std::int32_t error = KeyToOpen(s, root, subKey, result, &path)) return error;
  const bool existed = s.registry.keyExists(path);
  if (!existed && !s.registry.createKey(path)) return ERROR_INVALID_PARAMETER;
  *result = s.kernel.openKey(path);
  if (disposition) *disposition = existed ? 2u : 1u;  // opened existing : created new
  return ERROR_SUCCESS;
}

std::int32_t DevicePlatform::RegOpenKeyExW(Hkey root, const Wchar* subKey, std::uint32_t,
                                           std::uint32_t, Hkey* result) {
  State& s = *s_;
  std::u16string_view path;
  if (const std::int32_t error = KeyToOpen(s, root, subKey, result, &path)) return error;
  if (!s.registry.keyExists(path)) return ERROR_FILE_NOT_FOUND;
  *result = s.kernel.openKey(path);
  return ERROR_SUCCESS;
}

std::int32_t DevicePlatform::RegSetValueExW(Hkey key, const Wchar* valueName, std::uint32_t,
                                            std::uint32_t type, const std::uint8_t* data,
                                            std::uint32_t size) {
  State& s = *s_;
  const std::u16string_view path = KeyBase(s, key);
  if (path.empty()) return kErrorInvalidHandle;
  if (!data) return ERROR_INVALID_PARAMETER;
  if (s.stopped) return kErrorNotReady;
  RegistryValue value;
  if (type == REG_DWORD) {
    if (size != 4) return ERROR_INVALID_PARAMETER;
    value = LittleEndianDword(data);
  } else if (type == REG_SZ) {
    std::u16string text;
    DecodeRegistryText(data, size, text);
    value = std::move(text);
  } else {
    return ERROR_INVALID_PARAMETER;
  }
  if (!s.registry.set(path, ValueName(valueName), value)) {
    return ERROR_FILE_NOT_FOUND;
  }
  return ERROR_SUCCESS;
}

std::int32_t DevicePlatform::RegCloseKey(Hkey key) {
  State& s = *s_;
  const auto v = reinterpret_cast<std::uintptr_t>(key);
  if (IsRootKey(v)) return ERROR_SUCCESS;
  return s.kernel.closeKey(key) ? ERROR_SUCCESS : kErrorInvalidHandle;
}

std::int32_t DevicePlatform::RegistryGetDWORD(Hkey root, const Wchar* subKey,
                                              const Wchar* valueName, std::uint32_t* data) {
  State& s = *s_;
  const std::u16string_view base = KeyBase(s, root);
  DeviceStore store(s.registry);
  return harness::RegistryGetDword(store, base.empty() ? base : JoinKey(s, base, subKey),
                                   ValueName(valueName), data);
}

std::int32_t DevicePlatform::RegistryGetString(Hkey root, const Wchar* subKey,
                                               const Wchar* valueName, Wchar* buffer,
                                               std::uint32_t bufferLength) {
  State& s = *s_;
  const std::u16string_view base = KeyBase(s, root);
  DeviceStore store(s.registry);
  return harness::RegistryGetString(store, base.empty() ? base : JoinKey(s, base, subKey),
                                    ValueName(valueName), buffer, bufferLength);
}

std::int32_t DevicePlatform::RegistrySetDWORD(Hkey root, const Wchar* subKey,
                                              const Wchar* valueName, std::uint32_t value) {
  State& s = *s_;
  const std::u16string_view base = KeyBase(s, root);
  if (base.empty()) return ERROR_INVALID_PARAMETER;
  if (s.stopped) return kErrorNotReady;
  DeviceStore store(s.registry);
  return harness::RegistrySetDword(store, JoinKey(s, base, subKey), ValueName(valueName), value);
}

// ---- Time, debug output, sound, processes, events ----

std::uint32_t DevicePlatform::GetTickCount() { return s_->tick(); }

void DevicePlatform::DebugOutput(const Wchar* text) {
  if (s_->stopped || !text || !s_->debugSink) return;
  s_->debugSink(std::u16string_view(text));
}

int DevicePlatform::PlaySoundW(const Wchar*, Hmodule, std::uint32_t) {
  if (s_->stopped) return 0;
  s_->recorder.sound();
  return 1;
}

int DevicePlatform::CreateProcessW(const Wchar* image, Wchar* commandLine, const void*, const void*,
                                   int, std::uint32_t, void*, const Wchar*, void*, void*) {
  if (s_->stopped) return 0;
  const Wchar* path = image ? image : commandLine;
  if (!path) return 0;
  s_->recorder.processStarted(path);
  return 1;
}

Handle DevicePlatform::CreateEventW(const void*, int, int, const Wchar* name) {
  return s_->kernel.createEvent(name ? std::u16string_view(name) : std::u16string_view());
}

int DevicePlatform::EventModify(Handle event, std::uint32_t function) {
  State& s = *s_;
  const std::u16string* name = s.kernel.eventName(event);
  if (!name) return 0;
  if (function == EVENT_PULSE && !s.stopped && *name == kActivityEvent) {
    s.recorder.activityPulse();
  }
  return 1;
}

int DevicePlatform::CloseHandle(Handle object) { return s_->kernel.closeEvent(object) ? 1 : 0; }

// ---- Resources ----

namespace {

ResourceId ToResourceId(const Wchar* name) {
  if (IsIntResource(name)) return IntResourceId(name);
  return std::u16string(name);
}

bool OwnInstance(Hinstance instance) {
  const auto v = reinterpret_cast<std::uintptr_t>(instance);
  return v == 0 || v == kProgramInstance;
}

}  // namespace

Hrsrc DevicePlatform::FindResourceW(Hinstance instance, const Wchar* name, const Wchar* type) {
  State& s = *s_;
  if (!OwnInstance(instance) || !name || !type) return nullptr;
  const ResourceEntry* e = s.resources.find(ToResourceId(type), ToResourceId(name));
  if (!e) return nullptr;
  const auto index = static_cast<std::uintptr_t>(e - s.resources.entries().data());
  return reinterpret_cast<Hrsrc>(index + 1);
}

namespace {

const ResourceEntry* EntryOf(const ResourceFile& file, Hrsrc resource) {
  const auto v = reinterpret_cast<std::uintptr_t>(resource);
  if (v == 0 || v > file.entries().size()) return nullptr;
  return &file.entries()[v - 1];
}

}  // namespace

Hglobal DevicePlatform::LoadResource(Hinstance instance, Hrsrc resource) {
  if (!OwnInstance(instance)) return nullptr;
  const ResourceEntry* e = EntryOf(s_->resources, resource);
  return e ? s_->kernel.loadResource(e->data) : nullptr;
}

std::uint32_t DevicePlatform::SizeofResource(Hinstance instance, Hrsrc resource) {
  if (!OwnInstance(instance)) return 0;
  const ResourceEntry* e = EntryOf(s_->resources, resource);
  return e ? static_cast<std::uint32_t>(e->data.size()) : 0;
}

const void* DevicePlatform::LockResource(Hglobal data) { return s_->kernel.resourceData(data); }

Haccel DevicePlatform::LoadAcceleratorsW(Hinstance instance, const Wchar* name) {
  State& s = *s_;
  if (!OwnInstance(instance) || !name) return nullptr;
  const ResourceEntry* e = s.resources.find(RT_ACCELERATOR, ToResourceId(name));
  if (!e) return nullptr;
  return s.kernel.addAcceleratorTable(e->data.data(), ParseAcceleratorTable(e->data));
}

Hicon DevicePlatform::LoadIconW(Hinstance instance, const Wchar* name) {
  State& s = *s_;
  if (!OwnInstance(instance) || !name) return nullptr;
  if (!s.resources.find(RT_GROUP_ICON, ToResourceId(name))) return nullptr;
  return s.kernel.createIcon();
}

int DevicePlatform::DestroyIcon(Hicon icon) { return s_->kernel.destroyIcon(icon) ? 1 : 0; }

Hbitmap DevicePlatform::LoadBitmapW(Hinstance instance, const Wchar* name) {
  State& s = *s_;
  if (!OwnInstance(instance) || !name) return nullptr;
  const ResourceEntry* e = s.resources.find(RT_BITMAP, ToResourceId(name));
  if (!e) return nullptr;
  // A program may load the same image for every key it marks: decode it once.
  auto decoded = s.decodedBitmaps.find(e);
  if (decoded == s.decodedBitmaps.end()) {
    auto pixels = DecodeBitmapResource(e->data);
    if (!pixels) return nullptr;
    decoded = s.decodedBitmaps.emplace(e, std::move(*pixels)).first;
  }
  return s.gdi.copyBitmap(decoded->second);
}

// ---- Windows and dialogs ----

Hwnd DevicePlatform::CreateWindowExW(std::uint32_t exStyle, const Wchar* className,
                                     const Wchar* windowName, std::uint32_t style, int x, int y,
                                     int width, int height, Hwnd parent, std::uintptr_t menuOrId,
                                     Hinstance, void*) {
  return s_->wm.createWindow(exStyle, className, windowName, style, x, y, width, height, parent,
                             menuOrId);
}
Hwnd DevicePlatform::CreateDialogIndirectParamW(Hinstance, const void* dialogTemplate, Hwnd parent,
                                                DlgProc dialogProc, Lparam initParam) {
  return s_->dialogs.createDialog(dialogTemplate, parent, dialogProc, initParam);
}
int DevicePlatform::EndDialog(Hwnd dialog, std::intptr_t result) {
  return s_->dialogs.endDialog(dialog, result);
}
int DevicePlatform::IsDialogMessageW(Hwnd dialog, Msg* msg) {
  return s_->dialogs.isDialogMessage(dialog, msg);
}
int DevicePlatform::ShowWindow(Hwnd window, int command) {
  return s_->wm.showWindow(window, command);
}
int DevicePlatform::UpdateWindow(Hwnd window) { return s_->wm.updateWindow(window); }
int DevicePlatform::DestroyWindow(Hwnd window) { return s_->wm.destroyWindow(window); }
int DevicePlatform::IsWindow(Hwnd window) { return s_->wm.isWindow(window); }
int DevicePlatform::IsWindowVisible(Hwnd window) { return s_->wm.isWindowVisible(window); }
Hwnd DevicePlatform::GetParent(Hwnd window) { return s_->wm.parentOf(window); }
Lresult DevicePlatform::DefWindowProcW(Hwnd window, std::uint32_t message, Wparam wParam,
                                       Lparam lParam) {
  return s_->wm.defWindowProc(window, message, wParam, lParam);
}
Lresult DevicePlatform::DefDlgProcW(Hwnd dialog, std::uint32_t message, Wparam wParam,
                                    Lparam lParam) {
  return s_->dialogs.defDlgProc(dialog, message, wParam, lParam);
}
Hwnd DevicePlatform::SetFocus(Hwnd window) { return s_->wm.focusOn(window); }
Hwnd DevicePlatform::GetFocus() { return s_->wm.focusHandle(); }
Hwnd DevicePlatform::GetActiveWindow() { return s_->wm.activeProgramWindow(); }
Hwnd DevicePlatform::FindWindowW(const Wchar* className, const Wchar* windowName) {
  return s_->wm.findWindow(className, windowName);
}
int DevicePlatform::SetForegroundWindow(Hwnd window) { return s_->wm.setForegroundWindow(window); }
Hwnd DevicePlatform::GetForegroundWindow() { return s_->wm.foregroundWindow(); }
int DevicePlatform::MoveWindow(Hwnd window, int x, int y, int width, int height, int repaint) {
  return s_->wm.moveWindow(window, x, y, width, height, repaint);
}
int DevicePlatform::SetWindowPos(Hwnd window, Hwnd insertAfter, int x, int y, int cx, int cy,
                                 std::uint32_t flags) {
  return s_->wm.setWindowPos(window, insertAfter, x, y, cx, cy, flags);
}
int DevicePlatform::GetClientRect(Hwnd window, Rect* rect) {
  return s_->wm.clientRect(window, rect);
}
int DevicePlatform::GetWindowRect(Hwnd window, Rect* rect) {
  return s_->wm.windowRect(window, rect);
}
int DevicePlatform::SetWindowTextW(Hwnd window, const Wchar* text) {
  return s_->wm.setWindowText(window, text);
}
int DevicePlatform::GetWindowTextW(Hwnd window, Wchar* buffer, int bufferLength) {
  return s_->wm.windowText(window, buffer, bufferLength);
}
std::intptr_t DevicePlatform::SetWindowLongPtrW(Hwnd window, int index, std::intptr_t value) {
  return s_->wm.setWindowLong(window, index, value);
}
std::intptr_t DevicePlatform::GetWindowLongPtrW(Hwnd window, int index) {
  return s_->wm.windowLong(window, index);
}
Hwnd DevicePlatform::GetDlgItem(Hwnd dialog, int id) { return s_->wm.childWithId(dialog, id); }
int DevicePlatform::MessageBoxW(Hwnd owner, const Wchar* text, const Wchar* caption,
                                std::uint32_t type) {
  return s_->dialogs.messageBox(owner, text, caption, type);
}

// ---- Messages ----

int DevicePlatform::GetMessageW(Msg* msg, Hwnd window, std::uint32_t filterMin,
                                std::uint32_t filterMax) {
  return s_->getMessage(msg, window, filterMin, filterMax);
}
int DevicePlatform::PeekMessageW(Msg* msg, Hwnd window, std::uint32_t filterMin,
                                 std::uint32_t filterMax, std::uint32_t removeFlags) {
  return s_->peekMessage(msg, window, filterMin, filterMax, removeFlags);
}
int DevicePlatform::TranslateMessage(const Msg*) { return 0; }  // no character messages here
Lresult DevicePlatform::DispatchMessageW(const Msg* msg) { return s_->dispatch(msg); }
int DevicePlatform::TranslateAcceleratorW(Hwnd window, Haccel table, Msg* msg) {
  return s_->translateAccelerator(window, table, msg);
}
int DevicePlatform::PostMessageW(Hwnd window, std::uint32_t message, Wparam wParam, Lparam lParam) {
  return s_->post(window, message, wParam, lParam);
}
Lresult DevicePlatform::SendMessageW(Hwnd window, std::uint32_t message, Wparam wParam,
                                     Lparam lParam) {
  return s_->send(s_->wm.live(window), message, wParam, lParam);
}
void DevicePlatform::PostQuitMessage(int exitCode) { s_->queue.postQuit(exitCode); }
std::uintptr_t DevicePlatform::SetTimer(Hwnd window, std::uintptr_t id, std::uint32_t elapseMs,
                                        TimerProc proc) {
  return s_->setTimer(window, id, elapseMs, proc);
}
int DevicePlatform::KillTimer(Hwnd window, std::uintptr_t id) { return s_->killTimer(window, id); }

// ---- Painting and drawing ----

int DevicePlatform::InvalidateRect(Hwnd window, const Rect* rect, int erase) {
  return s_->wm.invalidateRect(window, rect, erase);
}
Hdc DevicePlatform::BeginPaint(Hwnd window, PaintStruct* paint) {
  return s_->wm.beginPaint(window, paint);
}
int DevicePlatform::EndPaint(Hwnd, const PaintStruct* paint) { return s_->wm.endPaint(paint); }
Hdc DevicePlatform::GetDC(Hwnd window) { return s_->wm.windowSurface(window); }
int DevicePlatform::ReleaseDC(Hwnd, Hdc surface) { return s_->wm.releaseSurface(surface); }

Hdc DevicePlatform::CreateCompatibleDC(Hdc surface) { return s_->gdi.CreateCompatibleDC(surface); }
Hbitmap DevicePlatform::CreateCompatibleBitmap(Hdc surface, int width, int height) {
  return s_->gdi.CreateCompatibleBitmap(surface, width, height);
}
Hgdiobj DevicePlatform::SelectObject(Hdc surface, Hgdiobj object) {
  return s_->gdi.SelectObject(surface, object);
}
Hgdiobj DevicePlatform::GetStockObject(int index) { return s_->gdi.GetStockObject(index); }
Hbrush DevicePlatform::CreateSolidBrush(ColorRef color) { return s_->gdi.CreateSolidBrush(color); }
int DevicePlatform::FillRect(Hdc surface, const Rect* rect, Hbrush brush) {
  return s_->gdi.FillRect(surface, rect, brush);
}
int DevicePlatform::SetBkMode(Hdc surface, int mode) { return s_->gdi.SetBkMode(surface, mode); }
ColorRef DevicePlatform::SetBkColor(Hdc surface, ColorRef color) {
  return s_->gdi.SetBkColor(surface, color);
}
ColorRef DevicePlatform::SetTextColor(Hdc surface, ColorRef color) {
  return s_->gdi.SetTextColor(surface, color);
}
int DevicePlatform::DrawTextW(Hdc surface, const Wchar* text, int length, Rect* rect,
                              std::uint32_t format) {
  return s_->gdi.DrawTextW(surface, text, length, rect, format);
}
int DevicePlatform::BitBlt(Hdc dest, int x, int y, int width, int height, Hdc source, int sourceX,
                           int sourceY, std::uint32_t rop) {
  return s_->gdi.BitBlt(dest, x, y, width, height, source, sourceX, sourceY, rop);
}
int DevicePlatform::DeleteDC(Hdc surface) { return s_->gdi.DeleteDC(surface); }
int DevicePlatform::DeleteObject(Hgdiobj object) { return s_->gdi.DeleteObject(object); }
int DevicePlatform::GetBitmapSize(Hbitmap bitmap, int* width, int* height) {
  return s_->gdi.GetBitmapSize(bitmap, width, height);
}

// ---- Shell ----

int DevicePlatform::SHInitExtraControls() { return 1; }

int DevicePlatform::SHInitDialog(const ShInitDlgInfo* info) { return s_->wm.initDialogShell(info); }
int DevicePlatform::SHFullScreen(Hwnd window, std::uint32_t state) {
  return s_->wm.fullScreen(window, state);
}
Hwnd DevicePlatform::SHFindMenuBar(Hwnd window) { return s_->wm.menuBarOf(window); }
int DevicePlatform::ShowMenuBar(Hwnd menuBar, int show) {
  return s_->wm.showMenuBar(menuBar, show);
}

void DevicePlatform::ShellSwitch(std::uint32_t a, std::uint32_t b) {
  if (!s_->stopped) s_->recorder.shellSwitch(a, b);
}

void DevicePlatform::SystemSwitch(std::uint32_t on) {
  if (!s_->stopped) s_->recorder.systemSwitch(on);
}

int DevicePlatform::RelayoutDialog(Hinstance, Hwnd, const Wchar*) { return 1; }

int DevicePlatform::GetSystemMetrics(int index) {
  if (index == SM_CXSCREEN) return s_->screen.width;
  if (index == SM_CYSCREEN) return s_->screen.height;
  return 0;
}

}  // namespace emu
