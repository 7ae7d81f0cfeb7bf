// The window manager's operations as programs ask for them, by handle: creating windows of the
// built-in classes, showing, moving and stacking them, their text and long values, the default
// window procedure, painting (update regions, paint and window surfaces), and the shell's
// requests about its windows (a dialog's menu bar, full screen).
#include <algorithm>

#include "harness/ascii.h"
#include "harness/platform_constants.h"
#include "platform/emu/device_constants.h"
#include "platform/emu/window_manager.h"

namespace emu {

using namespace harness;

std::optional<WindowKind> BuiltInClass(std::u16string_view name) {
  if (harness::SameAsciiText(name, u"button")) return WindowKind::Button;
  if (harness::SameAsciiText(name, u"static")) return WindowKind::Static;
  return std::nullopt;
}

// ---- Windows ----

Hwnd WindowManager::createWindow(std::uint32_t exStyle, const Wchar* className,
                                 const Wchar* windowName, std::uint32_t style, int x, int y,
                                 int width, int height, Hwnd parent, std::uintptr_t menuOrId) {
  if (!className || IsIntResource(className)) return nullptr;
  const auto kind = BuiltInClass(className);
  if (!kind) return nullptr;
  Window* p = parent ? live(parent) : nullptr;
  if (parent && !p) return nullptr;
  const bool child = (style & WS_CHILD) != 0;
  if (child && !p) return nullptr;
  if (x == kCwUseDefault) x = 0;
  if (y == kCwUseDefault) y = 0;
  if (width == kCwUseDefault) width = screenWidth_;
  if (height == kCwUseDefault) height = screenHeight_;
  Window* w = newWindow(*kind, className, windowName ? windowName : u"", style, exStyle,
                        child ? p : nullptr, child ? nullptr : topLevel(p), child ? menuOrId : 0,
                        Rect{x, y, x + std::max(0, width), y + std::max(0, height)});
  if (style & WS_VISIBLE) show(w, !child);
  return w->hwnd();
}

int WindowManager::showWindow(Hwnd window, int command) {
  Window* w = live(window);
  if (!w) return 0;
  const bool wasVisible = w->visible;
  if (command == SW_HIDE) {
    hide(w);
  } else {
    const bool activate =
        command != kSwShowNoActivate && command != kSwShowNa && command != kSwShowMinNoActive;
    show(w, activate && !w->parent);
  }
  // The shell's bars are the shell's state too.
  if (w == shell_.taskBar)
    harness::ShowShellBar(shell_.state, harness::ShellBar::TaskBar, w->visible);
  if (w == shell_.sipButton) {
    harness::ShowShellBar(shell_.state, harness::ShellBar::SipButton, w->visible);
  }
  return wasVisible ? 1 : 0;
}

int WindowManager::updateWindow(Hwnd window) {
  Window* w = live(window);
  if (!w) return 0;
  std::vector<Window*> walk{w};
  while (!walk.empty()) {
    Window* x = walk.back();
    walk.pop_back();
    if (!x->alive || !x->visible) continue;
    if (!x->update.empty()) dispatchPaint(x, 0, 0);
    for (auto it = x->children.rbegin(); it != x->children.rend(); ++it) walk.push_back(*it);
  }
  return 1;
}

int WindowManager::destroyWindow(Hwnd window) { return destroy(get(window)) ? 1 : 0; }

int WindowManager::isWindow(Hwnd window) const { return live(window) ? 1 : 0; }

int WindowManager::isWindowVisible(Hwnd window) const {
  Window* w = live(window);
  return (w && effectivelyVisible(w)) ? 1 : 0;
}

Hwnd WindowManager::parentOf(Hwnd window) const {
  Window* w = live(window);
  if (!w) return nullptr;
  if (w->parent) return w->parent->hwnd();
  return (w->owner && w->owner->alive) ? w->owner->hwnd() : nullptr;
}

Hwnd WindowManager::childWithId(Hwnd window, int id) const {
  Window* d = live(window);
  if (!d) return nullptr;
  for (Window* c : d->children) {
    if (c->alive && c->id == static_cast<std::uintptr_t>(id)) return c->hwnd();
  }
  return nullptr;
}

Lresult WindowManager::defWindowProc(Hwnd window, std::uint32_t message, Wparam wParam,
                                     Lparam lParam) {
  Window* w = live(window);
  if (!w) return 0;
  switch (message) {
    case WM_CLOSE:
      destroyWindow(window);
      return 0;
    case WM_ERASEBKGND: {
      Rect r{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
      gdi_.FillRect(reinterpret_cast<Hdc>(wParam), &r, gdi_.GetStockObject(WHITE_BRUSH));
      return 1;
    }
    case WM_PAINT: {
      PaintStruct ps;
      beginPaint(window, &ps);
      endPaint(&ps);
      return 0;
    }
    case WM_SETTEXT:
      w->title = lParam ? reinterpret_cast<const Wchar*>(lParam) : u"";
      return 1;
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<Wchar*>(lParam);
      if (!buffer || wParam == 0) return 0;
      const std::size_t n = std::min<std::size_t>(w->title.size(), wParam - 1);
      std::copy_n(w->title.data(), n, buffer);
      buffer[n] = u'\0';
      return static_cast<Lresult>(n);
    }
    default:
      return 0;
  }
}

// ---- Focus, activation, finding ----

Hwnd WindowManager::focusOn(Hwnd window) {
  Window* old = focus();
  Hwnd previous = (old && old->alive) ? old->hwnd() : nullptr;
  if (!window) {
    setFocus(nullptr);
    return previous;
  }
  Window* w = live(window);
  if (!w || w->destroying || w->internalDrawing()) return nullptr;
  setFocus(w);
  return previous;
}

Hwnd WindowManager::focusHandle() const {
  Window* f = focus();
  return (f && f->alive) ? f->hwnd() : nullptr;
}

Hwnd WindowManager::activeProgramWindow() const {
  Window* a = active();
  return (a && a->alive && a->kind != WindowKind::Foreign) ? a->hwnd() : nullptr;
}

Hwnd WindowManager::foregroundWindow() const {
  Window* a = active();
  return (a && a->alive) ? a->hwnd() : nullptr;
}

Hwnd WindowManager::findWindow(const Wchar* className, const Wchar* windowName) const {
  for (auto it = zOrder_.rbegin(); it != zOrder_.rend(); ++it) {
    Window* t = *it;
    if (!t->alive) continue;
    if (className && !IsIntResource(className) &&
        !harness::SameAsciiText(t->className, className)) {
      continue;
    }
    if (windowName && t->title != windowName) continue;
    return t->hwnd();
  }
  return nullptr;
}

int WindowManager::setForegroundWindow(Hwnd window) {
  // The lowest bit asks for the windows it owns as well; they always come along here.
  const auto handle = reinterpret_cast<std::uintptr_t>(window) & ~std::uintptr_t{1};
  Window* w = topLevel(live(reinterpret_cast<Hwnd>(handle)));
  if (!w || !activatable(w)) return 0;
  if (w == active()) {
    raise(w);
    return 1;
  }
  setActive(w);
  return 1;
}

// ---- Position and size ----

// Moves and sizes a window; what it uncovers is repainted, and it gets WM_SIZE when its size
// changed.
void WindowManager::reposition(Window* w, Rect rect, bool redraw) {
  const Rect old = w->rect;
  if (old == rect) return;
  if (w->parent) {
    w->rect = rect;
    if (w->visible) invalidate(w->parent, Region{old}, true);
  } else {
    exposing(w, [&] { w->rect = rect; });
  }
  if (redraw) invalidateAll(w, true);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  if (width != old.right - old.left || height != old.bottom - old.top) {
    host_.send(w, WM_SIZE, 0,
               static_cast<Lparam>(
                   static_cast<std::uint32_t>(static_cast<std::uint16_t>(width)) |
                   (static_cast<std::uint32_t>(static_cast<std::uint16_t>(height)) << 16)));
  }
}

int WindowManager::moveWindow(Hwnd window, int x, int y, int width, int height, int repaint) {
  Window* w = live(window);
  if (!w) return 0;
  reposition(w, Rect{x, y, x + std::max(0, width), y + std::max(0, height)}, repaint != 0);
  return 1;
}

int WindowManager::setWindowPos(Hwnd window, Hwnd insertAfter, int x, int y, int cx, int cy,
                                std::uint32_t flags) {
  Window* w = live(window);
  if (!w) return 0;
  Rect r = w->rect;
  if (!(flags & SWP_NOMOVE)) r = Offset(r, x - r.left, y - r.top);
  if (!(flags & SWP_NOSIZE)) {
    r.right = r.left + std::max(0, cx);
    r.bottom = r.top + std::max(0, cy);
  }
  if (!(flags & SWP_NOZORDER) && !w->parent) {
    const auto after = reinterpret_cast<std::intptr_t>(insertAfter);
    if (after == -1) {
      w->topmost = true;
      w->exStyle |= WS_EX_TOPMOST;
    } else if (after == -2) {
      w->topmost = false;
      w->exStyle &= ~WS_EX_TOPMOST;
    }
    if (after == 1) {  // to the bottom
      lower(w);
    } else {
      raise(w);
    }
  }
  reposition(w, r, (flags & kSwpNoRedraw) == 0);
  if (flags & kSwpHideWindow) hide(w);
  if (flags & kSwpShowWindow) show(w, false);
  if (!(flags & SWP_NOACTIVATE) && !w->parent && w->visible && activatable(w)) setActive(w);
  return 1;
}

int WindowManager::clientRect(Hwnd window, Rect* rect) const {
  Window* w = live(window);
  if (!w || !rect) return 0;
  *rect = Rect{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  return 1;
}

int WindowManager::windowRect(Hwnd window, Rect* rect) const {
  Window* w = live(window);
  if (!w || !rect) return 0;
  *rect = screenRect(w);
  return 1;
}

// ---- Text and long values ----

int WindowManager::setWindowText(Hwnd window, const Wchar* text) {
  Window* w = live(window);
  if (!w) return 0;
  if (w->internalDrawing()) {
    w->title = text ? text : u"";
    invalidateAll(w, true);
    return 1;
  }
  host_.send(w, WM_SETTEXT, 0, reinterpret_cast<Lparam>(text ? text : u""));
  return 1;
}

int WindowManager::windowText(Hwnd window, Wchar* buffer, int bufferLength) const {
  Window* w = live(window);
  if (!w || !buffer || bufferLength <= 0) return 0;
  const std::size_t n =
      std::min<std::size_t>(w->title.size(), static_cast<std::size_t>(bufferLength) - 1);
  std::copy_n(w->title.data(), n, buffer);
  buffer[n] = u'\0';
  return static_cast<int>(n);
}

std::intptr_t WindowManager::setWindowLong(Hwnd window, int index, std::intptr_t value) {
  Window* w = live(window);
  if (!w) return 0;
  std::intptr_t old = 0;
  switch (index) {
    case GWL_USERDATA:
      old = w->userData;
      w->userData = value;
      break;
    case DWL_MSGRESULT:
      old = w->dwlMsgResult;
      w->dwlMsgResult = value;
      break;
    case DWL_USER:
      old = w->dwlUser;
      w->dwlUser = value;
      break;
    case kGwlStyle:
      old = w->style;
      w->style = (static_cast<std::uint32_t>(value) & ~WS_VISIBLE) | (w->style & WS_VISIBLE);
      break;
    case kGwlExStyle:
      old = w->exStyle;
      w->exStyle = static_cast<std::uint32_t>(value);
      break;
    case kGwlId:
      old = static_cast<std::intptr_t>(w->id);
      w->id = static_cast<std::uintptr_t>(value);
      break;
    default:
      return 0;
  }
  return old;
}

std::intptr_t WindowManager::windowLong(Hwnd window, int index) const {
  Window* w = live(window);
  if (!w) return 0;
  switch (index) {
    case GWL_USERDATA:
      return w->userData;
    case DWL_MSGRESULT:
      return w->dwlMsgResult;
    case DWL_USER:
      return w->dwlUser;
    case kGwlStyle:
      return w->style;
    case kGwlExStyle:
      return w->exStyle;
    case kGwlId:
      return static_cast<std::intptr_t>(w->id);
    default:
      return 0;
  }
}

// ---- Painting ----

int WindowManager::invalidateRect(Hwnd window, const Rect* rect, int erase) {
  if (!window) {
    for (Window* t : zOrder_) invalidateAll(t, erase != 0);
    return 1;
  }
  Window* w = live(window);
  if (!w) return 0;
  if (rect) {
    PooledRegion one(regionPool_);
    one.region.push_back(*rect);
    invalidate(w, one.region, erase != 0);
  } else {
    invalidateAll(w, erase != 0);
  }
  return 1;
}

Hdc WindowManager::beginPaint(Hwnd window, PaintStruct* paint) {
  Window* w = live(window);
  if (!w || !paint) return nullptr;
  ++paintCount_;
  const Point o = clientOrigin(w);
  PooledRegion visiblePart(regionPool_), scratch(regionPool_), clipPart(regionPool_);
  const Region& visible = visiblePart.region;
  visibleRegionInto(w, &visiblePart.region, &scratch.region);
  Region& clip = clipPart.region;
  for (const Rect& u : w->update) {
    const Rect onScreen = Offset(u, o.x, o.y);
    for (const Rect& v : visible) {
      const Rect i = Intersect(onScreen, v);
      if (!IsEmpty(i)) clip.push_back(i);
    }
  }
  const Rect bounds = Bounds(w->update);
  const bool erase = w->erasePending;
  w->update.clear();
  w->erasePending = false;
  Hdc dc = host_.screenSurface(o, clip);
  *paint = PaintStruct{};
  paint->hdc = dc;
  paint->rcPaint = bounds;
  if (erase && dc) {
    paint->fErase = host_.send(w, WM_ERASEBKGND, reinterpret_cast<Wparam>(dc), 0) == 0 ? 1 : 0;
  }
  return dc;
}

int WindowManager::endPaint(const PaintStruct* paint) {
  if (!paint || !paint->hdc) return 0;
  return gdi_.releaseWindowSurface(paint->hdc) ? 1 : 0;
}

Hdc WindowManager::windowSurface(Hwnd window) {
  if (!window) {
    return host_.screenSurface(Point{0, 0}, Region{Rect{0, 0, screenWidth_, screenHeight_}});
  }
  Window* w = live(window);
  if (!w) return nullptr;
  PooledRegion visible(regionPool_), scratch(regionPool_);
  visibleRegionInto(w, &visible.region, &scratch.region);
  return host_.screenSurface(clientOrigin(w), visible.region);
}

int WindowManager::releaseSurface(Hdc surface) {
  return gdi_.releaseWindowSurface(surface) ? 1 : 0;
}

Lresult WindowManager::dispatchPaint(Window* w, Wparam wParam, Lparam lParam) {
  const std::uint64_t paints = paintCount_;
  const Lresult r = host_.send(w, WM_PAINT, wParam, lParam);
  // A procedure that ignored the paint request would otherwise be asked again forever.
  if (w->alive && paintCount_ == paints) {
    w->update.clear();
    w->erasePending = false;
  }
  return r;
}

// ---- The shell's windows ----

int WindowManager::initDialogShell(const ShInitDlgInfo* info) {
  if (!info) return 0;
  Window* d = live(info->hDlg);
  if (!d) return 0;
  if (harness::DialogGetsMenuBar(info->mask, info->flags) && (!d->menuBar || !d->menuBar->alive)) {
    const int w = screenWidth_;
    const int h = screenHeight_;
    Window* bar = newWindow(WindowKind::MenuBar, u"menu_worker", u"", WS_POPUP, 0, nullptr,
                            topLevel(d), 0, Rect{0, h - kShellBarHeight, w, h});
    d->menuBar = bar;
    show(bar, false);
  }
  return 1;
}

int WindowManager::fullScreen(Hwnd window, std::uint32_t state) {
  Window* w = live(window);
  if (!w) return 0;
  shell_.lastFullScreen = state;
  // Flag by flag, so that the screen goes through each step as on the handset.
  const std::uintptr_t top = topLevel(w)->handle;
  const std::pair<std::uint32_t, harness::ShellBar> steps[] = {
      {SHFS_HIDETASKBAR, harness::ShellBar::TaskBar},
      {SHFS_SHOWTASKBAR, harness::ShellBar::TaskBar},
      {SHFS_HIDESIPBUTTON, harness::ShellBar::SipButton},
      {harness::kShfsShowSipButton, harness::ShellBar::SipButton}};
  for (const auto& [flag, bar] : steps) {
    if ((state & flag) == 0) continue;
    harness::ApplyFullScreen(shell_.state, flag, top);
    syncShellBar(bar);
  }
  return 1;
}

Hwnd WindowManager::menuBarOf(Hwnd window) const {
  Window* d = live(window);
  if (!d || !d->menuBar || !d->menuBar->alive) return nullptr;
  return d->menuBar->hwnd();
}

int WindowManager::showMenuBar(Hwnd menuBar, int visible) {
  Window* bar = live(menuBar);
  if (!bar || bar->kind != WindowKind::MenuBar) return 0;
  if (visible) {
    show(bar, false);
  } else {
    hide(bar);
  }
  return 1;
}

}  // namespace emu
