// The one test double of the platform: a handset that records what the program does and answers
// as the test scripts it.
//
// Recorded, in order, one readable line per call that changes something (registry writes,
// message boxes, timers, windows, painting, sounds, processes, the hook, posted and dispatched
// messages), so tests compare orders of steps as tables; debug output, brush colours and image
// copies are kept apart as values. Queries (ticks, metrics, focus, message retrieval) are
// answered, not recorded.
//
// Scripted: the clock, the screen, the registry's contents and failures, which parts of the hook
// library exist, the windows FindWindowW knows, one dialog window with a message queue, focus,
// a dialog manager and message boxes with scripted answers, and steps that run whenever the
// program waits for a message and nothing is queued.
//
// The calls the key path makes allocate nothing: lines go into buffers reserved up front,
// queues and object tables have fixed capacity, and registry values the program overwrites are
// found without building keys. A test that pins the allocations of the key path creates the
// registry values it writes beforehand.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "harness/null_platform.h"
#include "harness/platform_constants.h"
#include "harness/wide_text.h"

namespace harness {

// Handles are plain numbers to the program; tests make and read them with these.
template <typename T>
T HandleOf(std::uintptr_t value) {
  return reinterpret_cast<T>(value);
}
inline std::uintptr_t ValueOf(const void* handle) {
  return reinterpret_cast<std::uintptr_t>(handle);
}

// A name or resource id as the recorded lines show it: UTF-8, "#id" or "(null)".
std::string Narrow(const Wchar* text);

// One image copy: where to, and which bitmap resource was selected in the source surface.
struct Blit {
  Hdc dest = nullptr;
  int x = 0, y = 0, width = 0, height = 0;
  int bitmapId = 0;  // 0 when the source holds no bitmap loaded from a resource
  std::uint32_t rop = SRCCOPY;
  friend bool operator==(const Blit&, const Blit&) = default;
};

struct BoxAnswer {
  int answer = IDOK;
  bool otherWindowActivated = false;  // another program comes to the front while it is shown
};

class RecordingPlatform : public NullPlatform {
 public:
  // On: recorded into buffers reserved up front, so the key path allocates nothing.
  // Unreserved: recorded, buffers grow as needed (fuzz targets, where each input is a new
  // platform and reads only its few last lines). Off: nothing recorded (benchmarks, where the
  // record would only grow).
  enum class Record { On, Unreserved, Off };
  // Installs itself as the process's platform; the destructor uninstalls it.
  explicit RecordingPlatform(Record record = Record::On);
  ~RecordingPlatform() override;
  RecordingPlatform(const RecordingPlatform&) = delete;
  RecordingPlatform& operator=(const RecordingPlatform&) = delete;

  // ---- The record ----
  std::vector<std::string> calls() const;
  std::vector<std::string> callsStartingWith(std::string_view prefix) const;
  int countCalls(std::string_view line) const;
  void clearCalls();
  // A line of the test's own among the calls (for example "-- running"), to place them.
  void note(std::string_view line) { append(line); }
  // Whether calls are recorded (set by the constructor; turned off, nothing more is).
  bool recording;
  std::vector<std::u16string> debugLines() const;
  std::size_t debugLineCount() const { return debugLines_.size(); }
  void clearDebugLines();
  // How a handle appears in the lines (otherwise as a hex number); the dialog is "dialog".
  void nameWindow(Hwnd window, std::string_view name);

  // ---- Clock and screen ----
  std::uint32_t tick = 100000;
  // Added to tick after every reading, for a clock that moves while a handler runs.
  std::uint32_t tickStep = 0;
  int screenWidth = 320;
  int screenHeight = 320;
  Rect clientRect{0, 0, 320, 320};

  // ---- Windows of other programs and of the shell ----
  struct KnownWindow {
    std::string className;
    std::string title;
    Hwnd handle;
  };
  std::vector<KnownWindow> windows;  // what FindWindowW finds, by class (and title when given)
  Hwnd menuBar = nullptr;            // what SHFindMenuBar finds

  // ---- Registry: key path -> (value name -> value); a key exists when it is in the map ----
  std::map<std::string, std::map<std::string, std::uint32_t, std::less<>>, std::less<>> dwords;
  std::map<std::string, std::map<std::string, std::u16string, std::less<>>, std::less<>> strings;
  std::int32_t createKeyError = ERROR_SUCCESS;  // RegCreateKeyExW fails with this
  std::int32_t setValueError = ERROR_SUCCESS;   // RegSetValueExW fails with this

