// The handset's system libraries as the handset executables use them: our own declarations,
// written from the documented API, grouped by library.
//
// Three parts:
//  1. The record layouts that cross into the system libraries, as the handset's 32-bit ARM code
//     lays them out. On the handset a handle or pointer field is a pointer; on a 64-bit host
//     (the emulated handset, which reads these records out of guest memory) it is the 32-bit
//     guest address. Sizes and offsets are checked on both.
//  2. The exports table (kExports): every name an executable may import, with the library that
//     exports it. The build imports only the names the link actually needs (tools/pe_link), so
//     an entry here costs nothing unless the code calls it. Imports are by name: the handset's
//     core library exports some of these by ordinal as well; our emulated handset resolves by
//     name.
//  3. The functions themselves, declared for the handset build only (32-bit ARM), with C linkage
//     under their exported names.
//
// Looked up at run time, never imported:
//  - "SetWindowsHookExW" and "UnhookWindowsHookEx" in "coredll.dll" (the hook binding does it);
//  - the OEM toggles "ShellSwitch" in "aygshell.dll" and "SystemSwitch" in "coredll.dll"
//    (void (DWORD, DWORD) and void (DWORD)); a handset without them gets no call at all.
// LockResource is not an export on the handset (the resource handle is the data's address).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace handset::sys {

using Wchar = char16_t;  // the handset's WCHAR (the build passes -fshort-wchar)
using Dword = std::uint32_t;
using Bool = std::int32_t;
using Long = std::int32_t;

#if UINTPTR_MAX == 0xFFFFFFFFu
inline constexpr bool kOnHandset = true;
// A handle or pointer inside a record.
template <typename T>
using Ref = T*;
using Handle = void*;
#else
inline constexpr bool kOnHandset = false;
template <typename T>
using Ref = std::uint32_t;  // a guest address
using Handle = std::uint32_t;
#endif

// ---- Records (32-bit ARM layouts) ----

struct Rect {
  Long left;
  Long top;
  Long right;
  Long bottom;
};
static_assert(sizeof(Rect) == 16);

struct Point {
  Long x;
  Long y;
};
static_assert(sizeof(Point) == 8);

struct Msg {
  Handle hwnd;
  std::uint32_t message;
  std::uint32_t wParam;
  std::int32_t lParam;
  Dword time;
  Point pt;
};
static_assert(sizeof(Msg) == 28);
static_assert(offsetof(Msg, message) == 4 && offsetof(Msg, lParam) == 12 &&
              offsetof(Msg, time) == 16 && offsetof(Msg, pt) == 20);

struct PaintStruct {
  Handle hdc;
  Bool fErase;
  Rect rcPaint;
  Bool fRestore;
  Bool fIncUpdate;
  std::uint8_t rgbReserved[32];
};
static_assert(sizeof(PaintStruct) == 64);
static_assert(offsetof(PaintStruct, rcPaint) == 8 && offsetof(PaintStruct, fRestore) == 24 &&
              offsetof(PaintStruct, rgbReserved) == 32);

// The low-level keyboard hook's record (lParam of the hook procedure).
struct KbdLlHookStruct {
  Dword vkCode;
  Dword scanCode;
  Dword flags;
  Dword time;
  Dword dwExtraInfo;
};
static_assert(sizeof(KbdLlHookStruct) == 20);

// SHInitDialog's request.
struct ShInitDlgInfo {
  Dword dwMask;
  Handle hDlg;
  Dword dwFlags;
};
static_assert(sizeof(ShInitDlgInfo) == 12 && offsetof(ShInitDlgInfo, dwFlags) == 8);

// What GetObjectW fills for a bitmap.
struct Bitmap {
  Long bmType;
  Long bmWidth;
  Long bmHeight;
  Long bmWidthBytes;
  std::uint16_t bmPlanes;
  std::uint16_t bmBitsPixel;
  Ref<void> bmBits;
};
static_assert(sizeof(Bitmap) == 24 && offsetof(Bitmap, bmPlanes) == 16 &&
              offsetof(Bitmap, bmBits) == 20);

// What CreateProcessW fills.
struct ProcessInformation {
  Handle hProcess;
  Handle hThread;
  Dword dwProcessId;
  Dword dwThreadId;
};
static_assert(sizeof(ProcessInformation) == 16);

// The pseudo-handle of the calling process (GetCurrentProcess is not an export).
inline constexpr std::uint32_t kCurrentProcessHandle = 0x42;

// ---- Exports: library and name ----

inline constexpr char kCoreLibrary[] = "coredll.dll";
inline constexpr char kShellLibrary[] = "aygshell.dll";
inline constexpr char kCommonControlsLibrary[] = "commctrl.dll";

struct Export {
  const char* library;
  const char* name;
};

