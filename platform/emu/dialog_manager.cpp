#include "platform/emu/dialog_manager.h"

#include <algorithm>

#include "harness/platform_constants.h"
#include "platform/emu/device_constants.h"
#include "platform/emu/resources.h"

namespace emu {

using namespace harness;

DialogManager::DialogManager(Host& host, WindowManager& wm, Gdi& gdi)
    : host_(host), wm_(wm), gdi_(gdi) {
  boxes_.reserve(4);
  pressed_.reserve(4);
  ended_.reserve(4);  // a test's dialog ends on the key path
}

namespace {

// Messages whose dialog-procedure result is the message's result; for the others a handled
// message answers with DWL_MSGRESULT.
bool ReturnsDirectly(std::uint32_t message) {
  return message == WM_INITDIALOG || (message >= 0x0132 && message <= 0x0138) ||  // WM_CTLCOLOR*
         message == 0x0039 ||                                                     // WM_COMPAREITEM
         message == 0x002E || message == 0x002F ||  // WM_VKEYTOITEM, WM_CHARTOITEM
         message == 0x0037;                         // WM_QUERYDRAGICON
}

std::u16string PredefinedClassName(std::uint16_t atom) {
  switch (atom) {
    case 0x80:
      return u"button";
    case 0x81:
      return u"edit";
    case 0x82:
      return u"static";
    case 0x83:
      return u"listbox";
    case 0x84:
      return u"scrollbar";
    case 0x85:
      return u"combobox";
    default:
      return u"";
  }
}

}  // namespace

Lresult DialogManager::send(Window* w, std::uint32_t message, Wparam wParam, Lparam lParam) {
  if (!w || !w->alive) return 0;
  switch (w->kind) {
    case WindowKind::Dialog:
      return dialogProc(w, message, wParam, lParam);
    case WindowKind::Button:
      return buttonProc(w, message, wParam, lParam);
    case WindowKind::Static:
      return staticProc(w, message, wParam, lParam);
    case WindowKind::MessageBox:
      return boxProc(w, message, wParam, lParam);
    case WindowKind::Program:
      return wm_.defWindowProc(w->hwnd(), message, wParam, lParam);
    case WindowKind::Foreign:
    case WindowKind::ShellBar:
    case WindowKind::MenuBar:
      return 0;
  }
  return 0;
}

// The dialog class's window procedure: the dialog procedure first, the class's own handling
// when it returns 0.
Lresult DialogManager::dialogProc(Window* w, std::uint32_t message, Wparam wParam, Lparam lParam) {
  if (w->dlgProc) {
    ++w->dlgProcDepth;
    const std::intptr_t handled = w->dlgProc(w->hwnd(), message, wParam, lParam);
    --w->dlgProcDepth;
    if (handled != 0) return ReturnsDirectly(message) ? handled : w->dwlMsgResult;
    if (!w->alive) return 0;
  }
  return dialogDefault(w, message, wParam, lParam);
}

Lresult DialogManager::dialogDefault(Window* w, std::uint32_t message, Wparam wParam,
                                     Lparam lParam) {
  switch (message) {
    case WM_CLOSE:
      host_.post(w->hwnd(), WM_COMMAND, MakeWparam(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<Lparam>(wm_.childWithId(w->hwnd(), IDCANCEL)));
      return 0;
    default:
      return wm_.defWindowProc(w->hwnd(), message, wParam, lParam);
  }
}

Lresult DialogManager::buttonProc(Window* w, std::uint32_t message, Wparam wParam, Lparam lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // the face covers everything
    case WM_PAINT: {
      PaintStruct ps;
      Hdc dc = wm_.beginPaint(w->hwnd(), &ps);
      if (dc) {
        Rect r{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
        const bool isDefault = (w->style & 0x0F) == BS_DEFPUSHBUTTON;
        Hbrush frame = gdi_.CreateSolidBrush(Rgb(0x40, 0x40, 0x40));
        Hbrush face =
            gdi_.CreateSolidBrush(pressed(w) ? Rgb(0x80, 0x80, 0x80) : Rgb(0xE0, 0xE0, 0xE0));
        gdi_.FillRect(dc, &r, frame);
        const int border = isDefault ? 2 : 1;
        Rect inner{r.left + border, r.top + border, r.right - border, r.bottom - border};
        gdi_.FillRect(dc, &inner, face);
        gdi_.SetBkMode(dc, TRANSPARENT);
        gdi_.SetTextColor(dc, pressed(w) ? Rgb(0xFF, 0xFF, 0xFF) : Rgb(0, 0, 0));
        gdi_.DrawTextW(dc, w->title.c_str(), -1, &inner, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        gdi_.DeleteObject(face);
        gdi_.DeleteObject(frame);
      }
      wm_.endPaint(&ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
      wm_.setFocus(w);
      if (!w->alive) return 0;
      setPressed(w, true);
      wm_.setCapture(w);
      wm_.invalidateAll(w, false);
      return 0;
    case WM_LBUTTONUP: {
      if (wm_.capture() == w) wm_.setCapture(nullptr);
      if (!pressed(w)) return 0;
      setPressed(w, false);
      wm_.invalidateAll(w, false);
      const int x = static_cast<std::int16_t>(LoWord(static_cast<std::uintptr_t>(lParam)));
      const int y = static_cast<std::int16_t>(HiWord(static_cast<std::uintptr_t>(lParam)));
      const bool inside =
          x >= 0 && y >= 0 && x < w->rect.right - w->rect.left && y < w->rect.bottom - w->rect.top;
      if (inside && w->parent) {
        send(w->parent, WM_COMMAND, MakeWparam(static_cast<std::uint16_t>(w->id), BN_CLICKED),
             reinterpret_cast<Lparam>(w->hwnd()));
      }
      return 0;
    }
    case WM_KILLFOCUS:
      if (pressed(w)) {
        setPressed(w, false);
        wm_.invalidateAll(w, false);
      }
      return 0;
    case WM_SETTEXT:
      wm_.defWindowProc(w->hwnd(), message, wParam, lParam);
      wm_.invalidateAll(w, false);
      return 1;
    default:
      return wm_.defWindowProc(w->hwnd(), message, wParam, lParam);
  }
}

Lresult DialogManager::staticProc(Window* w, std::uint32_t message, Wparam wParam, Lparam lParam) {
  if (message == WM_PAINT) {
    PaintStruct ps;
    Hdc dc = wm_.beginPaint(w->hwnd(), &ps);
    if (dc) {
      Rect r{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
      gdi_.SetBkMode(dc, TRANSPARENT);
      gdi_.SetTextColor(dc, Rgb(0, 0, 0));
      const std::uint32_t align = (w->style & 0x3) == 1 ? DT_CENTER : 0;
      gdi_.DrawTextW(dc, w->title.c_str(), -1, &r, align);
    }
    wm_.endPaint(&ps);
    return 0;
  }
  if (message == WM_SETTEXT) {
    wm_.defWindowProc(w->hwnd(), message, wParam, lParam);
    wm_.invalidateAll(w, true);
    return 1;
  }
  return wm_.defWindowProc(w->hwnd(), message, wParam, lParam);
}

Lresult DialogManager::boxProc(Window* w, std::uint32_t message, Wparam wParam, Lparam lParam) {
  switch (message) {
    case WM_PAINT: {
      PaintStruct ps;
      Hdc dc = wm_.beginPaint(w->hwnd(), &ps);
      if (dc) {
        const int width = w->rect.right - w->rect.left;
        const int height = w->rect.bottom - w->rect.top;
        Rect all{0, 0, width, height};
        Rect caption{1, 1, width - 1, kBoxCaptionHeight};
        Rect body{1, kBoxCaptionHeight, width - 1, height - 1};
        Hbrush frame = gdi_.CreateSolidBrush(Rgb(0, 0, 0));
        Hbrush bar = gdi_.CreateSolidBrush(Rgb(0, 0, 0x80));
        gdi_.FillRect(dc, &all, frame);
        gdi_.FillRect(dc, &caption, bar);
        gdi_.FillRect(dc, &body, gdi_.GetStockObject(WHITE_BRUSH));
        gdi_.DeleteObject(bar);
        gdi_.DeleteObject(frame);
        gdi_.SetBkMode(dc, TRANSPARENT);
        gdi_.SetTextColor(dc, Rgb(0xFF, 0xFF, 0xFF));
        Rect captionText{caption.left + 6, caption.top, caption.right, caption.bottom};
        gdi_.DrawTextW(dc, w->title.c_str(), -1, &captionText, DT_VCENTER | DT_SINGLELINE);
        gdi_.SetTextColor(dc, Rgb(0, 0, 0));
        Rect text{body.left + 6, body.top + 8, body.right - 6, height - kBoxButtonHeight - 12};
        const Box* shown = boxOf(w);
        gdi_.DrawTextW(dc, shown ? shown->text.c_str() : u"", -1, &text, DT_CENTER);
      }
      wm_.endPaint(&ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_COMMAND: {
      const int id = LoWord(wParam);
      Box* box = boxOf(w);
      if (box && (id == IDCANCEL || (id == IDOK && box->hasOk))) {
        if (!box->answer) box->answer = id;
      }
      return 0;
    }
    case WM_CLOSE:
      if (Box* box = boxOf(w); box && !box->answer) box->answer = IDCANCEL;
      return 0;
    case WM_KEYDOWN:
      if (Box* box = boxOf(w); box && !box->answer) {
        if (wParam == VK_RETURN && box->hasOk) box->answer = IDOK;
        if (wParam == VK_ESCAPE) box->answer = IDCANCEL;
      }
      return 0;
    default:
      return wm_.defWindowProc(w->hwnd(), message, wParam, lParam);
  }
}

// ---- Dialogs ----

Hwnd DialogManager::createDialog(const void* dialogTemplate, Hwnd parent, DlgProc dialogProc,
                                 Lparam initParam) {
  if (!dialogTemplate) return nullptr;
  const auto t = ParseDialogTemplate(dialogTemplate);
  if (!t) return nullptr;
  Window* p = parent ? wm_.live(parent) : nullptr;
  const bool child = (t->style & WS_CHILD) != 0 && p;
  const int width = t->cx * kPixelsPerDluX;
  const int height = t->cy * kPixelsPerDluY;
  int x = t->x * kPixelsPerDluX;
  int y = t->y * kPixelsPerDluY;
  if ((t->style & DS_CENTER) && !child) {
    x = (wm_.screenWidth() - width) / 2;
    y = (wm_.screenHeight() - height) / 2;
  } else if (p && !child) {
    const Point o = wm_.clientOrigin(p);
    x += o.x;
    y += o.y;
  }
  Window* d = wm_.newWindow(WindowKind::Dialog, u"Dialog", t->title, t->style, t->exStyle,
                            child ? p : nullptr, child ? nullptr : wm_.topLevel(p), 0,
                            Rect{x, y, x + width, y + height});
  d->dlgProc = dialogProc;
  for (const DialogItemTemplate& item : t->items) {
    std::u16string cls;
    if (const auto* atom = std::get_if<std::uint16_t>(&item.windowClass)) {
      cls = PredefinedClassName(*atom);
    } else {
      cls = std::get<std::u16string>(item.windowClass);
    }
    std::u16string title;
    if (const auto* text = std::get_if<std::u16string>(&item.title)) title = *text;
    const Rect r{item.x * kPixelsPerDluX, item.y * kPixelsPerDluY,
                 (item.x + item.cx) * kPixelsPerDluX, (item.y + item.cy) * kPixelsPerDluY};
    const auto kind = BuiltInClass(cls);
    // Controls of classes the emulator does not draw still exist (ids, focus, navigation).
    Window* c = wm_.newWindow(kind.value_or(WindowKind::Program), cls, title, item.style | WS_CHILD,
                              item.exStyle, d, nullptr, item.id, r);
    if (item.style & WS_VISIBLE) wm_.show(c, false);
  }
  Window* firstTabStop = nullptr;
  for (Window* c : d->children) {
    if ((c->style & WS_TABSTOP) && c->visible && !(c->style & WS_DISABLED)) {
      firstTabStop = c;
      break;
    }
  }
  const Lresult init =
      send(d, WM_INITDIALOG,
           reinterpret_cast<Wparam>(firstTabStop ? firstTabStop->hwnd() : nullptr), initParam);
  if (!d->alive) return nullptr;
  if (init != 0) {
    // The default focus: the first tab-stop control, or the dialog itself without one.
    Window* target = (firstTabStop && firstTabStop->alive) ? firstTabStop : d;
    d->savedFocus = target;
    wm_.setFocus(target);
    if (!d->alive) return nullptr;
  }
  if ((t->style & WS_VISIBLE) && !d->visible) wm_.show(d, !child);
  return d->alive ? d->hwnd() : nullptr;
}

int DialogManager::endDialog(Hwnd dialog, std::intptr_t result) {
  Window* d = wm_.live(dialog);
  if (!d) return 0;
  std::erase_if(ended_, [&](const auto& e) { return e.first == d; });
  ended_.emplace_back(d, result);
  wm_.hide(d);
  return 1;
}

int DialogManager::isDialogMessage(Hwnd dialog, Msg* msg) {
  Window* d = wm_.live(dialog);
  if (!d || !msg) return 0;
  Window* target = wm_.live(msg->hwnd);
  if (!target || !wm_.isDescendant(target, d)) return 0;
  const bool keyMessage = msg->message >= WM_KEYDOWN && msg->message <= 0x0108;
  if (keyMessage && msg->message == WM_KEYDOWN) {
    const Wparam vk = msg->wParam;
    if (vk == VK_ESCAPE) {
      Hwnd cancel = wm_.childWithId(dialog, IDCANCEL);
      send(d, WM_COMMAND, MakeWparam(IDCANCEL, BN_CLICKED), reinterpret_cast<Lparam>(cancel));
      return 1;
    }
    if (vk == VK_RETURN) {
      Window* def = nullptr;
      for (Window* c : d->children) {
        if (c->alive && c->kind == WindowKind::Button && (c->style & 0x0F) == BS_DEFPUSHBUTTON) {
          def = c;
          break;
        }
      }
      const auto id = static_cast<std::uint16_t>(def ? def->id : IDOK);
      send(d, WM_COMMAND, MakeWparam(id, BN_CLICKED),
           reinterpret_cast<Lparam>(def ? def->hwnd() : wm_.childWithId(dialog, IDOK)));
      return 1;
    }
    if (vk == VK_TAB || vk == VK_LEFT || vk == VK_UP || vk == VK_RIGHT || vk == VK_DOWN) {
      std::vector<Window*> stops;
      for (Window* c : d->children) {
        if (c->alive && c->visible && (c->style & WS_TABSTOP) && !(c->style & WS_DISABLED)) {
          stops.push_back(c);
        }
      }
      if (!stops.empty()) {
        const bool backwards =
            (vk == VK_TAB && (host_.threadKeyDown(VK_SHIFT) || host_.threadKeyDown(0xA0) ||
                              host_.threadKeyDown(0xA1))) ||
            vk == VK_LEFT || vk == VK_UP;
        const auto at = std::find(stops.begin(), stops.end(), wm_.focus());
        std::size_t index = 0;
        if (at == stops.end()) {
          index = backwards ? stops.size() - 1 : 0;
        } else {
          const std::size_t cur = static_cast<std::size_t>(at - stops.begin());
          index = backwards ? (cur + stops.size() - 1) % stops.size() : (cur + 1) % stops.size();
        }
        wm_.setFocus(stops[index]);
      }
      return 1;
    }
  }
  host_.dispatch(msg);
  return 1;
}

Lresult DialogManager::defDlgProc(Hwnd dialog, std::uint32_t message, Wparam wParam,
                                  Lparam lParam) {
  Window* d = wm_.live(dialog);
  if (!d) return 0;
  if (d->kind != WindowKind::Dialog) return wm_.defWindowProc(dialog, message, wParam, lParam);
  // Called from inside the dialog procedure: the class's own processing only, or the
  // procedure would be asked again about the message it is handling.
  if (d->dlgProcDepth > 0) return dialogDefault(d, message, wParam, lParam);
  return dialogProc(d, message, wParam, lParam);
}

// ---- Message boxes ----

int DialogManager::messageBox(Hwnd owner, const Wchar* text, const Wchar* caption,
                              std::uint32_t type) {
  Window* ownerWindow = wm_.topLevel(wm_.live(owner));
  const std::u16string boxCaption = caption ? caption : u"";
  const std::u16string boxText = text ? text : u"";
  const std::size_t recordIndex = host_.boxShown(boxCaption, boxText);

  const int buttons = static_cast<int>(type & 0x0F);
  const bool hasOk = buttons == MB_OK || buttons == MB_OKCANCEL;
  const bool hasCancel = buttons != MB_OK;
  const int width = std::max(120, wm_.screenWidth() - 20);
  const int height = 120;
  const int x = (wm_.screenWidth() - width) / 2;
  const int y = std::max(0, (wm_.screenHeight() - height) / 2);
  Window* box =
      wm_.newWindow(WindowKind::MessageBox, u"MessageBox", boxCaption, WS_POPUP | WS_CAPTION,
                    WS_EX_TOPMOST, nullptr, ownerWindow, 0, Rect{x, y, x + width, y + height});
  box->topmost = true;
  const int count = (hasOk ? 1 : 0) + (hasCancel ? 1 : 0);
  const int gap = 10;
  int bx = (width - (count * kBoxButtonWidth + (count - 1) * gap)) / 2;
  const int by = height - kBoxButtonHeight - 8;
  if (hasOk) {
    wm_.createWindow(0, u"button", u"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, bx,
                     by, kBoxButtonWidth, kBoxButtonHeight, box->hwnd(), IDOK);
    bx += kBoxButtonWidth + gap;
  }
  if (hasCancel) {
    wm_.createWindow(0, u"button", u"Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP, bx, by,
                     kBoxButtonWidth, kBoxButtonHeight, box->hwnd(), IDCANCEL);
  }
  boxes_.push_back(Box{box, std::nullopt, hasOk, boxText});
  struct PopBox {
    std::vector<Box>& boxes;
    Window* box;
    ~PopBox() {
      boxes.erase(
          std::remove_if(boxes.begin(), boxes.end(), [&](const Box& b) { return b.window == box; }),
          boxes.end());
    }
  } pop{boxes_, box};
  // Boxes shown meanwhile may move the records: this one is looked up each time.
  const auto answer = [&]() -> std::optional<int> {
    const Box* b = boxOf(box);
    return b ? b->answer : std::nullopt;
  };

  box->savedFocus = box;
  wm_.show(box, true);

  bool quit = false;
  int quitCode = 0;
  while (box->alive && !answer()) {
    Msg msg;
    if (host_.getMessage(&msg) == 0) {
      quit = true;
      quitCode = static_cast<int>(msg.wParam);
      break;
    }
    Window* target = wm_.live(msg.hwnd);
    if (msg.message == WM_KEYDOWN && target && wm_.isDescendant(target, box) &&
        (msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE)) {
      boxProc(box, WM_KEYDOWN, msg.wParam, msg.lParam);
      continue;
    }
    host_.dispatch(&msg);
  }
  const int result = box->alive ? answer().value_or(0) : 0;
  if (box->alive) wm_.destroy(box);
  if (result != 0) host_.boxAnswered(recordIndex, result);
  if (quit) host_.postQuit(quitCode);
  return result;
}

bool DialogManager::answerMessageBox(int answer) {
  for (auto it = boxes_.rbegin(); it != boxes_.rend(); ++it) {
    Box& box = *it;
    if (!box.window->alive || box.answer) continue;
    if (answer != IDCANCEL && !(answer == IDOK && box.hasOk)) return false;
    box.answer = answer;
    // Wakes the box's loop, which may be waiting for a message.
    host_.post(box.window->hwnd(), WM_NULL, 0, 0);
    return true;
  }
  return false;
}

bool DialogManager::messageBoxShown() const {
  for (const Box& box : boxes_) {
    if (box.window->alive && !box.answer) return true;
  }
  return false;
}

DialogManager::Box* DialogManager::boxOf(const Window* w) {
  for (Box& box : boxes_) {
    if (box.window == w) return &box;
  }
  return nullptr;
}

bool DialogManager::pressed(const Window* button) const {
  return std::find(pressed_.begin(), pressed_.end(), button) != pressed_.end();
}

void DialogManager::setPressed(const Window* button, bool pressed) {
  std::erase(pressed_, button);
  if (pressed) pressed_.push_back(button);
}

std::optional<std::intptr_t> DialogManager::dialogResult(Hwnd dialog) const {
  const Window* d = wm_.get(dialog);
  for (const auto& [window, result] : ended_) {
    if (window == d) return result;
  }
  return std::nullopt;
}

void DialogManager::windowGone(const Window* w) {
  setPressed(w, false);
  std::erase_if(ended_, [&](const auto& e) { return e.first == w; });
}

}  // namespace emu
