#include "platform/emu/window_manager.h"

#include <algorithm>

#include "harness/platform_constants.h"
#include "platform/emu/device_constants.h"

namespace emu {

using namespace harness;

namespace {
// Room made up front in the pooled working storage, so that a window shown, hidden or destroyed
// late in a run (the end of a test) finds it ready instead of growing it.
constexpr std::size_t kRegionRectsReserved = 32;
constexpr std::size_t kTopLevelsReserved = 16;
}  // namespace

WindowManager::WindowManager(Host& host, Gdi& gdi, int screenWidth, int screenHeight)
    : host_(host), gdi_(gdi), screenWidth_(screenWidth), screenHeight_(screenHeight) {
  for (Region& r : regionPool_) r.reserve(kRegionRectsReserved);
  for (Visibility& v : visibilityPool_) {
    v.windows.reserve(kTopLevelsReserved);
    v.regions.resize(kTopLevelsReserved);
    for (Region& r : v.regions) r.reserve(kRegionRectsReserved);
    v.desktop.reserve(kRegionRectsReserved);
  }
  for (std::vector<Window*>& list : windowListPool_) list.reserve(kTopLevelsReserved);
}

void WindowManager::start(const std::vector<ForeignWindow>& foreignWindows) {
  const int w = screenWidth_;
  const int h = screenHeight_;
  for (const ForeignWindow& f : foreignWindows) {
    Window* win = newWindow(WindowKind::Foreign, f.className, f.title, WS_POPUP, 0, nullptr,
                            nullptr, 0, Rect{0, 0, w, h});
    win->visible = true;
    active_ = win;
  }
  shell_.taskBar = newWindow(WindowKind::ShellBar, u"HHTaskBar", u"", WS_POPUP, WS_EX_TOPMOST,
                             nullptr, nullptr, 0, Rect{0, 0, w, kShellBarHeight});
  shell_.taskBar->visible = true;
  shell_.sipButton =
      newWindow(WindowKind::ShellBar, u"MS_SIPBUTTON", u"", WS_POPUP, WS_EX_TOPMOST, nullptr,
                nullptr, 0, Rect{w - kSipButtonWidth, h - kShellBarHeight, w, h});
  shell_.sipButton->visible = true;
  fillDesktop(desktopVisible());
  for (Window* t : zOrder_) drawInternal(t, visibleRegion(t));
}

// ---- Window records and geometry ----

Window* WindowManager::get(Hwnd h) const {
  const auto it = windows_.find(reinterpret_cast<std::uintptr_t>(h));
  return it == windows_.end() ? nullptr : it->second.get();
}

Window* WindowManager::live(Hwnd h) const {
  Window* w = get(h);
  return (w && w->alive) ? w : nullptr;
}

Window* WindowManager::topLevel(Window* w) const {
  while (w && w->parent) w = w->parent;
  return w;
}

bool WindowManager::isDescendant(const Window* w, const Window* ancestor) const {
  for (; w; w = w->parent) {
    if (w == ancestor) return true;
  }
  return false;
}

Point WindowManager::clientOrigin(const Window* w) const {
  Point p{w->rect.left, w->rect.top};
  for (const Window* a = w->parent; a; a = a->parent) {
    p.x += a->rect.left;
    p.y += a->rect.top;
  }
  return p;
}

Rect WindowManager::screenRect(const Window* w) const {
  const Point o = clientOrigin(w);
  return Rect{o.x, o.y, o.x + (w->rect.right - w->rect.left), o.y + (w->rect.bottom - w->rect.top)};
}

bool WindowManager::effectivelyVisible(const Window* w) const {
  for (; w; w = w->parent) {
    if (!w->alive || !w->visible) return false;
  }
  return true;
}

Region WindowManager::visibleRegion(const Window* w) const {
  Region out, scratch;
  visibleRegionInto(w, &out, &scratch);
  return out;
}

void WindowManager::visibleRegionInto(const Window* w, Region* out, Region* scratch) const {
  out->clear();
  if (!effectivelyVisible(w)) return;
  Rect r = Intersect(screenRect(w), Rect{0, 0, screenWidth_, screenHeight_});
  for (const Window* a = w->parent; a; a = a->parent) r = Intersect(r, screenRect(a));
  if (IsEmpty(r)) return;
  const Window* top = topLevel(const_cast<Window*>(w));
  const auto pos = std::find(zOrder_.begin(), zOrder_.end(), top);
  if (pos == zOrder_.end()) return;
  out->push_back(r);
  for (auto it = pos + 1; it != zOrder_.end(); ++it) {
    if ((*it)->visible && (*it)->alive) {
      SubtractInto(*out, (*it)->rect, scratch);
      out->swap(*scratch);
    }
  }
}

void WindowManager::visibilityInto(Visibility* v) {
  PooledRegion scratch(regionPool_);
  v->windows.clear();
  for (Window* t : zOrder_) {
    if (!t->alive || !t->visible) continue;
    if (v->windows.size() == v->regions.size()) v->regions.emplace_back();
    visibleRegionInto(t, &v->regions[v->windows.size()], &scratch.region);
    v->windows.push_back(t);
  }
  desktopVisibleInto(&v->desktop, &scratch.region);
}

Region WindowManager::desktopVisible() const {
  Region r, scratch;
  desktopVisibleInto(&r, &scratch);
  return r;
}

void WindowManager::desktopVisibleInto(Region* out, Region* scratch) const {
  out->clear();
  out->push_back(Rect{0, 0, screenWidth_, screenHeight_});
  for (Window* t : zOrder_) {
    if (!t->alive || !t->visible) continue;
    SubtractInto(*out, t->rect, scratch);
    out->swap(*scratch);
  }
}

void WindowManager::exposeAfter(const Visibility& before, Window* skip) {
  // Collect first: invalidating internal windows draws at once, which must not disturb the
  // comparison of the other windows.
  Pooled<Visibility> after(visibilityPool_);
  Visibility& added = after.value;
  added.windows.clear();
  PooledRegion scratch(regionPool_);
  for (Window* t : zOrder_) {
    if (!t->alive || !t->visible || t == skip) continue;
    if (added.windows.size() == added.regions.size()) added.regions.emplace_back();
    Region& region = added.regions[added.windows.size()];
    visibleRegionInto(t, &region, &scratch.region);
    const auto it = std::find(before.windows.begin(), before.windows.end(), t);
    if (it != before.windows.end()) {
      SubtractRegionInPlace(&region, before.regions[it - before.windows.begin()], &scratch.region);
    }
    if (!region.empty()) added.windows.push_back(t);
  }
  Region& desk = added.desktop;
  desktopVisibleInto(&desk, &scratch.region);
  SubtractRegionInPlace(&desk, before.desktop, &scratch.region);
  for (std::size_t i = 0; i < added.windows.size(); ++i) {
    Window* t = added.windows[i];
    for (Rect& r : added.regions[i]) r = Offset(r, -t->rect.left, -t->rect.top);
    invalidate(t, added.regions[i], true);
  }
  if (!desk.empty()) fillDesktop(desk);
}

void WindowManager::invalidate(Window* w, const Region& clientRects, bool erase) {
  if (!w || !w->alive || !effectivelyVisible(w)) return;
  const Rect client{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  PooledRegion pooled(regionPool_);
  Region& rects = pooled.region;
  IntersectRegionInto(clientRects, client, &rects);
  if (rects.empty()) return;
  if (w->internalDrawing()) {
    const Point o = clientOrigin(w);
    PooledRegion onScreen(regionPool_);
    for (const Rect& r : rects) onScreen.region.push_back(Offset(r, o.x, o.y));
    drawInternal(w, onScreen.region);
    return;
  }
  w->update.insert(w->update.end(), rects.begin(), rects.end());
  if (w->update.size() > kMaxUpdateRects) {
    const Rect bounds = Bounds(w->update);
    w->update.clear();
    w->update.push_back(bounds);
  }
  w->erasePending = w->erasePending || erase;
  // Children are not clipped out of their parent, so what the parent repaints may cover them.
  for (Window* c : w->children) {
    if (!c->alive || !c->visible) continue;
    PooledRegion part(regionPool_);
    IntersectRegionInto(rects, c->rect, &part.region);
    if (part.region.empty()) continue;
    for (Rect& r : part.region) r = Offset(r, -c->rect.left, -c->rect.top);
    invalidate(c, part.region, erase);
  }
}

void WindowManager::invalidateAll(Window* w, bool erase) {
  if (!w) return;
  PooledRegion all(regionPool_);
  all.region.push_back(Rect{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top});
  invalidate(w, all.region, erase);
}

void WindowManager::drawInternal(Window* w, const Region& screenRects) {
  PooledRegion vis(regionPool_), scratch(regionPool_), clipped(regionPool_);
  visibleRegionInto(w, &vis.region, &scratch.region);
  Region& clip = clipped.region;
  for (const Rect& r : screenRects) {
    for (const Rect& v : vis.region) {
      const Rect i = Intersect(r, v);
      if (!IsEmpty(i)) clip.push_back(i);
    }
  }
  if (clip.empty()) return;
  const Point o = clientOrigin(w);
  Hdc dc = host_.screenSurface(o, clip);
  if (!dc) return;
  const ColorRef face = w->kind == WindowKind::Foreign ? Rgb(0xC0, 0xC0, 0xC0) : Rgb(0, 0, 0x80);
  const ColorRef text = w->kind == WindowKind::Foreign ? Rgb(0, 0, 0) : Rgb(0xFF, 0xFF, 0xFF);
  Hbrush brush = gdi_.CreateSolidBrush(face);
  Rect client{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  gdi_.FillRect(dc, &client, brush);
  gdi_.DeleteObject(brush);
  if (!w->title.empty()) {
    gdi_.SetBkMode(dc, TRANSPARENT);
    gdi_.SetTextColor(dc, text);
    // Shell bars carry their name in the bar; another program's window in its middle, where
    // the task bar does not hide it.
    Rect line = w->kind == WindowKind::Foreign ? client
                                               : Rect{client.left, client.top, client.right,
                                                      std::min(client.bottom, client.top + 26)};
    gdi_.DrawTextW(dc, w->title.c_str(), -1, &line, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  gdi_.releaseWindowSurface(dc);
}

void WindowManager::fillDesktop(const Region& screenRects) {
  Hdc dc = host_.screenSurface(Point{0, 0}, screenRects);
  if (!dc) return;
  Rect all{0, 0, screenWidth_, screenHeight_};
  gdi_.FillRect(dc, &all, gdi_.GetStockObject(BLACK_BRUSH));
  gdi_.releaseWindowSurface(dc);
}

Window* WindowManager::windowAt(Point p) const {
  for (auto it = zOrder_.rbegin(); it != zOrder_.rend(); ++it) {
    Window* t = *it;
    if (!t->alive || !t->visible) continue;
    const Rect& r = t->rect;
    if (p.x < r.left || p.x >= r.right || p.y < r.top || p.y >= r.bottom) continue;
    Window* w = t;
    for (bool descended = true; descended;) {
      descended = false;
      for (auto c = w->children.rbegin(); c != w->children.rend(); ++c) {
        if (!(*c)->alive || !(*c)->visible) continue;
        const Rect s = screenRect(*c);
        if (p.x >= s.left && p.x < s.right && p.y >= s.top && p.y < s.bottom) {
          w = *c;
          descended = true;
          break;
        }
      }
    }
    return w;
  }
  return nullptr;
}

bool WindowManager::activatable(const Window* w) const {
  return w && w->alive && !w->destroying && !w->parent && w->kind != WindowKind::ShellBar &&
         w->kind != WindowKind::MenuBar && (w->style & WS_DISABLED) == 0;
}

// Moves a top-level window to the top of its band (topmost or not), with the windows it owns
// above it, as they always are.
void WindowManager::bringToTop(Window* w) {
  if (!w || w->parent) return;
  auto place = [&](Window* x) {
    zOrder_.erase(std::remove(zOrder_.begin(), zOrder_.end(), x), zOrder_.end());
    if (x->topmost) {
      zOrder_.push_back(x);
    } else {
      auto firstTopmost =
          std::find_if(zOrder_.begin(), zOrder_.end(), [](const Window* y) { return y->topmost; });
      zOrder_.insert(firstTopmost, x);
    }
  };
  place(w);
  std::vector<Window*> owned;
  for (Window* t : zOrder_) {
    if (t != w && t->owner == w && t->alive) owned.push_back(t);
  }
  for (Window* o : owned) {
    if (w->topmost) o->topmost = true;
    bringToTop(o);
  }
}

void WindowManager::raise(Window* w) {
  exposing(nullptr, [&] { bringToTop(w); });
}

Window* WindowManager::newWindow(WindowKind kind, std::u16string className, std::u16string title,
                                 std::uint32_t style, std::uint32_t exStyle, Window* parent,
                                 Window* owner, std::uintptr_t id, Rect rect) {
  const std::uint32_t handle = windowHandles_.next([&](std::uint32_t h) {
    const auto it = windows_.find(h);
    return it != windows_.end() && it->second->alive;
  });
  // (The range holds more windows than memory does: it never runs out.)
  if (const auto old = windows_.find(handle); old != windows_.end()) {
    retired_.push_back(std::move(old->second));
    windows_.erase(old);
  }
  auto w = std::make_unique<Window>();
  w->handle = handle;
  w->kind = kind;
  w->className = std::move(className);
  w->title = std::move(title);
  w->style = style & ~WS_VISIBLE;
  w->exStyle = exStyle;
  w->parent = parent;
  w->owner = parent ? nullptr : owner;
  w->id = id;
  w->rect = rect;
  w->topmost = (exStyle & WS_EX_TOPMOST) != 0;
  Window* raw = w.get();
  windows_[raw->handle] = std::move(w);
  if (parent) {
    parent->children.push_back(raw);
  } else {
    zOrder_.push_back(raw);
    bringToTop(raw);
  }
  return raw;
}

// ---- Focus and activation ----

void WindowManager::setFocus(Window* w) {
  if (w == focus_) return;
  if (w && !w->alive) return;
  if (w) {
    Window* top = topLevel(w);
    if (top != active_) {
      if (!activatable(top)) return;
      top->savedFocus = w;
      setActive(top);
      return;  // activation moved the focus to it (or a nested change won)
    }
  }
  if (w) topLevel(w)->savedFocus = w;
  moveFocus(w);
}

void WindowManager::moveFocus(Window* to) {
  const std::uint64_t serial = ++focusSerial_;
  Window* old = focus_;
  focus_ = to;
  if (old && old->alive) {
    host_.send(old, WM_KILLFOCUS, reinterpret_cast<Wparam>(to ? to->hwnd() : nullptr), 0);
  }
  // The window that lost the focus may have moved it on already: that change stands.
  if (serial != focusSerial_ || !to || !to->alive || focus_ != to) return;
  host_.send(to, WM_SETFOCUS, reinterpret_cast<Wparam>(old && old->alive ? old->hwnd() : nullptr),
             0);
}

void WindowManager::setActive(Window* w) {
  if (w == active_) return;
  const std::uint64_t serial = ++activationSerial_;
  Window* old = active_;
  active_ = w;
  if (w) raise(w);
  if (old && old->alive) {
    host_.send(old, WM_ACTIVATE, MakeWparam(WA_INACTIVE, 0),
               reinterpret_cast<Lparam>(w ? w->hwnd() : nullptr));
    if (serial != activationSerial_) return;  // the deactivated window took activation back
  }
  if (w && w->alive) {
    host_.send(w, WM_ACTIVATE, MakeWparam(WA_ACTIVE, 0),
               reinterpret_cast<Lparam>(old && old->alive ? old->hwnd() : nullptr));
    if (serial != activationSerial_) return;
  }
  // The keyboard focus follows: into the newly active window of this program (where it was
  // last), or away from this program's windows altogether.
  Window* target = nullptr;
  if (w && w->alive && w->kind != WindowKind::Foreign) {
    target = w;
    if (w->savedFocus && w->savedFocus->alive && !w->savedFocus->destroying &&
        isDescendant(w->savedFocus, w)) {
      target = w->savedFocus;
    }
  }
  if (focus_ && focus_->alive && target && isDescendant(focus_, w)) return;
  moveFocus(target);
}

// Activation leaves `leaving`: its owner takes it when it can, otherwise the top-most
// activatable visible window; with none, no window is active.
void WindowManager::activateNext(Window* leaving) {
  Window* next = nullptr;
  if (leaving && leaving->owner && activatable(leaving->owner) && leaving->owner->visible) {
    next = leaving->owner;
  }
  for (auto it = zOrder_.rbegin(); !next && it != zOrder_.rend(); ++it) {
    Window* t = *it;
    if (t == leaving || !t->visible || !activatable(t)) continue;
    if (leaving && t->owner == leaving) continue;
    next = t;
  }
  setActive(next);
}

void WindowManager::show(Window* w, bool activate) {
  if (!w->visible) {
    Pooled<Visibility> before(visibilityPool_);
    visibilityInto(&before.value);
    w->visible = true;
    w->style |= WS_VISIBLE;
    if (w->parent) {
      invalidateAll(w, true);
    } else {
      if (activate && activatable(w)) bringToTop(w);
      exposeAfter(before.value, w);
      invalidateAll(w, true);
    }
  }
  if (activate && !w->parent && activatable(w)) setActive(w);
}

void WindowManager::hide(Window* w) {
  if (!w->visible) return;
  if (w->parent) {
    w->visible = false;
    w->style &= ~WS_VISIBLE;
    w->update.clear();
    PooledRegion was(regionPool_);
    was.region.push_back(w->rect);
    invalidate(w->parent, was.region, true);
  } else {
    Pooled<Visibility> before(visibilityPool_);
    visibilityInto(&before.value);
    w->visible = false;
    w->style &= ~WS_VISIBLE;
    w->update.clear();
    exposeAfter(before.value, nullptr);
    if (active_ == w) activateNext(w);
  }
  // A hidden window keeps no keyboard focus: it goes to the parent (none for a top-level).
  if (focus_ && isDescendant(focus_, w)) {
    Window* to = w->parent;
    if (to && !effectivelyVisible(to)) to = nullptr;
    moveFocus(to);
  }
}

void WindowManager::markDead(Window* w) {
  for (Window* c : w->children) markDead(c);
  w->alive = false;
  w->visible = false;
  w->update.clear();
  host_.windowGone(w);
  if (focus_ == w) focus_ = nullptr;
  if (active_ == w) active_ = nullptr;
  if (capture_ == w) capture_ = nullptr;
}

bool WindowManager::destroy(Window* w) {
  if (!w || !w->alive || w->destroying) return false;
  // Working lists borrowed from a pool: WM_DESTROY may destroy other windows meanwhile.
  Pooled<std::vector<Window*>> pooledStack(windowListPool_);
  std::vector<Window*>& stack = pooledStack.value;
  stack.assign(1, w);
  while (!stack.empty()) {
    Window* x = stack.back();
    stack.pop_back();
    x->destroying = true;
    for (Window* c : x->children) stack.push_back(c);
  }
  // Hidden first: activation and the focus move away while the window still exists.
  hide(w);
  if (active_ == w) activateNext(w);
  if (focus_ && isDescendant(focus_, w)) moveFocus(nullptr);
  // Owned windows (a message box over a dialog) go with their owner.
  if (!w->parent) {
    for (;;) {
      Window* owned = nullptr;
      for (Window* t : zOrder_) {
        if (t->owner == w && t->alive && !t->destroying) {
          owned = t;
          break;
        }
      }
      if (!owned) break;
      destroy(owned);
    }
  }
  // WM_DESTROY to the window, then its children, while all of them still exist.
  Pooled<std::vector<Window*>> pooledOrder(windowListPool_), pooledWalk(windowListPool_);
  std::vector<Window*>& order = pooledOrder.value;
  std::vector<Window*>& walk = pooledWalk.value;
  order.clear();
  walk.assign(1, w);
  while (!walk.empty()) {
    Window* x = walk.back();
    walk.pop_back();
    order.push_back(x);
    for (auto it = x->children.rbegin(); it != x->children.rend(); ++it) walk.push_back(*it);
  }
  for (Window* x : order) host_.send(x, WM_DESTROY, 0, 0);
  if (w->parent) {
    Window* p = w->parent;
    p->children.erase(std::remove(p->children.begin(), p->children.end(), w), p->children.end());
  }
  markDead(w);
  zOrder_.erase(std::remove(zOrder_.begin(), zOrder_.end(), w), zOrder_.end());
  for (Window* t : zOrder_) {
    if (t->owner == w) t->owner = nullptr;
  }
  // Full screen is the window's: the shell brings its task bar back when the window goes.
  if (harness::TopLevelDestroyed(shell_.state, w->handle)) syncShellBar(harness::ShellBar::TaskBar);
  return true;
}

// ---- Painting everything, z-order at the bottom, the task bar ----

void WindowManager::repaintAll() {
  fillDesktop(desktopVisible());
  for (Window* t : zOrder_) invalidateAll(t, true);
}

void WindowManager::lower(Window* w) {
  exposing(nullptr, [&] {
    zOrder_.erase(std::remove(zOrder_.begin(), zOrder_.end(), w), zOrder_.end());
    zOrder_.insert(zOrder_.begin(), w);
    w->topmost = false;
  });
}

void WindowManager::syncShellBar(harness::ShellBar bar) {
  const bool taskBar = bar == harness::ShellBar::TaskBar;
  Window* w = taskBar ? shell_.taskBar : shell_.sipButton;
  if (!w->alive) return;
  if (taskBar ? shell_.state.taskBarVisible : shell_.state.sipButtonVisible) {
    show(w, false);
  } else {
    hide(w);
  }
}

}  // namespace emu
