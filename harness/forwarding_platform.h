// A platform that hands every operation on to another: the base of a decorator (faults injected
// into any backend, for one), which overrides only the operations it changes.
#pragma once

#include "harness/platform.h"

namespace harness {

class ForwardingPlatform : public Platform {
 public:
  explicit ForwardingPlatform(Platform& inner) : inner_(inner) {}
  Platform& inner() { return inner_; }

  Hmodule LoadLibraryW(const Wchar* name) override { return inner_.LoadLibraryW(name); }
  FarProc GetProcAddressW(Hmodule module, const Wchar* procName) override {
    return inner_.GetProcAddressW(module, procName);
  }
  int FreeLibrary(Hmodule module) override { return inner_.FreeLibrary(module); }
  std::int32_t RegCreateKeyExW(Hkey root, const Wchar* subKey, std::uint32_t reserved,
                               const Wchar* keyClass, std::uint32_t options,
                               std::uint32_t samDesired, const void* security, Hkey* result,
                               std::uint32_t* disposition) override {
    return inner_.RegCreateKeyExW(root, subKey, reserved, keyClass, options, samDesired, security,
                                  result, disposition);
  }
  std::int32_t RegOpenKeyExW(Hkey root, const Wchar* subKey, std::uint32_t options,
                             std::uint32_t samDesired, Hkey* result) override {
    return inner_.RegOpenKeyExW(root, subKey, options, samDesired, result);
  }
  std::int32_t RegSetValueExW(Hkey key, const Wchar* valueName, std::uint32_t reserved,
                              std::uint32_t type, const std::uint8_t* data,
                              std::uint32_t size) override {
    return inner_.RegSetValueExW(key, valueName, reserved, type, data, size);
  }
  std::int32_t RegCloseKey(Hkey key) override { return inner_.RegCloseKey(key); }
  std::int32_t RegistryGetDWORD(Hkey root, const Wchar* subKey, const Wchar* valueName,
                                std::uint32_t* data) override {
    return inner_.RegistryGetDWORD(root, subKey, valueName, data);
  }
  std::int32_t RegistryGetString(Hkey root, const Wchar* subKey, const Wchar* valueName,
                                 Wchar* buffer, std::uint32_t bufferLength) override {
    return inner_.RegistryGetString(root, subKey, valueName, buffer, bufferLength);
  }
  std::int32_t RegistrySetDWORD(Hkey root, const Wchar* subKey, const Wchar* valueName,
                                std::uint32_t value) override {
    return inner_.RegistrySetDWORD(root, subKey, valueName, value);
  }
  std::uint32_t GetTickCount() override { return inner_.GetTickCount(); }
  void DebugOutput(const Wchar* text) override { inner_.DebugOutput(text); }
  int PlaySoundW(const Wchar* sound, Hmodule module, std::uint32_t flags) override {
    return inner_.PlaySoundW(sound, module, flags);
  }
  int CreateProcessW(const Wchar* image, Wchar* commandLine, const void* processAttributes,
                     const void* threadAttributes, int inheritHandles, std::uint32_t creationFlags,
                     void* environment, const Wchar* currentDirectory, void* startupInfo,
                     void* processInformation) override {
    return inner_.CreateProcessW(image, commandLine, processAttributes, threadAttributes,
                                 inheritHandles, creationFlags, environment, currentDirectory,
                                 startupInfo, processInformation);
  }
  Handle CreateEventW(const void* attributes, int manualReset, int initialState,
                      const Wchar* name) override {
    return inner_.CreateEventW(attributes, manualReset, initialState, name);
  }
  int EventModify(Handle event, std::uint32_t function) override {
    return inner_.EventModify(event, function);
  }
  int CloseHandle(Handle object) override { return inner_.CloseHandle(object); }
  Hrsrc FindResourceW(Hinstance instance, const Wchar* name, const Wchar* type) override {
    return inner_.FindResourceW(instance, name, type);
  }
  Hglobal LoadResource(Hinstance instance, Hrsrc resource) override {
    return inner_.LoadResource(instance, resource);
  }
  std::uint32_t SizeofResource(Hinstance instance, Hrsrc resource) override {
    return inner_.SizeofResource(instance, resource);
  }
  const void* LockResource(Hglobal data) override { return inner_.LockResource(data); }
  Haccel LoadAcceleratorsW(Hinstance instance, const Wchar* name) override {
    return inner_.LoadAcceleratorsW(instance, name);
  }
  Hicon LoadIconW(Hinstance instance, const Wchar* name) override {
    return inner_.LoadIconW(instance, name);
  }
  int DestroyIcon(Hicon icon) override { return inner_.DestroyIcon(icon); }
  Hbitmap LoadBitmapW(Hinstance instance, const Wchar* name) override {
    return inner_.LoadBitmapW(instance, name);
  }
  Hwnd CreateWindowExW(std::uint32_t exStyle, const Wchar* className, const Wchar* windowName,
                       std::uint32_t style, int x, int y, int width, int height, Hwnd parent,
                       std::uintptr_t menuOrId, Hinstance instance, void* param) override {
    return inner_.CreateWindowExW(exStyle, className, windowName, style, x, y, width, height,
                                  parent, menuOrId, instance, param);
  }
  Hwnd CreateDialogIndirectParamW(Hinstance instance, const void* dialogTemplate, Hwnd parent,
                                  DlgProc dialogProc, Lparam initParam) override {
    return inner_.CreateDialogIndirectParamW(instance, dialogTemplate, parent, dialogProc,
                                             initParam);
  }
  int EndDialog(Hwnd dialog, std::intptr_t result) override {
    return inner_.EndDialog(dialog, result);
  }
  int IsDialogMessageW(Hwnd dialog, Msg* msg) override {
    return inner_.IsDialogMessageW(dialog, msg);
  }
  int ShowWindow(Hwnd window, int command) override { return inner_.ShowWindow(window, command); }
  int UpdateWindow(Hwnd window) override { return inner_.UpdateWindow(window); }
  int DestroyWindow(Hwnd window) override { return inner_.DestroyWindow(window); }
  int IsWindow(Hwnd window) override { return inner_.IsWindow(window); }
  int IsWindowVisible(Hwnd window) override { return inner_.IsWindowVisible(window); }
  Hwnd GetParent(Hwnd window) override { return inner_.GetParent(window); }
  Lresult DefWindowProcW(Hwnd window, std::uint32_t message, Wparam wParam,
                         Lparam lParam) override {
    return inner_.DefWindowProcW(window, message, wParam, lParam);
  }
  Lresult DefDlgProcW(Hwnd dialog, std::uint32_t message, Wparam wParam, Lparam lParam) override {
    return inner_.DefDlgProcW(dialog, message, wParam, lParam);
  }
  Hwnd SetFocus(Hwnd window) override { return inner_.SetFocus(window); }
  Hwnd GetFocus() override { return inner_.GetFocus(); }
  Hwnd GetActiveWindow() override { return inner_.GetActiveWindow(); }
  Hwnd FindWindowW(const Wchar* className, const Wchar* windowName) override {
    return inner_.FindWindowW(className, windowName);
  }
  int SetForegroundWindow(Hwnd window) override { return inner_.SetForegroundWindow(window); }
  Hwnd GetForegroundWindow() override { return inner_.GetForegroundWindow(); }
  int MoveWindow(Hwnd window, int x, int y, int width, int height, int repaint) override {
    return inner_.MoveWindow(window, x, y, width, height, repaint);
  }
  int SetWindowPos(Hwnd window, Hwnd insertAfter, int x, int y, int cx, int cy,
                   std::uint32_t flags) override {
    return inner_.SetWindowPos(window, insertAfter, x, y, cx, cy, flags);
  }
  int GetClientRect(Hwnd window, Rect* rect) override { return inner_.GetClientRect(window, rect); }
  int GetWindowRect(Hwnd window, Rect* rect) override { return inner_.GetWindowRect(window, rect); }
  int SetWindowTextW(Hwnd window, const Wchar* text) override {
    return inner_.SetWindowTextW(window, text);
  }
  int GetWindowTextW(Hwnd window, Wchar* buffer, int bufferLength) override {
    return inner_.GetWindowTextW(window, buffer, bufferLength);
  }
  std::intptr_t SetWindowLongPtrW(Hwnd window, int index, std::intptr_t value) override {
    return inner_.SetWindowLongPtrW(window, index, value);
  }
  std::intptr_t GetWindowLongPtrW(Hwnd window, int index) override {
    return inner_.GetWindowLongPtrW(window, index);
  }
  Hwnd GetDlgItem(Hwnd dialog, int id) override { return inner_.GetDlgItem(dialog, id); }
  int GetSystemMetrics(int index) override { return inner_.GetSystemMetrics(index); }
  int MessageBoxW(Hwnd owner, const Wchar* text, const Wchar* caption,
                  std::uint32_t type) override {
    return inner_.MessageBoxW(owner, text, caption, type);
  }
  int GetMessageW(Msg* msg, Hwnd window, std::uint32_t filterMin,
                  std::uint32_t filterMax) override {
    return inner_.GetMessageW(msg, window, filterMin, filterMax);
  }
  int PeekMessageW(Msg* msg, Hwnd window, std::uint32_t filterMin, std::uint32_t filterMax,
                   std::uint32_t removeFlags) override {
    return inner_.PeekMessageW(msg, window, filterMin, filterMax, removeFlags);
  }
  int TranslateMessage(const Msg* msg) override { return inner_.TranslateMessage(msg); }
  Lresult DispatchMessageW(const Msg* msg) override { return inner_.DispatchMessageW(msg); }
  int TranslateAcceleratorW(Hwnd window, Haccel table, Msg* msg) override {
    return inner_.TranslateAcceleratorW(window, table, msg);
  }
  int PostMessageW(Hwnd window, std::uint32_t message, Wparam wParam, Lparam lParam) override {
    return inner_.PostMessageW(window, message, wParam, lParam);
  }
  Lresult SendMessageW(Hwnd window, std::uint32_t message, Wparam wParam, Lparam lParam) override {
    return inner_.SendMessageW(window, message, wParam, lParam);
  }
  void PostQuitMessage(int exitCode) override { inner_.PostQuitMessage(exitCode); }
  std::uintptr_t SetTimer(Hwnd window, std::uintptr_t id, std::uint32_t elapseMs,
                          TimerProc proc) override {
    return inner_.SetTimer(window, id, elapseMs, proc);
  }
  int KillTimer(Hwnd window, std::uintptr_t id) override { return inner_.KillTimer(window, id); }
  int InvalidateRect(Hwnd window, const Rect* rect, int erase) override {
    return inner_.InvalidateRect(window, rect, erase);
  }
  Hdc BeginPaint(Hwnd window, PaintStruct* paint) override {
    return inner_.BeginPaint(window, paint);
  }
  int EndPaint(Hwnd window, const PaintStruct* paint) override {
    return inner_.EndPaint(window, paint);
  }
  Hdc GetDC(Hwnd window) override { return inner_.GetDC(window); }
  int ReleaseDC(Hwnd window, Hdc surface) override { return inner_.ReleaseDC(window, surface); }
  Hdc CreateCompatibleDC(Hdc surface) override { return inner_.CreateCompatibleDC(surface); }
  Hbitmap CreateCompatibleBitmap(Hdc surface, int width, int height) override {
    return inner_.CreateCompatibleBitmap(surface, width, height);
  }
  Hgdiobj SelectObject(Hdc surface, Hgdiobj object) override {
    return inner_.SelectObject(surface, object);
  }
  Hgdiobj GetStockObject(int index) override { return inner_.GetStockObject(index); }
  Hbrush CreateSolidBrush(ColorRef color) override { return inner_.CreateSolidBrush(color); }
  int FillRect(Hdc surface, const Rect* rect, Hbrush brush) override {
    return inner_.FillRect(surface, rect, brush);
  }
  int SetBkMode(Hdc surface, int mode) override { return inner_.SetBkMode(surface, mode); }
  ColorRef SetBkColor(Hdc surface, ColorRef color) override {
    return inner_.SetBkColor(surface, color);
  }
  ColorRef SetTextColor(Hdc surface, ColorRef color) override {
    return inner_.SetTextColor(surface, color);
  }
  int DrawTextW(Hdc surface, const Wchar* text, int length, Rect* rect,
                std::uint32_t format) override {
    return inner_.DrawTextW(surface, text, length, rect, format);
  }
  int BitBlt(Hdc dest, int x, int y, int width, int height, Hdc source, int sourceX, int sourceY,
             std::uint32_t rop) override {
    return inner_.BitBlt(dest, x, y, width, height, source, sourceX, sourceY, rop);
  }
  int DeleteDC(Hdc surface) override { return inner_.DeleteDC(surface); }
  int DeleteObject(Hgdiobj object) override { return inner_.DeleteObject(object); }
  int GetBitmapSize(Hbitmap bitmap, int* width, int* height) override {
    return inner_.GetBitmapSize(bitmap, width, height);
  }
  int SHInitExtraControls() override { return inner_.SHInitExtraControls(); }
  int SHInitDialog(const ShInitDlgInfo* info) override { return inner_.SHInitDialog(info); }
  int SHFullScreen(Hwnd window, std::uint32_t state) override {
    return inner_.SHFullScreen(window, state);
  }
  Hwnd SHFindMenuBar(Hwnd window) override { return inner_.SHFindMenuBar(window); }
  int ShowMenuBar(Hwnd menuBar, int show) override { return inner_.ShowMenuBar(menuBar, show); }
  void ShellSwitch(std::uint32_t a, std::uint32_t b) override { inner_.ShellSwitch(a, b); }
  void SystemSwitch(std::uint32_t on) override { inner_.SystemSwitch(on); }
  int RelayoutDialog(Hinstance instance, Hwnd dialog, const Wchar* templateName) override {
    return inner_.RelayoutDialog(instance, dialog, templateName);
  }

 private:
  Platform& inner_;
};

}  // namespace harness