  // ---- The core library (coredll.dll), looked up at run time for the key hook; every other
  // library loads and has nothing ----
  struct HookLibrary {
    bool loads = true;
    bool hasSetHook = true;
    bool installs = true;  // SetWindowsHookExW succeeds
    bool hasUnhook = true;
  } hookLibrary;
  HookProc installedHook = nullptr;

  // ---- Processes ----
  int processStarts = 1;  // what CreateProcessW answers

  // ---- The dialog window ----
  // Dialog templates (RT_DIALOG resources) exist; other resources do not.
  bool dialogTemplateExists = true;
  Hwnd dialog = HandleOf<Hwnd>(0x100);
  const Hwnd box = HandleOf<Hwnd>(0x101);    // a message box while shown
  const Hwnd other = HandleOf<Hwnd>(0x200);  // another program's window
  // Creating the dialog sends WM_INITDIALOG; off, the dialog is only created.
  bool sendInitDialog = true;
  // The dialog takes the keyboard focus when WM_INITDIALOG answers non-zero; losing it (to a
  // message box, EndDialog, DestroyWindow, another window) sends WM_KILLFOCUS.
  bool dialogTakesFocus = true;
  DlgProc dialogProc = nullptr;
  bool alive = false;
  bool focused = false;
  bool boxShown = false;
  // The dialog manager takes Tab and the arrows (navigation) besides Escape and Enter.
  bool dialogManagerTakesNavigation = true;
  // TranslateAcceleratorW takes every key-down.
  bool acceleratorsTakeKeyDowns = false;
  Lresult defWindowProcResult = 77;
  Lresult defDlgProcResult = 0;
  // The dialog class's default processing consults the dialog procedure first.
  bool defDlgProcAsksBack = false;
  // Answers in turn; when they run out, OK (or from the start again when repeated).
  std::deque<BoxAnswer> boxAnswers;
  bool repeatBoxAnswers = false;
  // Run one by one whenever the program waits for a message and nothing is queued.
  std::deque<std::function<void()>> steps;
  // When the queue is empty and no step is left, GetMessageW returns WM_QUIT with this code.
  int quitCode = 0;
  int quitPosted = -1;  // the code of the last PostQuitMessage
  int getMessageCalls = 0;
  // Posted messages to the dialog are queued (up to kQueueCapacity); off, they are dropped.
  bool keepPosted = true;
  static constexpr std::size_t kQueueCapacity = 1024;
  void post(const Msg& message);  // queues a message as if another program had posted it
  std::size_t queuedMessages() const { return queued_; }
  void clearQueue() { queued_ = 0; }

  // Actions for steps: a key pressed or released through the hook, then (a key-down not
  // consumed) posted to the dialog when it has the focus.
  void key(std::uint32_t vk, std::uint32_t scan, bool up);
  // A step that presses and one that releases the key.
  void press(std::uint32_t vk, std::uint32_t scan = 0);
  void activateOther();  // another window comes to the front
  void repaint();        // the dialog's background is erased onto screenSurface

  // ---- Drawing ----
  const Hdc screenSurface = HandleOf<Hdc>(0x300);
  Hdc windowSurface = HandleOf<Hdc>(0x400);  // what GetDC answers
  bool failGetDc = false;
  // A fresh memory surface holds this default image until something else is selected.
  static constexpr std::uintptr_t kDefaultImage = 0xDEF0;
  static constexpr std::uintptr_t kWhiteBrush = 0x5701;  // the stock white brush
  static constexpr std::uintptr_t kIconBase = 0x5000;    // LoadIconW answers kIconBase + id
  std::vector<ColorRef> brushColours;                    // every brush created, in order
  std::vector<Blit> blits;                               // every BitBlt, in order
  int liveObjects() const;                // surfaces, bitmaps and brushes not released yet
  int liveObjects(int kind) const;        // of one kind
  int surfacesHoldingObjects() const;     // live surfaces with something else than their default
  int surfacesDeletedHoldingObjects = 0;  // DeleteDC while another object was selected in it
  enum Kind { kWindowSurface, kMemorySurface, kBitmap, kBrush };

