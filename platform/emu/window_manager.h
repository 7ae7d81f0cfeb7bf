// The window manager: window records, geometry and regions, z-order, focus and activation,
// visibility, destruction, invalidation and painting, and its own drawing of the windows that
// have no program behind them (other programs' windows, shell bars, the desktop). It also does
// the platform's window operations as programs ask for them, by handle (window_operations.cpp).
// Messages to window procedures, the screen's drawing surfaces and the timers of a destroyed
// window are the device's: the window manager reaches them through its Host.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harness/handset_rules.h"
#include "harness/platform_types.h"
#include "platform/emu/device.h"
#include "platform/emu/gdi.h"
#include "platform/emu/handle_serial.h"
#include "platform/emu/pixels.h"
#include "platform/emu/region.h"

namespace emu {

enum class WindowKind {
  Program,     // created by the program from a built-in class with no drawing of its own
  Dialog,      // class "Dialog", procedure = DlgProc
  Button,      // built-in "button"
  Static,      // built-in "static"
  MessageBox,  // the emulator's modal box
  Foreign,     // another program's top-level window (no procedure here)
  ShellBar,    // task bar, input-panel button
  MenuBar,     // a dialog's menu bar (SHInitDialog)
};

struct Window {
  std::uintptr_t handle = 0;
  WindowKind kind = WindowKind::Program;
  std::u16string className;
  std::u16string title;
  std::uint32_t style = 0;
  std::uint32_t exStyle = 0;
  Window* parent = nullptr;  // children only
  Window* owner = nullptr;   // top-levels only
  std::uintptr_t id = 0;
  Rect rect{};  // screen coordinates for top-levels, parent client coordinates for children
  bool visible = false;
  bool topmost = false;
  bool alive = true;
  bool destroying = false;
  harness::DlgProc dlgProc = nullptr;
  int dlgProcDepth = 0;  // > 0 while the dialog procedure runs
  std::intptr_t userData = 0;
  std::intptr_t dwlUser = 0;
  std::intptr_t dwlMsgResult = 0;
  std::vector<Window*> children;  // creation order; later ones lie on top
  Region update;                  // client coordinates
  bool erasePending = false;
  Window* savedFocus = nullptr;  // focus to restore when a dialog is activated again
  Window* menuBar = nullptr;     // a dialog's menu bar (SHInitDialog)
  // What only one class has (a button's pressed look, a message box's answer) is kept by the
  // part that runs the class (DialogManager), not in every window.

  harness::Hwnd hwnd() const { return reinterpret_cast<harness::Hwnd>(handle); }
  bool isChild() const { return parent != nullptr; }
  bool internalDrawing() const {
    return kind == WindowKind::Foreign || kind == WindowKind::ShellBar ||
           kind == WindowKind::MenuBar;
  }
};

// The kind of window a class name of the built-in classes ("button", "static") makes.
std::optional<WindowKind> BuiltInClass(std::u16string_view name);

// The shell's part: its bars' windows and their state, which the handset's rules move
// (harness/handset_rules.h); the windows follow the state (WindowManager::syncShellBars).
struct Shell {
  Window* taskBar = nullptr;
  Window* sipButton = nullptr;
  harness::ShellState state;
  std::optional<std::uint32_t> lastFullScreen;  // the last full-screen request's state
};

class WindowManager {
 public:
  class Host {
   public:
    // A message to the window's procedure (its class's, for the built-in classes).
    virtual harness::Lresult send(Window* w, std::uint32_t message, harness::Wparam wParam,
                                  harness::Lparam lParam) = 0;
    // A surface drawing onto the screen at origin, limited to clip (screen coordinates).
    virtual harness::Hdc screenSurface(Point origin, const Region& clip) = 0;
    // The window is gone: what belongs to it elsewhere (its timers) goes too.
    virtual void windowGone(const Window* w) = 0;

   protected:
    ~Host() = default;
  };

  WindowManager(Host& host, Gdi& gdi, int screenWidth, int screenHeight);
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;
  // The handset at power-on: other programs' windows (bottom to top, the last one active), the
  // task bar and the input-panel button, all drawn.
  void start(const std::vector<ForeignWindow>& foreignWindows);

