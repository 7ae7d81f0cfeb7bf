// The platform the programs see on the emulated handset: every harness::Platform operation,
// grouped as the platform groups them, forwarded to the part of the device that does it (window
// manager, dialog manager, the device's message loop, drawing, registry, resources, kernel
// objects, shell). It keeps nothing of its own but the device it speaks for.
#pragma once

#include "harness/platform.h"
#include "platform/emu/device.h"

namespace emu {

class DevicePlatform final : public harness::Platform {
 public:
  using State = Device::State;
  explicit DevicePlatform(State& device) : s_(&device) {}

  // ---- Core library (hook binding) ----
  harness::Hmodule LoadLibraryW(const harness::Wchar* name) override;
  harness::FarProc GetProcAddressW(harness::Hmodule module,
                                   const harness::Wchar* procName) override;
  int FreeLibrary(harness::Hmodule module) override;

  // ---- Registry ----
  std::int32_t RegCreateKeyExW(harness::Hkey root, const harness::Wchar* subKey,
                               std::uint32_t reserved, const harness::Wchar* keyClass,
                               std::uint32_t options, std::uint32_t samDesired,
                               const void* security, harness::Hkey* result,
                               std::uint32_t* disposition) override;
  std::int32_t RegOpenKeyExW(harness::Hkey root, const harness::Wchar* subKey,
                             std::uint32_t options, std::uint32_t samDesired,
                             harness::Hkey* result) override;
  std::int32_t RegSetValueExW(harness::Hkey key, const harness::Wchar* valueName,
                              std::uint32_t reserved, std::uint32_t type, const std::uint8_t* data,
                              std::uint32_t size) override;
  std::int32_t RegCloseKey(harness::Hkey key) override;
  std::int32_t RegistryGetDWORD(harness::Hkey root, const harness::Wchar* subKey,
                                const harness::Wchar* valueName, std::uint32_t* data) override;
  std::int32_t RegistryGetString(harness::Hkey root, const harness::Wchar* subKey,
                                 const harness::Wchar* valueName, harness::Wchar* buffer,
                                 std::uint32_t bufferLength) override;
  std::int32_t RegistrySetDWORD(harness::Hkey root, const harness::Wchar* subKey,
                                const harness::Wchar* valueName, std::uint32_t value) override;

  // ---- Time, debug output, sound, processes, kernel events ----
  std::uint32_t GetTickCount() override;
  void DebugOutput(const harness::Wchar* text) override;
  int PlaySoundW(const harness::Wchar* sound, harness::Hmodule module,
                 std::uint32_t flags) override;
  int CreateProcessW(const harness::Wchar* image, harness::Wchar* commandLine,
                     const void* processAttributes, const void* threadAttributes,
                     int inheritHandles, std::uint32_t creationFlags, void* environment,
                     const harness::Wchar* currentDirectory, void* startupInfo,
                     void* processInformation) override;
  harness::Handle CreateEventW(const void* attributes, int manualReset, int initialState,
                               const harness::Wchar* name) override;
  int EventModify(harness::Handle event, std::uint32_t function) override;
  int CloseHandle(harness::Handle object) override;

  // ---- Resources ----
  harness::Hrsrc FindResourceW(harness::Hinstance instance, const harness::Wchar* name,
                               const harness::Wchar* type) override;
  harness::Hglobal LoadResource(harness::Hinstance instance, harness::Hrsrc resource) override;
  std::uint32_t SizeofResource(harness::Hinstance instance, harness::Hrsrc resource) override;
  const void* LockResource(harness::Hglobal data) override;
  harness::Haccel LoadAcceleratorsW(harness::Hinstance instance,
                                    const harness::Wchar* name) override;
  harness::Hicon LoadIconW(harness::Hinstance instance, const harness::Wchar* name) override;
  int DestroyIcon(harness::Hicon icon) override;
  harness::Hbitmap LoadBitmapW(harness::Hinstance instance, const harness::Wchar* name) override;