  // ---- harness::Platform ----
  Hmodule LoadLibraryW(const Wchar* name) override;
  FarProc GetProcAddressW(Hmodule module, const Wchar* procName) override;
  int FreeLibrary(Hmodule module) override;
  std::int32_t RegCreateKeyExW(Hkey root, const Wchar* subKey, std::uint32_t reserved,
                               const Wchar* keyClass, std::uint32_t options,
                               std::uint32_t samDesired, const void* security, Hkey* result,
                               std::uint32_t* disposition) override;
  std::int32_t RegOpenKeyExW(Hkey root, const Wchar* subKey, std::uint32_t options,
                             std::uint32_t samDesired, Hkey* result) override;
  std::int32_t RegSetValueExW(Hkey key, const Wchar* valueName, std::uint32_t reserved,
                              std::uint32_t type, const std::uint8_t* data,
                              std::uint32_t size) override;
  std::int32_t RegCloseKey(Hkey key) override;
  std::int32_t RegistryGetDWORD(Hkey root, const Wchar* subKey, const Wchar* valueName,
                                std::uint32_t* data) override;
  std::int32_t RegistryGetString(Hkey root, const Wchar* subKey, const Wchar* valueName,
                                 Wchar* buffer, std::uint32_t bufferLength) override;
  std::int32_t RegistrySetDWORD(Hkey root, const Wchar* subKey, const Wchar* valueName,
                                std::uint32_t value) override;
  std::uint32_t GetTickCount() override {
    const std::uint32_t now = tick;
    tick += tickStep;
    return now;
  }
  void DebugOutput(const Wchar* text) override;
  int PlaySoundW(const Wchar* sound, Hmodule module, std::uint32_t flags) override;
  int CreateProcessW(const Wchar* image, Wchar* commandLine, const void*, const void*, int,
                     std::uint32_t, void*, const Wchar*, void*, void*) override;
  Handle CreateEventW(const void*, int manualReset, int initialState, const Wchar* name) override;
  int EventModify(Handle event, std::uint32_t function) override;
  int CloseHandle(Handle object) override;
  Hrsrc FindResourceW(Hinstance, const Wchar* name, const Wchar* type) override;
  Hglobal LoadResource(Hinstance, Hrsrc) override;
  const void* LockResource(Hglobal data) override;
  Haccel LoadAcceleratorsW(Hinstance, const Wchar* name) override;
  Hicon LoadIconW(Hinstance, const Wchar* name) override;
  Hbitmap LoadBitmapW(Hinstance, const Wchar* name) override;
  Hwnd CreateWindowExW(std::uint32_t exStyle, const Wchar* className, const Wchar* windowName,
                       std::uint32_t style, int x, int y, int width, int height, Hwnd parent,
                       std::uintptr_t menuOrId, Hinstance, void*) override;
  Hwnd CreateDialogIndirectParamW(Hinstance, const void* dialogTemplate, Hwnd parent,
                                  DlgProc dialogProc, Lparam initParam) override;
  int EndDialog(Hwnd dialog, std::intptr_t result) override;
  int IsDialogMessageW(Hwnd dialog, Msg* msg) override;
  int ShowWindow(Hwnd window, int command) override;
  int UpdateWindow(Hwnd window) override;
  int DestroyWindow(Hwnd window) override;
  int IsWindow(Hwnd window) override { return window == dialog && alive; }
  int IsWindowVisible(Hwnd window) override { return IsWindow(window); }
  Lresult DefWindowProcW(Hwnd window, std::uint32_t message, Wparam, Lparam) override;
  Lresult DefDlgProcW(Hwnd dialog, std::uint32_t message, Wparam wParam, Lparam lParam) override;
  Hwnd SetFocus(Hwnd window) override;
  Hwnd GetFocus() override { return boxShown ? box : focused ? dialog : nullptr; }
  Hwnd FindWindowW(const Wchar* className, const Wchar* windowName) override;
  int SetForegroundWindow(Hwnd window) override;
  int MoveWindow(Hwnd window, int x, int y, int width, int height, int repaint) override;
  int SetWindowPos(Hwnd window, Hwnd insertAfter, int x, int y, int cx, int cy,
                   std::uint32_t flags) override;
  int GetClientRect(Hwnd, Rect* rect) override;
  int SetWindowTextW(Hwnd window, const Wchar* text) override;
  int GetSystemMetrics(int index) override;
  int MessageBoxW(Hwnd owner, const Wchar* text, const Wchar* caption, std::uint32_t type) override;
  int GetMessageW(Msg* msg, Hwnd, std::uint32_t, std::uint32_t) override;
  Lresult DispatchMessageW(const Msg* msg) override;
  int TranslateAcceleratorW(Hwnd window, Haccel table, Msg* msg) override;
  int PostMessageW(Hwnd window, std::uint32_t message, Wparam wParam, Lparam lParam) override;
  Lresult SendMessageW(Hwnd window, std::uint32_t message, Wparam wParam, Lparam lParam) override;
  void PostQuitMessage(int exitCode) override;
  std::uintptr_t SetTimer(Hwnd window, std::uintptr_t id, std::uint32_t elapseMs,
                          TimerProc proc) override;
  int KillTimer(Hwnd window, std::uintptr_t id) override;
  int InvalidateRect(Hwnd window, const Rect* rect, int erase) override;
  Hdc GetDC(Hwnd window) override;
  int ReleaseDC(Hwnd window, Hdc surface) override;
  Hdc CreateCompatibleDC(Hdc surface) override;
  Hbitmap CreateCompatibleBitmap(Hdc surface, int width, int height) override;
  Hgdiobj SelectObject(Hdc surface, Hgdiobj object) override;
  Hgdiobj GetStockObject(int index) override;
  Hbrush CreateSolidBrush(ColorRef color) override;
  int FillRect(Hdc surface, const Rect* rect, Hbrush brush) override;
  int SetBkMode(Hdc surface, int mode) override;
  int DrawTextW(Hdc surface, const Wchar* text, int length, Rect* rect,
                std::uint32_t format) override;
  int BitBlt(Hdc dest, int x, int y, int width, int height, Hdc source, int sourceX, int sourceY,
             std::uint32_t rop) override;
  int DeleteDC(Hdc surface) override;
  int DeleteObject(Hgdiobj object) override;
  int SHInitExtraControls() override;
  int SHInitDialog(const ShInitDlgInfo* info) override;
  int SHFullScreen(Hwnd window, std::uint32_t state) override;
  Hwnd SHFindMenuBar(Hwnd) override { return menuBar; }
  int ShowMenuBar(Hwnd menuBar, int show) override;
  void ShellSwitch(std::uint32_t a, std::uint32_t b) override;
  void SystemSwitch(std::uint32_t on) override;
  int RelayoutDialog(Hinstance, Hwnd dialog, const Wchar* templateName) override;