// Every name an executable may import, and the library that exports it.
inline constexpr Export kExports[] = {
    // coredll.dll: modules and resources
    {kCoreLibrary, "LoadLibraryW"},
    {kCoreLibrary, "GetProcAddressW"},
    {kCoreLibrary, "FreeLibrary"},
    {kCoreLibrary, "FindResourceW"},
    {kCoreLibrary, "LoadResource"},
    {kCoreLibrary, "SizeofResource"},
    {kCoreLibrary, "LoadAcceleratorsW"},
    {kCoreLibrary, "LoadIconW"},
    {kCoreLibrary, "DestroyIcon"},
    {kCoreLibrary, "LoadBitmapW"},
    // coredll.dll: registry
    {kCoreLibrary, "RegCreateKeyExW"},
    {kCoreLibrary, "RegSetValueExW"},
    {kCoreLibrary, "RegCloseKey"},
    // coredll.dll: time, debug output, sound, processes, kernel objects
    {kCoreLibrary, "GetTickCount"},
    {kCoreLibrary, "NKDbgPrintfW"},
    {kCoreLibrary, "PlaySoundW"},
    {kCoreLibrary, "CreateProcessW"},
    {kCoreLibrary, "TerminateProcess"},
    {kCoreLibrary, "CreateEventW"},
    {kCoreLibrary, "EventModify"},
    {kCoreLibrary, "CloseHandle"},
    // coredll.dll: windows and dialogs
    {kCoreLibrary, "CreateWindowExW"},
    {kCoreLibrary, "CreateDialogIndirectParamW"},
    {kCoreLibrary, "EndDialog"},
    {kCoreLibrary, "IsDialogMessageW"},
    {kCoreLibrary, "ShowWindow"},
    {kCoreLibrary, "UpdateWindow"},
    {kCoreLibrary, "DestroyWindow"},
    {kCoreLibrary, "IsWindow"},
    {kCoreLibrary, "IsWindowVisible"},
    {kCoreLibrary, "GetParent"},
    {kCoreLibrary, "DefWindowProcW"},
    {kCoreLibrary, "DefDlgProcW"},
    {kCoreLibrary, "SetFocus"},
    {kCoreLibrary, "GetFocus"},
    {kCoreLibrary, "GetActiveWindow"},
    {kCoreLibrary, "FindWindowW"},
    {kCoreLibrary, "SetForegroundWindow"},
    {kCoreLibrary, "GetForegroundWindow"},
    {kCoreLibrary, "MoveWindow"},
    {kCoreLibrary, "SetWindowPos"},
    {kCoreLibrary, "GetClientRect"},
    {kCoreLibrary, "GetWindowRect"},
    {kCoreLibrary, "SetWindowTextW"},
    {kCoreLibrary, "GetWindowTextW"},
    {kCoreLibrary, "SetWindowLongW"},
    {kCoreLibrary, "GetWindowLongW"},
    {kCoreLibrary, "GetDlgItem"},
    {kCoreLibrary, "GetSystemMetrics"},
    {kCoreLibrary, "MessageBoxW"},
    // coredll.dll: messages and timers
    {kCoreLibrary, "GetMessageW"},
    {kCoreLibrary, "PeekMessageW"},
    {kCoreLibrary, "TranslateMessage"},
    {kCoreLibrary, "DispatchMessageW"},
    {kCoreLibrary, "TranslateAcceleratorW"},
    {kCoreLibrary, "PostMessageW"},
    {kCoreLibrary, "SendMessageW"},
    {kCoreLibrary, "PostQuitMessage"},
    {kCoreLibrary, "SetTimer"},
    {kCoreLibrary, "KillTimer"},
    // coredll.dll: painting and GDI
    {kCoreLibrary, "InvalidateRect"},
    {kCoreLibrary, "BeginPaint"},
    {kCoreLibrary, "EndPaint"},
    {kCoreLibrary, "GetDC"},
    {kCoreLibrary, "ReleaseDC"},
    {kCoreLibrary, "CreateCompatibleDC"},
    {kCoreLibrary, "CreateCompatibleBitmap"},
    {kCoreLibrary, "SelectObject"},
    {kCoreLibrary, "GetStockObject"},
    {kCoreLibrary, "CreateSolidBrush"},
    {kCoreLibrary, "FillRect"},
    {kCoreLibrary, "SetBkMode"},
    {kCoreLibrary, "SetBkColor"},
    {kCoreLibrary, "SetTextColor"},
    {kCoreLibrary, "DrawTextW"},
    {kCoreLibrary, "BitBlt"},
    {kCoreLibrary, "DeleteDC"},
    {kCoreLibrary, "DeleteObject"},
    {kCoreLibrary, "GetObjectW"},
    // coredll.dll: the C runtime part
    {kCoreLibrary, "malloc"},
    {kCoreLibrary, "free"},
    {kCoreLibrary, "calloc"},
    {kCoreLibrary, "realloc"},
    {kCoreLibrary, "memcpy"},
    {kCoreLibrary, "memmove"},
    {kCoreLibrary, "memset"},
    {kCoreLibrary, "memcmp"},
    {kCoreLibrary, "strlen"},
    {kCoreLibrary, "strcmp"},
    {kCoreLibrary, "wcslen"},
    {kCoreLibrary, "wcscmp"},
    {kCoreLibrary, "wcsncmp"},
    // aygshell.dll: the shell
    {kShellLibrary, "SHFullScreen"},
    {kShellLibrary, "SHInitDialog"},
    {kShellLibrary, "SHInitExtraControls"},
    {kShellLibrary, "SHFindMenuBar"},
    {kShellLibrary, "RegistryGetDWORD"},
    {kShellLibrary, "RegistryGetString"},
    {kShellLibrary, "RegistrySetDWORD"},
    // commctrl.dll: the menu bar
    {kCommonControlsLibrary, "CommandBar_Show"},
};