  // ---- Windows and dialogs ----
  harness::Hwnd CreateWindowExW(std::uint32_t exStyle, const harness::Wchar* className,
                                const harness::Wchar* windowName, std::uint32_t style, int x, int y,
                                int width, int height, harness::Hwnd parent,
                                std::uintptr_t menuOrId, harness::Hinstance instance,
                                void* param) override;
  harness::Hwnd CreateDialogIndirectParamW(harness::Hinstance instance, const void* dialogTemplate,
                                           harness::Hwnd parent, harness::DlgProc dialogProc,
                                           harness::Lparam initParam) override;
  int EndDialog(harness::Hwnd dialog, std::intptr_t result) override;
  int IsDialogMessageW(harness::Hwnd dialog, harness::Msg* msg) override;
  int ShowWindow(harness::Hwnd window, int command) override;
  int UpdateWindow(harness::Hwnd window) override;
  int DestroyWindow(harness::Hwnd window) override;
  int IsWindow(harness::Hwnd window) override;
  int IsWindowVisible(harness::Hwnd window) override;
  harness::Hwnd GetParent(harness::Hwnd window) override;
  harness::Lresult DefWindowProcW(harness::Hwnd window, std::uint32_t message,
                                  harness::Wparam wParam, harness::Lparam lParam) override;
  harness::Lresult DefDlgProcW(harness::Hwnd dialog, std::uint32_t message, harness::Wparam wParam,
                               harness::Lparam lParam) override;
  harness::Hwnd SetFocus(harness::Hwnd window) override;
  harness::Hwnd GetFocus() override;
  harness::Hwnd GetActiveWindow() override;
  harness::Hwnd FindWindowW(const harness::Wchar* className,
                            const harness::Wchar* windowName) override;
  int SetForegroundWindow(harness::Hwnd window) override;
  harness::Hwnd GetForegroundWindow() override;
  int MoveWindow(harness::Hwnd window, int x, int y, int width, int height, int repaint) override;
  int SetWindowPos(harness::Hwnd window, harness::Hwnd insertAfter, int x, int y, int cx, int cy,
                   std::uint32_t flags) override;
  int GetClientRect(harness::Hwnd window, harness::Rect* rect) override;
  int GetWindowRect(harness::Hwnd window, harness::Rect* rect) override;
  int SetWindowTextW(harness::Hwnd window, const harness::Wchar* text) override;
  int GetWindowTextW(harness::Hwnd window, harness::Wchar* buffer, int bufferLength) override;
  std::intptr_t SetWindowLongPtrW(harness::Hwnd window, int index, std::intptr_t value) override;
  std::intptr_t GetWindowLongPtrW(harness::Hwnd window, int index) override;
  harness::Hwnd GetDlgItem(harness::Hwnd dialog, int id) override;
  int GetSystemMetrics(int index) override;
  int MessageBoxW(harness::Hwnd owner, const harness::Wchar* text, const harness::Wchar* caption,
                  std::uint32_t type) override;

  // ---- Messages ----
  int GetMessageW(harness::Msg* msg, harness::Hwnd window, std::uint32_t filterMin,
                  std::uint32_t filterMax) override;
  int PeekMessageW(harness::Msg* msg, harness::Hwnd window, std::uint32_t filterMin,
                   std::uint32_t filterMax, std::uint32_t removeFlags) override;
  int TranslateMessage(const harness::Msg* msg) override;
  harness::Lresult DispatchMessageW(const harness::Msg* msg) override;
  int TranslateAcceleratorW(harness::Hwnd window, harness::Haccel table,
                            harness::Msg* msg) override;
  int PostMessageW(harness::Hwnd window, std::uint32_t message, harness::Wparam wParam,
                   harness::Lparam lParam) override;
  harness::Lresult SendMessageW(harness::Hwnd window, std::uint32_t message, harness::Wparam wParam,
                                harness::Lparam lParam) override;
  void PostQuitMessage(int exitCode) override;
  std::uintptr_t SetTimer(harness::Hwnd window, std::uintptr_t id, std::uint32_t elapseMs,
                          harness::TimerProc proc) override;
  int KillTimer(harness::Hwnd window, std::uintptr_t id) override;

  // ---- Painting and drawing ----
  int InvalidateRect(harness::Hwnd window, const harness::Rect* rect, int erase) override;
  harness::Hdc BeginPaint(harness::Hwnd window, harness::PaintStruct* paint) override;
  int EndPaint(harness::Hwnd window, const harness::PaintStruct* paint) override;
  harness::Hdc GetDC(harness::Hwnd window) override;
  int ReleaseDC(harness::Hwnd window, harness::Hdc surface) override;
  harness::Hdc CreateCompatibleDC(harness::Hdc surface) override;
  harness::Hbitmap CreateCompatibleBitmap(harness::Hdc surface, int width, int height) override;
  harness::Hgdiobj SelectObject(harness::Hdc surface, harness::Hgdiobj object) override;
  harness::Hgdiobj GetStockObject(int index) override;
  harness::Hbrush CreateSolidBrush(harness::ColorRef color) override;
  int FillRect(harness::Hdc surface, const harness::Rect* rect, harness::Hbrush brush) override;
  int SetBkMode(harness::Hdc surface, int mode) override;
  harness::ColorRef SetBkColor(harness::Hdc surface, harness::ColorRef color) override;
  harness::ColorRef SetTextColor(harness::Hdc surface, harness::ColorRef color) override;
  int DrawTextW(harness::Hdc surface, const harness::Wchar* text, int length, harness::Rect* rect,
                std::uint32_t format) override;
  int BitBlt(harness::Hdc dest, int x, int y, int width, int height, harness::Hdc source,
             int sourceX, int sourceY, std::uint32_t rop) override;
  int DeleteDC(harness::Hdc surface) override;
  int DeleteObject(harness::Hgdiobj object) override;
  int GetBitmapSize(harness::Hbitmap bitmap, int* width, int* height) override;

  // ---- Shell ----
  int SHInitExtraControls() override;
  int SHInitDialog(const harness::ShInitDlgInfo* info) override;
  int SHFullScreen(harness::Hwnd window, std::uint32_t state) override;
  harness::Hwnd SHFindMenuBar(harness::Hwnd window) override;
  int ShowMenuBar(harness::Hwnd menuBar, int show) override;
  void ShellSwitch(std::uint32_t a, std::uint32_t b) override;
  void SystemSwitch(std::uint32_t on) override;
  int RelayoutDialog(harness::Hinstance instance, harness::Hwnd dialog,
                     const harness::Wchar* templateName) override;

 private:
  State* const s_;
};

}  // namespace emu