 private:
  class Line;
  struct Span {
    std::size_t start, length;
  };
  struct OpenKey {
    std::uintptr_t handle = 0;
    std::array<char, 256> path{};
  };
  struct GdiObject {
    std::uintptr_t handle = 0;
    Kind kind = kBrush;
    int resourceId = 0;           // bitmaps loaded from a resource
    std::uintptr_t selected = 0;  // surfaces: the object selected in it now
  };
  static constexpr std::size_t kOpenKeys = 16;
  static constexpr std::size_t kGdiObjects = 256;

  static Hhook SetHook(int type, HookProc proc, Hinstance module, std::uint32_t thread);
  static int Unhook(Hhook hook);
  void append(std::string_view line);
  void name(Line& line, Hwnd window) const;
  void takeFocus(Hwnd next);
  std::uintptr_t nextHandle() { return nextHandle_++; }
  GdiObject* findObject(std::uintptr_t handle);
  GdiObject* addObject(std::uintptr_t handle, Kind kind);
  const char* keyPath(Hkey key) const;

  static inline RecordingPlatform* current_ = nullptr;
  std::uintptr_t nextHandle_ = 0x1000;
  std::string text_;
  std::vector<Span> lines_;
  std::u16string debugText_;
  std::vector<Span> debugLines_;
  std::map<std::uintptr_t, std::string> names_;
  std::array<OpenKey, kOpenKeys> openKeys_{};
  std::array<GdiObject, kGdiObjects> objects_{};
  std::array<Msg, kQueueCapacity> queue_{};
  std::size_t queueHead_ = 0;
  std::size_t queued_ = 0;
  std::size_t nextBoxAnswer_ = 0;
  int templateBytes_ = 0;
};

}  // namespace harness