  // ---- Records and geometry ----
  Window* get(harness::Hwnd h) const;
  Window* live(harness::Hwnd h) const;  // alive windows only
  Window* topLevel(Window* w) const;
  bool isDescendant(const Window* w, const Window* ancestor) const;
  Point clientOrigin(const Window* w) const;  // screen position of the client area's top-left
  Rect screenRect(const Window* w) const;
  bool effectivelyVisible(const Window* w) const;
  Window* windowAt(Point p) const;
  Window* newWindow(WindowKind kind, std::u16string className, std::u16string title,
                    std::uint32_t style, std::uint32_t exStyle, Window* parent, Window* owner,
                    std::uintptr_t id, Rect rect);

  // ---- Regions and painting (screen coordinates unless named client) ----
  Region visibleRegion(const Window* w) const;
  void visibleRegionInto(const Window* w, Region* out, Region* scratch) const;
  void invalidate(Window* w, const Region& clientRects, bool erase);
  void invalidateAll(Window* w, bool erase);
  // Every window invalidated and the desktop drawn again.
  void repaintAll();
  // The window whose paint request comes first among those accept(window) takes: parents before
  // their children, top-most windows first; null when none waits.
  template <class Accept>
  Window* windowToPaint(Accept accept);
  std::vector<Region>& regionPool() { return regionPool_; }

  // ---- Z-order ----
  const std::vector<Window*>& zOrder() const { return zOrder_; }  // top-levels, bottom first
  void raise(Window* w);  // to the top of its band, repainting what it uncovers
  void lower(Window* w);  // to the very bottom, out of the topmost band
  // Runs change() (which moves or resizes windows), then repaints what it uncovered of the
  // windows other than skip and of the desktop.
  template <class Change>
  void exposing(Window* skip, Change change);
  bool activatable(const Window* w) const;

  // ---- Focus and activation ----
  Window* focus() const { return focus_; }
  Window* active() const { return active_; }
  Window* capture() const { return capture_; }
  void setCapture(Window* w) { capture_ = w; }
  // Focus to w, activating its top-level window first when it is not the active one.
  void setFocus(Window* w);
  // The one focus change: WM_KILLFOCUS to the old focus, then WM_SETFOCUS to the new one
  // unless a nested change came first (to null: no window has the focus).
  void moveFocus(Window* to);
  void setActive(Window* w);

  // ---- Visibility and destruction ----
  void show(Window* w, bool activate);
  void hide(Window* w);
  bool destroy(Window* w);

  // ---- The shell's bars ----
  Window* taskBar() const { return shell_.taskBar; }
  Window* sipButton() const { return shell_.sipButton; }
  // The shell's requests by handle: a dialog's menu bar (unless it asks for none), full screen
  // (task bar and input-panel button hidden or shown).
  int initDialogShell(const harness::ShInitDlgInfo* info);
  int fullScreen(harness::Hwnd window, std::uint32_t state);
  std::optional<std::uint32_t> lastFullScreenRequest() const { return shell_.lastFullScreen; }
  harness::Hwnd menuBarOf(harness::Hwnd window) const;
  int showMenuBar(harness::Hwnd menuBar, int visible);
  // Shows or hides a bar's window as the shell's state has it.
  void syncShellBar(harness::ShellBar bar);

  int screenWidth() const { return screenWidth_; }
  int screenHeight() const { return screenHeight_; }

  // ---- The platform's window operations, by handle, with the platform's results ----
  // A window of a built-in class; other classes are not registered here.
  harness::Hwnd createWindow(std::uint32_t exStyle, const harness::Wchar* className,
                             const harness::Wchar* windowName, std::uint32_t style, int x, int y,
                             int width, int height, harness::Hwnd parent, std::uintptr_t menuOrId);
  int showWindow(harness::Hwnd window, int command);
  int updateWindow(harness::Hwnd window);  // its and its children's paint requests answered now
  int destroyWindow(harness::Hwnd window);
  int isWindow(harness::Hwnd window) const;
  int isWindowVisible(harness::Hwnd window) const;
  harness::Hwnd parentOf(harness::Hwnd window) const;  // the parent, or a top-level's owner
  harness::Hwnd childWithId(harness::Hwnd window, int id) const;
  harness::Lresult defWindowProc(harness::Hwnd window, std::uint32_t message,
                                 harness::Wparam wParam, harness::Lparam lParam);
  harness::Hwnd focusOn(harness::Hwnd window);  // returns the previous focus
  harness::Hwnd focusHandle() const;
  harness::Hwnd activeProgramWindow() const;  // the active window unless another program's
  harness::Hwnd foregroundWindow() const;
  harness::Hwnd findWindow(const harness::Wchar* className, const harness::Wchar* windowName) const;
  int setForegroundWindow(harness::Hwnd window);
  int moveWindow(harness::Hwnd window, int x, int y, int width, int height, int repaint);
  int setWindowPos(harness::Hwnd window, harness::Hwnd insertAfter, int x, int y, int cx, int cy,
                   std::uint32_t flags);
  int clientRect(harness::Hwnd window, Rect* rect) const;
  int windowRect(harness::Hwnd window, Rect* rect) const;
  int setWindowText(harness::Hwnd window, const harness::Wchar* text);
  int windowText(harness::Hwnd window, harness::Wchar* buffer, int bufferLength) const;
  std::intptr_t setWindowLong(harness::Hwnd window, int index, std::intptr_t value);
  std::intptr_t windowLong(harness::Hwnd window, int index) const;