// The library that exports a name, or null when none of them does.
constexpr const char* ExportingLibrary(std::string_view name) {
  for (const Export& e : kExports) {
    if (name == e.name) return e.library;
  }
  return nullptr;
}

// ---- Functions (the handset build only) ----
#if UINTPTR_MAX == 0xFFFFFFFFu && defined(__arm__)

using Hwnd = void*;
using Hdc = void*;
using Hgdiobj = void*;
using Hinstance = void*;
using Hkey = void*;
using Hrsrc = void*;
using Wparam = std::uint32_t;
using Lparam = std::int32_t;
using Lresult = std::int32_t;
using ColorRef = Dword;
using WndProc = Lresult (*)(Hwnd, std::uint32_t, Wparam, Lparam);
using DlgProc = Bool (*)(Hwnd, std::uint32_t, Wparam, Lparam);
using TimerProc = void (*)(Hwnd, std::uint32_t, std::uint32_t, Dword);
using FarProc = void (*)();
using HResult = std::int32_t;

extern "C" {

// coredll.dll: modules and resources
Hinstance LoadLibraryW(const Wchar* fileName);
FarProc GetProcAddressW(Hinstance module, const Wchar* procName);
Bool FreeLibrary(Hinstance module);
Hrsrc FindResourceW(Hinstance module, const Wchar* name, const Wchar* type);
Handle LoadResource(Hinstance module, Hrsrc resource);
Dword SizeofResource(Hinstance module, Hrsrc resource);
Handle LoadAcceleratorsW(Hinstance instance, const Wchar* tableName);
Handle LoadIconW(Hinstance instance, const Wchar* iconName);
Bool DestroyIcon(Handle icon);
Hgdiobj LoadBitmapW(Hinstance instance, const Wchar* bitmapName);

// coredll.dll: registry
Long RegCreateKeyExW(Hkey key, const Wchar* subKey, Dword reserved, Wchar* keyClass, Dword options,
                     Dword samDesired, void* securityAttributes, Hkey* result, Dword* disposition);
Long RegSetValueExW(Hkey key, const Wchar* valueName, Dword reserved, Dword type,
                    const std::uint8_t* data, Dword size);
Long RegCloseKey(Hkey key);

// coredll.dll: time, debug output, sound, processes, kernel objects
Dword GetTickCount();
void NKDbgPrintfW(const Wchar* format, ...);
Bool PlaySoundW(const Wchar* sound, Hinstance module, Dword flags);
Bool CreateProcessW(const Wchar* imageName, Wchar* commandLine, void* processAttributes,
                    void* threadAttributes, Bool inheritHandles, Dword creationFlags,
                    void* environment, const Wchar* currentDirectory, void* startupInfo,
                    void* processInformation);
Handle CreateEventW(void* eventAttributes, Bool manualReset, Bool initialState, const Wchar* name);
Bool EventModify(Handle event, Dword function);
Bool CloseHandle(Handle object);
Bool TerminateProcess(Handle process, std::uint32_t exitCode);

// coredll.dll: windows and dialogs
Hwnd CreateWindowExW(Dword exStyle, const Wchar* className, const Wchar* windowName, Dword style,
                     int x, int y, int width, int height, Hwnd parent, Handle menu,
                     Hinstance instance, void* param);
Hwnd CreateDialogIndirectParamW(Hinstance instance, const void* dialogTemplate, Hwnd parent,
                                DlgProc dialogProc, Lparam initParam);
Bool EndDialog(Hwnd dialog, int result);
Bool IsDialogMessageW(Hwnd dialog, Msg* msg);
Bool ShowWindow(Hwnd window, int command);
Bool UpdateWindow(Hwnd window);
Bool DestroyWindow(Hwnd window);
Bool IsWindow(Hwnd window);
Bool IsWindowVisible(Hwnd window);
Hwnd GetParent(Hwnd window);
Lresult DefWindowProcW(Hwnd window, std::uint32_t message, Wparam wParam, Lparam lParam);
Lresult DefDlgProcW(Hwnd dialog, std::uint32_t message, Wparam wParam, Lparam lParam);
Hwnd SetFocus(Hwnd window);
Hwnd GetFocus();
Hwnd GetActiveWindow();
Hwnd FindWindowW(const Wchar* className, const Wchar* windowName);
Bool SetForegroundWindow(Hwnd window);
Hwnd GetForegroundWindow();
Bool MoveWindow(Hwnd window, int x, int y, int width, int height, Bool repaint);
Bool SetWindowPos(Hwnd window, Hwnd insertAfter, int x, int y, int cx, int cy, std::uint32_t flags);
Bool GetClientRect(Hwnd window, Rect* rect);
Bool GetWindowRect(Hwnd window, Rect* rect);
Bool SetWindowTextW(Hwnd window, const Wchar* text);
int GetWindowTextW(Hwnd window, Wchar* buffer, int bufferLength);
Long SetWindowLongW(Hwnd window, int index, Long value);
Long GetWindowLongW(Hwnd window, int index);
Hwnd GetDlgItem(Hwnd dialog, int id);
int GetSystemMetrics(int index);
int MessageBoxW(Hwnd owner, const Wchar* text, const Wchar* caption, std::uint32_t type);

// coredll.dll: messages and timers
Bool GetMessageW(Msg* msg, Hwnd window, std::uint32_t filterMin, std::uint32_t filterMax);
Bool PeekMessageW(Msg* msg, Hwnd window, std::uint32_t filterMin, std::uint32_t filterMax,
                  std::uint32_t removeFlags);
Bool TranslateMessage(const Msg* msg);
Lresult DispatchMessageW(const Msg* msg);
int TranslateAcceleratorW(Hwnd window, Handle table, Msg* msg);
Bool PostMessageW(Hwnd window, std::uint32_t message, Wparam wParam, Lparam lParam);
Lresult SendMessageW(Hwnd window, std::uint32_t message, Wparam wParam, Lparam lParam);
void PostQuitMessage(int exitCode);
std::uint32_t SetTimer(Hwnd window, std::uint32_t id, std::uint32_t elapseMs, TimerProc proc);
Bool KillTimer(Hwnd window, std::uint32_t id);

// coredll.dll: painting and GDI
Bool InvalidateRect(Hwnd window, const Rect* rect, Bool erase);
Hdc BeginPaint(Hwnd window, PaintStruct* paint);
Bool EndPaint(Hwnd window, const PaintStruct* paint);
Hdc GetDC(Hwnd window);
int ReleaseDC(Hwnd window, Hdc surface);
Hdc CreateCompatibleDC(Hdc surface);
Hgdiobj CreateCompatibleBitmap(Hdc surface, int width, int height);
Hgdiobj SelectObject(Hdc surface, Hgdiobj object);
Hgdiobj GetStockObject(int index);
Hgdiobj CreateSolidBrush(ColorRef color);
int FillRect(Hdc surface, const Rect* rect, Hgdiobj brush);
int SetBkMode(Hdc surface, int mode);
ColorRef SetBkColor(Hdc surface, ColorRef color);
ColorRef SetTextColor(Hdc surface, ColorRef color);
int DrawTextW(Hdc surface, const Wchar* text, int length, Rect* rect, std::uint32_t format);
Bool BitBlt(Hdc dest, int x, int y, int width, int height, Hdc source, int sourceX, int sourceY,
            Dword rop);
Bool DeleteDC(Hdc surface);
Bool DeleteObject(Hgdiobj object);
int GetObjectW(Hgdiobj object, int size, void* buffer);

// coredll.dll: the C runtime part (malloc, free, memcpy, memset, ... ) keeps the standard
// declarations of <cstdlib> and <cstring>; the table above lists the ones an executable may use.

// aygshell.dll
Bool SHFullScreen(Hwnd window, Dword state);
Bool SHInitDialog(ShInitDlgInfo* info);
Bool SHInitExtraControls();
Hwnd SHFindMenuBar(Hwnd window);
HResult RegistryGetDWORD(Hkey root, const Wchar* subKey, const Wchar* valueName, Dword* data);
HResult RegistryGetString(Hkey root, const Wchar* subKey, const Wchar* valueName, Wchar* buffer,
                          std::uint32_t bufferLength);
HResult RegistrySetDWORD(Hkey root, const Wchar* subKey, const Wchar* valueName, Dword value);

// commctrl.dll: shows or hides a menu bar (command bar) window.
Bool CommandBar_Show(Hwnd menuBar, Bool show);

}  // extern "C"

#endif

}  // namespace handset::sys