  // ---- Painting ----
  // Null invalidates every top-level window.
  int invalidateRect(harness::Hwnd window, const Rect* rect, int erase);
  // A surface clipped to the update region's visible part; the update region is emptied.
  harness::Hdc beginPaint(harness::Hwnd window, harness::PaintStruct* paint);
  int endPaint(const harness::PaintStruct* paint);
  // A surface on the window's visible part (null: the whole screen).
  harness::Hdc windowSurface(harness::Hwnd window);
  int releaseSurface(harness::Hdc surface);
  // WM_PAINT to the window; a procedure that did not paint has its request dropped.
  harness::Lresult dispatchPaint(Window* w, harness::Wparam wParam, harness::Lparam lParam);

 private:
  void reposition(Window* w, Rect rect, bool redraw);
  // What each visible top-level window and the desktop show, taken before a change so that
  // exposeAfter repaints only what the change uncovered. Borrowed from a pool, so that a change
  // made while another is under way takes its own and the storage stays from change to change.
  struct Visibility {
    std::vector<Window*> windows;
    std::vector<Region> regions;  // regions[i] is windows[i]'s; never shrinks, for its storage
    Region desktop;
  };
  void visibilityInto(Visibility* v);
  Region desktopVisible() const;
  void desktopVisibleInto(Region* out, Region* scratch) const;
  void exposeAfter(const Visibility& before, Window* skip);
  void drawInternal(Window* w, const Region& screenRects);
  void fillDesktop(const Region& screenRects);
  void bringToTop(Window* w);
  void activateNext(Window* leaving);
  void markDead(Window* w);

  Host& host_;
  Gdi& gdi_;
  int screenWidth_;
  int screenHeight_;
  std::map<std::uintptr_t, std::unique_ptr<Window>> windows_;
  // Multiples of 4: the lowest bit stays free (SetForegroundWindow's "owned too" bit).
  HandleSerial windowHandles_{0x10000, 4, 0xFFFFFFFC};
  // Destroyed windows whose handle came round again: other records may still point at them.
  std::vector<std::unique_ptr<Window>> retired_;
  std::vector<Window*> zOrder_;
  Window* active_ = nullptr;
  Window* focus_ = nullptr;
  Window* capture_ = nullptr;
  std::uint64_t activationSerial_ = 0;
  std::uint64_t focusSerial_ = 0;
  Shell shell_;
  std::uint64_t paintCount_ = 0;    // beginPaint calls, to notice a paint request left unanswered
  std::vector<Window*> paintWalk_;  // windowToPaint's search, kept for its storage
  std::vector<Region> regionPool_ = std::vector<Region>(16);  // for PooledRegion
  std::vector<Visibility> visibilityPool_ = std::vector<Visibility>(4);
  std::vector<std::vector<Window*>> windowListPool_ = std::vector<std::vector<Window*>>(8);
};

template <class Accept>
Window* WindowManager::windowToPaint(Accept accept) {
  std::vector<Window*>& walk = paintWalk_;
  walk.assign(zOrder_.begin(), zOrder_.end());  // popped from the back: top-most first
  while (!walk.empty()) {
    Window* w = walk.back();
    walk.pop_back();
    if (!w->alive || !w->visible) continue;
    if (!w->update.empty() && accept(w)) return w;
    for (auto c = w->children.rbegin(); c != w->children.rend(); ++c) walk.push_back(*c);
  }
  return nullptr;
}

template <class Change>
void WindowManager::exposing(Window* skip, Change change) {
  Pooled<Visibility> before(visibilityPool_);
  visibilityInto(&before.value);
  change();
  exposeAfter(before.value, skip);
}

}  // namespace emu
