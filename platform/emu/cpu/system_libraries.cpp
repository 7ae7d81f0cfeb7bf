#include "platform/emu/cpu/system_libraries.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "harness/ascii.h"
#include "harness/platform_constants.h"
#include "platform/emu/resources.h"
#include "platform/handset/system_api.h"

namespace emu::cpu {

using namespace harness;
namespace sys = handset::sys;

namespace {

// Guest procedures handed to the device: each slot is a distinct host function.
constexpr std::size_t kProcSlots = 64;
// Module handle of the shell library (the core library's is the device's).
constexpr std::uint32_t kShellModule = 0x7C100000;
// Drawing handles at or above this are mapped (the device's may not fit in 32 bits).
constexpr std::uint32_t kMappedHandle = 0x80000000u;
// The window procedure slot of a window, and the dialog procedure slot of a dialog.
constexpr int kGwlWndProc = -4;
constexpr int kDwlDlgProc = 4;

SystemLibraries::Impl* g_current = nullptr;

}  // namespace

struct SystemLibraries::Impl {
  Impl(Cpu& c, Platform& p) : cpu(c), os(p), heap(kHeapBase, kHeapSize) {}

  Cpu& cpu;
  Platform& os;
  GuestHeap heap;
  std::uint32_t guestInstance = kImageBase;
  Hinstance hostInstance = nullptr;
  std::vector<ResourcePlacement> resources;
  std::unordered_map<std::string, std::uint32_t> thunks;  // "library!name" -> address

  // Drawing handles above 31 bits, mapped both ways.
  std::unordered_map<std::uintptr_t, std::uint32_t> gdiToGuest;
  std::vector<std::uintptr_t> gdiToHost;

  std::array<std::uint32_t, kProcSlots> procSlots{};   // window and dialog procedures
  std::array<std::uint32_t, kProcSlots> hookSlots{};   // hook procedures
  std::array<std::uint32_t, kProcSlots> timerSlots{};  // timer procedures

  SystemLibraries* self = nullptr;
  Hmodule coreModule = nullptr;

  std::uint32_t a(int i) { return cpu.arg(i); }

  // ---- Faults of the caller ----
  [[noreturn]] void bad(const char* what, std::uint32_t address) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%08x", address);
    cpu.fail(std::string(what) + " " + text);
  }

  // ---- Memory ----
  template <typename T>
  T* record(std::uint32_t address, const char* what) {
    if (address == 0) return nullptr;
    std::uint8_t* p = cpu.host(address, sizeof(T));
    if (!p || (address & 3) != 0) bad(what, address);
    return reinterpret_cast<T*>(p);
  }
  // A NUL-terminated string in guest memory, null for 0.
  const Wchar* str(std::uint32_t address) {
    if (address == 0) return nullptr;
    if ((address & 1) != 0) bad("misaligned string at", address);
    for (std::uint32_t at = address;; at += 2) {
      const std::uint8_t* p = cpu.host(at, 2);
      if (!p) bad("unterminated or unmapped string at", address);
      if (p[0] == 0 && p[1] == 0) break;
    }
    return reinterpret_cast<const Wchar*>(cpu.host(address, 2));
  }
  // A resource name or type: a number below 0x10000 travels as itself.
  const Wchar* name(std::uint32_t address) {
    if ((address >> 16) == 0) return MakeIntResource(static_cast<std::uint16_t>(address));
    return str(address);
  }
  Wchar* buffer(std::uint32_t address, std::uint32_t units) {
    if (address == 0) return nullptr;
    std::uint8_t* p = cpu.host(address, units * 2);
    if (!p || (address & 1) != 0) bad("unwritable buffer at", address);
    return reinterpret_cast<Wchar*>(p);
  }
  std::uint32_t copyString(std::u16string_view text) {
    const auto bytes = static_cast<std::uint32_t>((text.size() + 1) * 2);
    const std::uint32_t address = heap.allocate(bytes);
    if (address == 0) cpu.fail("the guest's heap is exhausted");
    std::uint8_t* p = cpu.host(address, bytes);
    std::memcpy(p, text.data(), text.size() * 2);
    p[bytes - 2] = p[bytes - 1] = 0;
    return address;
  }

  // ---- Handles ----
  static Hwnd wnd(std::uint32_t h) { return reinterpret_cast<Hwnd>(std::uintptr_t{h}); }
  static std::uint32_t g32(const void* h) {
    const auto v = reinterpret_cast<std::uintptr_t>(h);
    // A handle the device hands out always fits; anything else is a host pointer.
    return v <= 0xffffffffu ? static_cast<std::uint32_t>(v) : 0;
  }
  template <typename H>
  static H plain(std::uint32_t h) {
    return reinterpret_cast<H>(std::uintptr_t{h});
  }
  std::uint32_t gdiGuest(const void* handle) {
    const auto h = reinterpret_cast<std::uintptr_t>(handle);
    if (h < kMappedHandle) return static_cast<std::uint32_t>(h);
    const auto it = gdiToGuest.find(h);
    if (it != gdiToGuest.end()) return it->second;
    const auto g = kMappedHandle | static_cast<std::uint32_t>(gdiToHost.size());
    gdiToHost.push_back(h);
    gdiToGuest.emplace(h, g);
    return g;
  }
  template <typename H>
  H gdiHost(std::uint32_t g) {
    if (g < kMappedHandle) return plain<H>(g);
    const std::uint32_t index = g & ~kMappedHandle;
    // An unknown handle stays one the device refuses.
    return reinterpret_cast<H>(index < gdiToHost.size() ? gdiToHost[index] : ~std::uintptr_t{0});
  }
  Hinstance instance(std::uint32_t g) {
    return g == guestInstance ? hostInstance : plain<Hinstance>(g);
  }
  std::uint32_t guestInstanceOf(Hinstance h) { return h == hostInstance ? guestInstance : g32(h); }

  // ---- Procedures ----
  static std::size_t slotOf(std::array<std::uint32_t, kProcSlots>& slots, std::uint32_t proc,
                            Impl& self) {
    for (std::size_t i = 0; i < slots.size(); ++i) {
      if (slots[i] == proc) return i;
      if (slots[i] == 0) {
        slots[i] = proc;
        return i;
      }
    }
    self.cpu.fail("more than 64 distinct guest procedures");
  }
  DlgProc hostProc(std::uint32_t proc);
  std::uint32_t guestProc(DlgProc proc) const;
  HookProc hostHook(std::uint32_t proc);
  TimerProc hostTimer(std::uint32_t proc);
  std::uint32_t guestTimer(TimerProc proc) const;

  // ---- Messages ----
  // A message the guest sends or hands over, with its parameters as the host takes them; the
  // guest memory a pointer parameter points to is used in place.
  struct HostParams {
    Wparam w;
    Lparam l;
  };
  HostParams toHost(std::uint32_t message, std::uint32_t w, std::uint32_t l) {
    HostParams p{w, static_cast<Lparam>(static_cast<std::int32_t>(l))};
    switch (message) {
      case WM_SETTEXT:
        p.l = reinterpret_cast<Lparam>(str(l));
        break;
      case WM_GETTEXT:
        p.l = reinterpret_cast<Lparam>(buffer(l, w));
        break;
      case WM_ERASEBKGND:
        p.w = reinterpret_cast<Wparam>(gdiHost<Hdc>(w));
        break;
      case WM_TIMER:
        p.l = reinterpret_cast<Lparam>(hostTimer(l));
        break;
      default:
        if (message >= 0x0132 && message <= 0x0138) {  // WM_CTLCOLOR*: the surface
          p.w = reinterpret_cast<Wparam>(gdiHost<Hdc>(w));
        }
    }
    return p;
  }
  // A result the host returns for a message the guest sent.
  std::uint32_t resultToGuest(std::uint32_t message, Lresult r) {
    if (message >= 0x0132 && message <= 0x0138) return gdiGuest(reinterpret_cast<void*>(r));
    return static_cast<std::uint32_t>(r);
  }
  // A host parameter that is a plain value: a value that does not fit in 32 bits can only be a
  // host pointer, and never reaches the guest.
  static std::uint32_t value(std::intptr_t v) {
    if (v < INT32_MIN || v > static_cast<std::intptr_t>(UINT32_MAX)) return 0;
    return static_cast<std::uint32_t>(v);
  }

  Lresult callProc(std::uint32_t proc, Hwnd window, std::uint32_t message, Wparam w, Lparam l);
  Msg msgToHost(std::uint32_t address);
  void msgToGuest(const Msg& m, std::uint32_t address);
};

// ---- Trampolines: one host function per slot ----

namespace {

template <std::size_t N>
std::intptr_t ProcTrampoline(Hwnd window, std::uint32_t message, Wparam w, Lparam l) {
  if (!g_current) return 0;  // the program is gone
  SystemLibraries::Impl& s = *g_current;
  return s.callProc(s.procSlots[N], window, message, w, l);
}

template <std::size_t N>
Lresult HookTrampoline(int code, Wparam w, Lparam l) {
  if (!g_current || g_current->cpu.stopped()) return 0;
  SystemLibraries::Impl& s = *g_current;
  const auto* host = reinterpret_cast<const KbdHookRecord*>(l);
  std::uint32_t record = 0;
  if (host) {
    record = s.heap.allocate(sizeof(sys::KbdLlHookStruct));
    if (record == 0) s.cpu.fail("the guest's heap is exhausted");
    const sys::KbdLlHookStruct r{host->vkCode, host->scanCode, host->flags, host->time,
                                 static_cast<std::uint32_t>(host->extraInfo)};
    s.cpu.write(record, &r, sizeof r);
  }
  struct Free {
    SystemLibraries::Impl& s;
    std::uint32_t a;
    ~Free() { s.heap.release(a); }
  } free{s, record};
  return static_cast<std::int32_t>(s.cpu.call(
      s.hookSlots[N], {static_cast<std::uint32_t>(code), static_cast<std::uint32_t>(w), record}));
}

template <std::size_t N>
void TimerTrampoline(Hwnd window, std::uint32_t message, std::uintptr_t id, std::uint32_t time) {
  if (!g_current) return;
  SystemLibraries::Impl& s = *g_current;
  s.cpu.call(s.timerSlots[N],
             {SystemLibraries::Impl::g32(window), message, static_cast<std::uint32_t>(id), time});
}

template <std::size_t... N>
constexpr std::array<DlgProc, sizeof...(N)> ProcTable(std::index_sequence<N...>) {
  return {&ProcTrampoline<N>...};
}
template <std::size_t... N>
constexpr std::array<HookProc, sizeof...(N)> HookTable(std::index_sequence<N...>) {
  return {&HookTrampoline<N>...};
}
template <std::size_t... N>
constexpr std::array<TimerProc, sizeof...(N)> TimerTable(std::index_sequence<N...>) {
  return {&TimerTrampoline<N>...};
}
constexpr auto kProcTrampolines = ProcTable(std::make_index_sequence<kProcSlots>());
constexpr auto kHookTrampolines = HookTable(std::make_index_sequence<kProcSlots>());
constexpr auto kTimerTrampolines = TimerTable(std::make_index_sequence<kProcSlots>());

}  // namespace

DlgProc SystemLibraries::Impl::hostProc(std::uint32_t proc) {
  if (proc == 0) return nullptr;
  return kProcTrampolines[slotOf(procSlots, proc, *this)];
}

std::uint32_t SystemLibraries::Impl::guestProc(DlgProc proc) const {
  for (std::size_t i = 0; i < kProcSlots; ++i) {
    if (kProcTrampolines[i] == proc) return procSlots[i];
  }
  return 0;
}

HookProc SystemLibraries::Impl::hostHook(std::uint32_t proc) {
  if (proc == 0) return nullptr;
  return kHookTrampolines[slotOf(hookSlots, proc, *this)];
}

TimerProc SystemLibraries::Impl::hostTimer(std::uint32_t proc) {
  if (proc == 0) return nullptr;
  return kTimerTrampolines[slotOf(timerSlots, proc, *this)];
}

std::uint32_t SystemLibraries::Impl::guestTimer(TimerProc proc) const {
  for (std::size_t i = 0; i < kProcSlots; ++i) {
    if (kTimerTrampolines[i] == proc) return timerSlots[i];
  }
  return 0;
}

Lresult SystemLibraries::Impl::callProc(std::uint32_t proc, Hwnd window, std::uint32_t message,
                                        Wparam w, Lparam l) {
  if (cpu.stopped()) return 0;
  const std::uint32_t hwnd = g32(window);
  std::uint32_t gw = value(static_cast<std::intptr_t>(w));
  std::uint32_t gl = value(l);
  std::uint32_t scratch = 0;
  struct Free {
    GuestHeap& heap;
    std::uint32_t& a;
    ~Free() { heap.release(a); }
  } free{heap, scratch};
  switch (message) {
    case WM_SETTEXT:
      gl = scratch = l ? copyString(reinterpret_cast<const Wchar*>(l)) : 0;
      break;
    case WM_GETTEXT: {
      if (l == 0 || w == 0) {
        gl = 0;
        break;
      }
      const auto units = static_cast<std::uint32_t>(std::min<Wparam>(w, 0x100000));
      gl = scratch = heap.allocate(units * 2);
      if (scratch == 0) cpu.fail("the guest's heap is exhausted");
      const auto r = static_cast<std::int32_t>(cpu.call(proc, {hwnd, message, gw, gl}));
      const std::uint32_t copied =
          std::min<std::uint32_t>(units, static_cast<std::uint32_t>(std::max(r, 0)) + 1);
      std::memcpy(reinterpret_cast<Wchar*>(l), cpu.host(scratch, units * 2), copied * 2);
      reinterpret_cast<Wchar*>(l)[std::min(copied, units) - 1] = 0;
      return r;
    }
    case WM_ERASEBKGND:
      gw = gdiGuest(reinterpret_cast<void*>(w));
      break;
    case WM_TIMER:
      gl = guestTimer(reinterpret_cast<TimerProc>(l));
      break;
    default:
      if (message >= 0x0132 && message <= 0x0138) gw = gdiGuest(reinterpret_cast<void*>(w));
  }
  const std::uint32_t r = cpu.call(proc, {hwnd, message, gw, gl});
  if (message >= 0x0132 && message <= 0x0138) return reinterpret_cast<Lresult>(gdiHost<void*>(r));
  return static_cast<std::int32_t>(r);
}

Msg SystemLibraries::Impl::msgToHost(std::uint32_t address) {
  const sys::Msg* g = record<const sys::Msg>(address, "unreadable MSG at");
  Msg m;
  if (!g) return m;
  m.hwnd = wnd(g->hwnd);
  m.message = g->message;
  const HostParams p = toHost(g->message, g->wParam, static_cast<std::uint32_t>(g->lParam));
  m.wParam = p.w;
  m.lParam = p.l;
  m.time = g->time;
  m.pt = {g->pt.x, g->pt.y};
  return m;
}

void SystemLibraries::Impl::msgToGuest(const Msg& m, std::uint32_t address) {
  sys::Msg* g = record<sys::Msg>(address, "unwritable MSG at");
  if (!g) return;
  g->hwnd = g32(m.hwnd);
  g->message = m.message;
  g->wParam = value(static_cast<std::intptr_t>(m.wParam));
  g->lParam = static_cast<std::int32_t>(value(m.lParam));
  if (m.message == WM_TIMER) {
    g->lParam = static_cast<std::int32_t>(guestTimer(reinterpret_cast<TimerProc>(m.lParam)));
  }
  g->time = m.time;
  g->pt = {m.pt.x, m.pt.y};
}

// ---- The exports ----

namespace {

using S = SystemLibraries::Impl;
using Fn = std::uint32_t (*)(S&);

std::uint32_t I(int v) { return static_cast<std::uint32_t>(v); }
int Si(std::uint32_t v) { return static_cast<std::int32_t>(v); }

Rect* RectArg(S& s, std::uint32_t address) { return s.record<Rect>(address, "unreadable RECT at"); }

// NKDbgPrintfW's format with the guest's arguments: %s %c %d %i %u %x %X %% with flags, width
// and precision, the way the handset's formatter reads them (every argument one word).
std::u16string FormatGuest(S& s, const Wchar* format, int firstArg) {
  std::u16string out;
  int next = firstArg;
  for (const Wchar* p = format; *p; ++p) {
    if (*p != u'%') {
      out += *p;
      continue;
    }
    ++p;
    bool left = false, zero = false;
    for (;; ++p) {
      if (*p == u'-') {
        left = true;
      } else if (*p == u'0') {
        zero = true;
      } else if (*p != u'+' && *p != u' ' && *p != u'#') {
        break;
      }
    }
    int width = 0;
    if (*p == u'*') {
      width = Si(s.a(next++));
      ++p;
    }
    while (*p >= u'0' && *p <= u'9') width = width * 10 + (*p++ - u'0');
    int precision = -1;
    if (*p == u'.') {
      ++p;
      precision = 0;
      if (*p == u'*') {
        precision = Si(s.a(next++));
        ++p;
      }
      while (*p >= u'0' && *p <= u'9') precision = precision * 10 + (*p++ - u'0');
    }
    while (*p == u'l' || *p == u'h' || *p == u'w') ++p;
    std::u16string field;
    switch (*p) {
      case u's':
      case u'S': {
        const Wchar* text = s.str(s.a(next++));
        field = text ? text : u"(null)";
        if (precision >= 0 && field.size() > static_cast<std::size_t>(precision)) {
          field.resize(static_cast<std::size_t>(precision));
        }
        zero = false;
        break;
      }
      case u'c':
        field = static_cast<Wchar>(s.a(next++));
        zero = false;
        break;
      case u'd':
      case u'i':
      case u'u':
      case u'x':
      case u'X': {
        const std::uint32_t v = s.a(next++);
        const bool negative = (*p == u'd' || *p == u'i') && Si(v) < 0;
        std::uint32_t magnitude = negative ? 0u - v : v;
        const unsigned base = (*p == u'x' || *p == u'X') ? 16 : 10;
        const char* digits = *p == u'X' ? "0123456789ABCDEF" : "0123456789abcdef";
        do {
          field.insert(field.begin(), static_cast<Wchar>(digits[magnitude % base]));
          magnitude /= base;
        } while (magnitude != 0);
        if (precision >= 0) {
          while (field.size() < static_cast<std::size_t>(precision)) field.insert(0, 1, u'0');
          zero = false;
        }
        if (negative) {
          if (zero) {
            while (field.size() + 1 < static_cast<std::size_t>(width)) field.insert(0, 1, u'0');
          }
          field.insert(0, 1, u'-');
        }
        break;
      }
      case u'%':
        field = u"%";
        break;
      case 0:
        --p;
        continue;
      default:
        field = *p;
    }
    const std::size_t pad = field.size() < static_cast<std::size_t>(std::max(width, 0))
                                ? static_cast<std::size_t>(width) - field.size()
                                : 0;
    if (left) {
      out += field;
      out.append(pad, u' ');
    } else {
      out.append(pad, zero ? u'0' : u' ');
      out += field;
    }
  }
  return out;
}

// ---- coredll.dll: modules and resources ----

std::uint32_t LoadLibraryW_(S& s) {
  const Wchar* name = s.str(s.a(0));
  if (name && harness::SameAsciiText(name, u"aygshell.dll")) return kShellModule;
  return S::g32(s.os.LoadLibraryW(name));
}

std::uint32_t GetProcAddressW_(S& s) {
  const std::uint32_t module = s.a(0);
  const std::uint32_t procName = s.a(1);
  if ((procName >> 16) == 0) return 0;  // by ordinal: not offered
  const std::u16string_view name = s.str(procName);
  const auto named = [&](const char* library, const char* export_) {
    return s.self->resolve(library, export_);
  };
  if (module == kShellModule) {
    return name == u"ShellSwitch" ? named("aygshell.dll", "ShellSwitch") : 0;
  }
  const Hmodule core = S::plain<Hmodule>(module);
  // The device decides what its core library offers (and its injected faults); the toggle is
  // there while the library is.
  if (name == u"SystemSwitch") {
    return s.os.GetProcAddressW(core, u"SetWindowsHookExW") ? named("coredll.dll", "SystemSwitch")
                                                            : 0;
  }
  if (!s.os.GetProcAddressW(core, name.data())) return 0;
  s.coreModule = core;
  if (name == u"SetWindowsHookExW") return named("coredll.dll", "SetWindowsHookExW");
  if (name == u"UnhookWindowsHookEx") return named("coredll.dll", "UnhookWindowsHookEx");
  return 0;
}

std::uint32_t FreeLibrary_(S& s) {
  if (s.a(0) == kShellModule) return 1;
  return I(s.os.FreeLibrary(S::plain<Hmodule>(s.a(0))));
}

std::uint32_t FindResourceW_(S& s) {
  return S::g32(s.os.FindResourceW(s.instance(s.a(0)), s.name(s.a(1)), s.name(s.a(2))));
}

// The handset's resource handle is the data's address in the image.
std::uint32_t LoadResource_(S& s) {
  const Hglobal loaded = s.os.LoadResource(s.instance(s.a(0)), S::plain<Hrsrc>(s.a(1)));
  const void* data = loaded ? s.os.LockResource(loaded) : nullptr;
  if (!data) return 0;
  for (const ResourcePlacement& r : s.resources) {
    if (r.hostData == data) return r.guestAddress;
  }
  return 0;
}

std::uint32_t SizeofResource_(S& s) {
  return s.os.SizeofResource(s.instance(s.a(0)), S::plain<Hrsrc>(s.a(1)));
}

std::uint32_t LoadAcceleratorsW_(S& s) {
  return S::g32(s.os.LoadAcceleratorsW(s.instance(s.a(0)), s.name(s.a(1))));
}
std::uint32_t LoadIconW_(S& s) {
  return S::g32(s.os.LoadIconW(s.instance(s.a(0)), s.name(s.a(1))));
}
std::uint32_t DestroyIcon_(S& s) { return I(s.os.DestroyIcon(S::plain<Hicon>(s.a(0)))); }
std::uint32_t LoadBitmapW_(S& s) {
  return s.gdiGuest(s.os.LoadBitmapW(s.instance(s.a(0)), s.name(s.a(1))));
}

// ---- coredll.dll: registry ----

std::uint32_t RegCreateKeyExW_(S& s) {
  Hkey key = nullptr;
  std::uint32_t disposition = 0;
  const std::uint32_t resultAt = s.a(7);
  const std::uint32_t dispositionAt = s.a(8);
  if (resultAt) s.record<std::uint32_t>(resultAt, "unwritable key handle at");
  if (dispositionAt) s.record<std::uint32_t>(dispositionAt, "unwritable disposition at");
  const std::int32_t r = s.os.RegCreateKeyExW(
      S::plain<Hkey>(s.a(0)), s.str(s.a(1)), s.a(2), s.str(s.a(3)), s.a(4), s.a(5), nullptr,
      resultAt ? &key : nullptr, dispositionAt ? &disposition : nullptr);
  if (r == 0) {
    if (resultAt) s.cpu.write32(resultAt, S::g32(key));
    if (dispositionAt) s.cpu.write32(dispositionAt, disposition);
  }
  return static_cast<std::uint32_t>(r);
}

std::uint32_t RegSetValueExW_(S& s) {
  const std::uint32_t size = s.a(5);
  const std::uint8_t* data = nullptr;
  if (s.a(4)) {
    data = s.cpu.host(s.a(4), size);
    if (!data) s.bad("unreadable value data at", s.a(4));
  }
  return static_cast<std::uint32_t>(
      s.os.RegSetValueExW(S::plain<Hkey>(s.a(0)), s.str(s.a(1)), s.a(2), s.a(3), data, size));
}

std::uint32_t RegCloseKey_(S& s) {
  return static_cast<std::uint32_t>(s.os.RegCloseKey(S::plain<Hkey>(s.a(0))));
}

// ---- coredll.dll: time, debug output, sound, processes, kernel objects ----

std::uint32_t GetTickCount_(S& s) { return s.os.GetTickCount(); }

std::uint32_t NKDbgPrintfW_(S& s) {
  const Wchar* format = s.str(s.a(0));
  if (!format) return 0;
  const std::u16string line = FormatGuest(s, format, 1);
  s.os.DebugOutput(line.c_str());
  return 0;
}

std::uint32_t PlaySoundW_(S& s) {
  return I(s.os.PlaySoundW(s.name(s.a(0)), S::plain<Hmodule>(s.a(1)), s.a(2)));
}

std::uint32_t CreateProcessW_(S& s) {
  const std::uint32_t commandLine = s.a(1);
  Wchar* line = commandLine ? const_cast<Wchar*>(s.str(commandLine)) : nullptr;
  const std::uint32_t infoAt = s.a(9);
  sys::ProcessInformation* info =
      s.record<sys::ProcessInformation>(infoAt, "unwritable process record at");
  const int r = s.os.CreateProcessW(s.str(s.a(0)), line, nullptr, nullptr, Si(s.a(4)), s.a(5),
                                    nullptr, s.str(s.a(7)), nullptr, nullptr);
  // The emulated handset starts no process: there is nothing to hold a handle to.
  if (info) *info = sys::ProcessInformation{0, 0, 0, 0};
  return I(r);
}

std::uint32_t TerminateProcess_(S& s) {
  if (s.a(0) == sys::kCurrentProcessHandle) throw GuestExit{Si(s.a(1))};
  return 0;
}

std::uint32_t CreateEventW_(S& s) {
  return S::g32(s.os.CreateEventW(nullptr, Si(s.a(1)), Si(s.a(2)), s.str(s.a(3))));
}
std::uint32_t EventModify_(S& s) { return I(s.os.EventModify(S::plain<Handle>(s.a(0)), s.a(1))); }
std::uint32_t CloseHandle_(S& s) { return I(s.os.CloseHandle(S::plain<Handle>(s.a(0)))); }

// ---- coredll.dll: windows and dialogs ----

std::uint32_t CreateWindowExW_(S& s) {
  return S::g32(s.os.CreateWindowExW(s.a(0), s.name(s.a(1)), s.str(s.a(2)), s.a(3), Si(s.a(4)),
                                     Si(s.a(5)), Si(s.a(6)), Si(s.a(7)), S::wnd(s.a(8)), s.a(9),
                                     s.instance(s.a(10)),
                                     reinterpret_cast<void*>(std::uintptr_t{s.a(11)})));
}

std::uint32_t CreateDialogIndirectParamW_(S& s) {
  const std::uint32_t at = s.a(1);
  // The template is read in place, once it is known to lie whole in guest memory.
  const std::uint32_t size = s.cpu.mappedFrom(at);
  const std::uint8_t* bytes = size ? s.cpu.host(at, size) : nullptr;
  if (!bytes || !ParseDialogTemplate(std::span<const std::uint8_t>(bytes, size))) return 0;
  return S::g32(s.os.CreateDialogIndirectParamW(s.instance(s.a(0)), bytes, S::wnd(s.a(2)),
                                                s.hostProc(s.a(3)), Si(s.a(4))));
}

std::uint32_t EndDialog_(S& s) { return I(s.os.EndDialog(S::wnd(s.a(0)), Si(s.a(1)))); }

std::uint32_t IsDialogMessageW_(S& s) {
  Msg m = s.msgToHost(s.a(1));
  return I(s.os.IsDialogMessageW(S::wnd(s.a(0)), &m));
}

std::uint32_t ShowWindow_(S& s) { return I(s.os.ShowWindow(S::wnd(s.a(0)), Si(s.a(1)))); }
std::uint32_t UpdateWindow_(S& s) { return I(s.os.UpdateWindow(S::wnd(s.a(0)))); }
std::uint32_t DestroyWindow_(S& s) { return I(s.os.DestroyWindow(S::wnd(s.a(0)))); }
std::uint32_t IsWindow_(S& s) { return I(s.os.IsWindow(S::wnd(s.a(0)))); }
std::uint32_t IsWindowVisible_(S& s) { return I(s.os.IsWindowVisible(S::wnd(s.a(0)))); }
std::uint32_t GetParent_(S& s) { return S::g32(s.os.GetParent(S::wnd(s.a(0)))); }

std::uint32_t DefWindowProcW_(S& s) {
  const std::uint32_t message = s.a(1);
  const S::HostParams p = s.toHost(message, s.a(2), s.a(3));
  return s.resultToGuest(message, s.os.DefWindowProcW(S::wnd(s.a(0)), message, p.w, p.l));
}

std::uint32_t DefDlgProcW_(S& s) {
  const std::uint32_t message = s.a(1);
  const S::HostParams p = s.toHost(message, s.a(2), s.a(3));
  return s.resultToGuest(message, s.os.DefDlgProcW(S::wnd(s.a(0)), message, p.w, p.l));
}

std::uint32_t SetFocus_(S& s) { return S::g32(s.os.SetFocus(S::wnd(s.a(0)))); }
std::uint32_t GetFocus_(S& s) { return S::g32(s.os.GetFocus()); }
std::uint32_t GetActiveWindow_(S& s) { return S::g32(s.os.GetActiveWindow()); }
std::uint32_t FindWindowW_(S& s) { return S::g32(s.os.FindWindowW(s.name(s.a(0)), s.str(s.a(1)))); }
std::uint32_t SetForegroundWindow_(S& s) { return I(s.os.SetForegroundWindow(S::wnd(s.a(0)))); }
std::uint32_t GetForegroundWindow_(S& s) { return S::g32(s.os.GetForegroundWindow()); }
std::uint32_t MoveWindow_(S& s) {
  return I(
      s.os.MoveWindow(S::wnd(s.a(0)), Si(s.a(1)), Si(s.a(2)), Si(s.a(3)), Si(s.a(4)), Si(s.a(5))));
}
std::uint32_t SetWindowPos_(S& s) {
  return I(s.os.SetWindowPos(S::wnd(s.a(0)), S::wnd(s.a(1)), Si(s.a(2)), Si(s.a(3)), Si(s.a(4)),
                             Si(s.a(5)), s.a(6)));
}
std::uint32_t GetClientRect_(S& s) {
  return I(s.os.GetClientRect(S::wnd(s.a(0)), RectArg(s, s.a(1))));
}
std::uint32_t GetWindowRect_(S& s) {
  return I(s.os.GetWindowRect(S::wnd(s.a(0)), RectArg(s, s.a(1))));
}
std::uint32_t SetWindowTextW_(S& s) {
  return I(s.os.SetWindowTextW(S::wnd(s.a(0)), s.str(s.a(1))));
}
std::uint32_t GetWindowTextW_(S& s) {
  const int length = Si(s.a(2));
  Wchar* out = length > 0 ? s.buffer(s.a(1), static_cast<std::uint32_t>(length)) : nullptr;
  return I(s.os.GetWindowTextW(S::wnd(s.a(0)), out, out ? length : 0));
}

std::uint32_t SetWindowLongW_(S& s) {
  const int index = Si(s.a(1));
  const std::uint32_t v = s.a(2);
  if (index == kGwlWndProc || index == kDwlDlgProc) {
    const auto previous = reinterpret_cast<DlgProc>(s.os.SetWindowLongPtrW(
        S::wnd(s.a(0)), index, reinterpret_cast<std::intptr_t>(s.hostProc(v))));
    return s.guestProc(previous);
  }
  return S::value(s.os.SetWindowLongPtrW(S::wnd(s.a(0)), index, Si(v)));
}

std::uint32_t GetWindowLongW_(S& s) {
  const int index = Si(s.a(1));
  const std::intptr_t v = s.os.GetWindowLongPtrW(S::wnd(s.a(0)), index);
  if (index == kGwlWndProc || index == kDwlDlgProc) {
    return s.guestProc(reinterpret_cast<DlgProc>(v));
  }
  return S::value(v);
}

std::uint32_t GetDlgItem_(S& s) { return S::g32(s.os.GetDlgItem(S::wnd(s.a(0)), Si(s.a(1)))); }
std::uint32_t GetSystemMetrics_(S& s) { return I(s.os.GetSystemMetrics(Si(s.a(0)))); }
std::uint32_t MessageBoxW_(S& s) {
  return I(s.os.MessageBoxW(S::wnd(s.a(0)), s.str(s.a(1)), s.str(s.a(2)), s.a(3)));
}

// ---- coredll.dll: messages and timers ----

std::uint32_t GetMessageW_(S& s) {
  s.record<sys::Msg>(s.a(0), "unwritable MSG at");
  Msg m;
  const int r = s.os.GetMessageW(&m, S::wnd(s.a(1)), s.a(2), s.a(3));
  s.msgToGuest(m, s.a(0));
  return I(r);
}

std::uint32_t PeekMessageW_(S& s) {
  s.record<sys::Msg>(s.a(0), "unwritable MSG at");
  Msg m;
  const int r = s.os.PeekMessageW(&m, S::wnd(s.a(1)), s.a(2), s.a(3), s.a(4));
  if (r) s.msgToGuest(m, s.a(0));
  return I(r);
}

std::uint32_t TranslateMessage_(S& s) {
  const Msg m = s.msgToHost(s.a(0));
  return I(s.os.TranslateMessage(&m));
}

std::uint32_t DispatchMessageW_(S& s) {
  const Msg m = s.msgToHost(s.a(0));
  return s.resultToGuest(m.message, s.os.DispatchMessageW(&m));
}

std::uint32_t TranslateAcceleratorW_(S& s) {
  Msg m = s.msgToHost(s.a(2));
  return I(s.os.TranslateAcceleratorW(S::wnd(s.a(0)), S::plain<Haccel>(s.a(1)), &m));
}

std::uint32_t PostMessageW_(S& s) {
  const std::uint32_t message = s.a(1);
  // A posted message outlives the call: only plain values travel.
  return I(s.os.PostMessageW(S::wnd(s.a(0)), message, s.a(2), Si(s.a(3))));
}

std::uint32_t SendMessageW_(S& s) {
  const std::uint32_t message = s.a(1);
  const S::HostParams p = s.toHost(message, s.a(2), s.a(3));
  return s.resultToGuest(message, s.os.SendMessageW(S::wnd(s.a(0)), message, p.w, p.l));
}

std::uint32_t PostQuitMessage_(S& s) {
  s.os.PostQuitMessage(Si(s.a(0)));
  return 0;
}

std::uint32_t SetTimer_(S& s) {
  return S::value(static_cast<std::intptr_t>(
      s.os.SetTimer(S::wnd(s.a(0)), s.a(1), s.a(2), s.hostTimer(s.a(3)))));
}
std::uint32_t KillTimer_(S& s) { return I(s.os.KillTimer(S::wnd(s.a(0)), s.a(1))); }

// ---- coredll.dll: painting and drawing ----

std::uint32_t InvalidateRect_(S& s) {
  return I(s.os.InvalidateRect(S::wnd(s.a(0)), RectArg(s, s.a(1)), Si(s.a(2))));
}

std::uint32_t BeginPaint_(S& s) {
  sys::PaintStruct* g = s.record<sys::PaintStruct>(s.a(1), "unwritable PAINTSTRUCT at");
  PaintStruct p;
  const Hdc dc = s.os.BeginPaint(S::wnd(s.a(0)), g ? &p : nullptr);
  if (g) {
    g->hdc = s.gdiGuest(p.hdc);
    g->fErase = p.fErase;
    g->rcPaint = {p.rcPaint.left, p.rcPaint.top, p.rcPaint.right, p.rcPaint.bottom};
    g->fRestore = p.fRestore;
    g->fIncUpdate = p.fIncUpdate;
    std::memset(g->rgbReserved, 0, sizeof g->rgbReserved);
  }
  return s.gdiGuest(dc);
}

std::uint32_t EndPaint_(S& s) {
  const sys::PaintStruct* g = s.record<const sys::PaintStruct>(s.a(1), "unreadable PAINTSTRUCT at");
  if (!g) return I(s.os.EndPaint(S::wnd(s.a(0)), nullptr));
  PaintStruct p;
  p.hdc = s.gdiHost<Hdc>(g->hdc);
  p.fErase = g->fErase;
  p.rcPaint = {g->rcPaint.left, g->rcPaint.top, g->rcPaint.right, g->rcPaint.bottom};
  p.fRestore = g->fRestore;
  p.fIncUpdate = g->fIncUpdate;
  return I(s.os.EndPaint(S::wnd(s.a(0)), &p));
}

std::uint32_t GetDC_(S& s) { return s.gdiGuest(s.os.GetDC(S::wnd(s.a(0)))); }
std::uint32_t ReleaseDC_(S& s) { return I(s.os.ReleaseDC(S::wnd(s.a(0)), s.gdiHost<Hdc>(s.a(1)))); }
std::uint32_t CreateCompatibleDC_(S& s) {
  return s.gdiGuest(s.os.CreateCompatibleDC(s.gdiHost<Hdc>(s.a(0))));
}
std::uint32_t CreateCompatibleBitmap_(S& s) {
  return s.gdiGuest(s.os.CreateCompatibleBitmap(s.gdiHost<Hdc>(s.a(0)), Si(s.a(1)), Si(s.a(2))));
}
std::uint32_t SelectObject_(S& s) {
  return s.gdiGuest(s.os.SelectObject(s.gdiHost<Hdc>(s.a(0)), s.gdiHost<Hgdiobj>(s.a(1))));
}
std::uint32_t GetStockObject_(S& s) { return s.gdiGuest(s.os.GetStockObject(Si(s.a(0)))); }
std::uint32_t CreateSolidBrush_(S& s) { return s.gdiGuest(s.os.CreateSolidBrush(s.a(0))); }
std::uint32_t FillRect_(S& s) {
  return I(s.os.FillRect(s.gdiHost<Hdc>(s.a(0)), RectArg(s, s.a(1)), s.gdiHost<Hbrush>(s.a(2))));
}
std::uint32_t SetBkMode_(S& s) { return I(s.os.SetBkMode(s.gdiHost<Hdc>(s.a(0)), Si(s.a(1)))); }
std::uint32_t SetBkColor_(S& s) { return s.os.SetBkColor(s.gdiHost<Hdc>(s.a(0)), s.a(1)); }
std::uint32_t SetTextColor_(S& s) { return s.os.SetTextColor(s.gdiHost<Hdc>(s.a(0)), s.a(1)); }
std::uint32_t DrawTextW_(S& s) {
  const int length = Si(s.a(2));
  const Wchar* text = nullptr;
  if (length < 0) {
    text = s.str(s.a(1));
  } else if (s.a(1)) {
    text =
        reinterpret_cast<const Wchar*>(s.cpu.host(s.a(1), static_cast<std::uint32_t>(length) * 2));
    if (!text || (s.a(1) & 1) != 0) s.bad("unreadable text at", s.a(1));
  }
  return I(s.os.DrawTextW(s.gdiHost<Hdc>(s.a(0)), text, length, RectArg(s, s.a(3)), s.a(4)));
}
std::uint32_t BitBlt_(S& s) {
  return I(s.os.BitBlt(s.gdiHost<Hdc>(s.a(0)), Si(s.a(1)), Si(s.a(2)), Si(s.a(3)), Si(s.a(4)),
                       s.gdiHost<Hdc>(s.a(5)), Si(s.a(6)), Si(s.a(7)), s.a(8)));
}
std::uint32_t DeleteDC_(S& s) { return I(s.os.DeleteDC(s.gdiHost<Hdc>(s.a(0)))); }
std::uint32_t DeleteObject_(S& s) { return I(s.os.DeleteObject(s.gdiHost<Hgdiobj>(s.a(0)))); }

// GetObjectW for a bitmap: its size in the BITMAP record (the only object the programs ask).
std::uint32_t GetObjectW_(S& s) {
  int width = 0, height = 0;
  if (!s.os.GetBitmapSize(s.gdiHost<Hbitmap>(s.a(0)), &width, &height)) return 0;
  const std::uint32_t out = s.a(2);
  if (out == 0) return sizeof(sys::Bitmap);
  if (Si(s.a(1)) < static_cast<int>(sizeof(sys::Bitmap))) return 0;
  sys::Bitmap* b = s.record<sys::Bitmap>(out, "unwritable BITMAP at");
  *b = sys::Bitmap{0, width, height, ((width * 32 + 31) / 32) * 4, 1, 32, 0};
  return sizeof(sys::Bitmap);
}

// ---- coredll.dll: the C runtime part ----

std::uint32_t malloc_(S& s) { return s.heap.allocate(s.a(0)); }
std::uint32_t free_(S& s) {
  if (!s.heap.release(s.a(0))) s.bad("free of a block the heap never gave:", s.a(0));
  return 0;
}
std::uint32_t calloc_(S& s) {
  const std::uint64_t bytes = std::uint64_t{s.a(0)} * s.a(1);
  if (bytes > 0xffffffffu) return 0;
  const std::uint32_t a = s.heap.allocate(static_cast<std::uint32_t>(bytes));
  if (a) std::memset(s.cpu.host(a, static_cast<std::uint32_t>(bytes)), 0, bytes);
  return a;
}
std::uint32_t realloc_(S& s) {
  const std::uint32_t old = s.a(0);
  const std::uint32_t size = s.a(1);
  if (old == 0) return s.heap.allocate(size);
  const std::uint32_t oldSize = s.heap.blockSize(old);
  if (oldSize == 0) s.bad("realloc of a block the heap never gave:", old);
  const std::uint32_t a = s.heap.allocate(size);
  if (a == 0) return 0;
  std::memcpy(s.cpu.host(a, std::min(size, oldSize)), s.cpu.host(old, std::min(size, oldSize)),
              std::min(size, oldSize));
  s.heap.release(old);
  return a;
}

std::uint8_t* Bytes(S& s, std::uint32_t address, std::uint32_t size) {
  std::uint8_t* p = s.cpu.host(address, size);
  if (!p) s.bad("memory out of range at", address);
  return p;
}

std::uint32_t memcpy_(S& s) {
  const std::uint32_t n = s.a(2);
  if (n) std::memmove(Bytes(s, s.a(0), n), Bytes(s, s.a(1), n), n);
  return s.a(0);
}
std::uint32_t memset_(S& s) {
  const std::uint32_t n = s.a(2);
  if (n) std::memset(Bytes(s, s.a(0), n), static_cast<int>(s.a(1) & 0xff), n);
  return s.a(0);
}
std::uint32_t memcmp_(S& s) {
  const std::uint32_t n = s.a(2);
  if (n == 0) return 0;
  return I(std::memcmp(Bytes(s, s.a(0), n), Bytes(s, s.a(1), n), n));
}
std::uint32_t strlen_(S& s) {
  for (std::uint32_t n = 0;; ++n) {
    if (*Bytes(s, s.a(0) + n, 1) == 0) return n;
  }
}
std::uint32_t strcmp_(S& s) {
  for (std::uint32_t n = 0;; ++n) {
    const std::uint8_t x = *Bytes(s, s.a(0) + n, 1);
    const std::uint8_t y = *Bytes(s, s.a(1) + n, 1);
    if (x != y) return x < y ? ~0u : 1u;
    if (x == 0) return 0;
  }
}
std::uint32_t wcslen_(S& s) {
  return static_cast<std::uint32_t>(std::u16string_view(s.str(s.a(0))).size());
}
int CompareWide(S& s, std::uint32_t a, std::uint32_t b, std::uint32_t limit) {
  for (std::uint32_t n = 0; n < limit; ++n) {
    std::uint16_t x = 0, y = 0;
    std::memcpy(&x, Bytes(s, a + 2 * n, 2), 2);
    std::memcpy(&y, Bytes(s, b + 2 * n, 2), 2);
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
  return 0;
}
std::uint32_t wcscmp_(S& s) { return I(CompareWide(s, s.a(0), s.a(1), 0xffffffffu)); }
std::uint32_t wcsncmp_(S& s) { return I(CompareWide(s, s.a(0), s.a(1), s.a(2))); }

// ---- aygshell.dll ----

std::uint32_t SHFullScreen_(S& s) { return I(s.os.SHFullScreen(S::wnd(s.a(0)), s.a(1))); }
std::uint32_t SHInitDialog_(S& s) {
  const sys::ShInitDlgInfo* g = s.record<const sys::ShInitDlgInfo>(s.a(0), "unreadable request at");
  if (!g) return I(s.os.SHInitDialog(nullptr));
  const ShInitDlgInfo info{g->dwMask, S::wnd(g->hDlg), g->dwFlags};
  return I(s.os.SHInitDialog(&info));
}
std::uint32_t SHInitExtraControls_(S& s) { return I(s.os.SHInitExtraControls()); }
std::uint32_t SHFindMenuBar_(S& s) { return S::g32(s.os.SHFindMenuBar(S::wnd(s.a(0)))); }
std::uint32_t RegistryGetDWORD_(S& s) {
  std::uint32_t* out = s.record<std::uint32_t>(s.a(3), "unwritable value at");
  return static_cast<std::uint32_t>(
      s.os.RegistryGetDWORD(S::plain<Hkey>(s.a(0)), s.str(s.a(1)), s.str(s.a(2)), out));
}
std::uint32_t RegistryGetString_(S& s) {
  const std::uint32_t units = s.a(4);
  Wchar* out = units ? s.buffer(s.a(3), units) : nullptr;
  return static_cast<std::uint32_t>(s.os.RegistryGetString(S::plain<Hkey>(s.a(0)), s.str(s.a(1)),
                                                           s.str(s.a(2)), out, out ? units : 0));
}
std::uint32_t RegistrySetDWORD_(S& s) {
  return static_cast<std::uint32_t>(
      s.os.RegistrySetDWORD(S::plain<Hkey>(s.a(0)), s.str(s.a(1)), s.str(s.a(2)), s.a(3)));
}

// ---- commctrl.dll ----

std::uint32_t CommandBar_Show_(S& s) { return I(s.os.ShowMenuBar(S::wnd(s.a(0)), Si(s.a(1)))); }

// ---- Found at run time only (GetProcAddressW) ----

// The device's own hook operations, as its core library hands them out.
std::uint32_t SetWindowsHookExW_(S& s) {
  const FarProc set = s.os.GetProcAddressW(s.coreModule, u"SetWindowsHookExW");
  if (!set) return 0;
  return S::g32(reinterpret_cast<SetWindowsHookExFn>(set)(Si(s.a(0)), s.hostHook(s.a(1)),
                                                          s.instance(s.a(2)), s.a(3)));
}

std::uint32_t UnhookWindowsHookEx_(S& s) {
  const FarProc unhook = s.os.GetProcAddressW(s.coreModule, u"UnhookWindowsHookEx");
  if (!unhook) return 0;
  return I(reinterpret_cast<UnhookWindowsHookExFn>(unhook)(S::plain<Hhook>(s.a(0))));
}

std::uint32_t ShellSwitch_(S& s) {
  s.os.ShellSwitch(s.a(0), s.a(1));
  return 0;
}

std::uint32_t SystemSwitch_(S& s) {
  s.os.SystemSwitch(s.a(0));
  return 0;
}

struct Export {
  const char* library;
  const char* name;
  Fn fn;
};

constexpr char kCore[] = "coredll.dll";
constexpr char kShell[] = "aygshell.dll";
constexpr char kCommonControls[] = "commctrl.dll";

#define CORE(name) \
  { kCore, #name, &name##_ }
#define SHELL(name) \
  { kShell, #name, &name##_ }

// What the emulated handset's libraries export.
const Export kExports[] = {
    // modules and resources
    CORE(LoadLibraryW),
    CORE(GetProcAddressW),
    CORE(FreeLibrary),
    CORE(FindResourceW),
    CORE(LoadResource),
    CORE(SizeofResource),
    CORE(LoadAcceleratorsW),
    CORE(LoadIconW),
    CORE(DestroyIcon),
    CORE(LoadBitmapW),
    // registry
    CORE(RegCreateKeyExW),
    CORE(RegSetValueExW),
    CORE(RegCloseKey),
    // time, debug output, sound, processes, kernel objects
    CORE(GetTickCount),
    CORE(NKDbgPrintfW),
    CORE(PlaySoundW),
    CORE(CreateProcessW),
    CORE(TerminateProcess),
    CORE(CreateEventW),
    CORE(EventModify),
    CORE(CloseHandle),
    // windows and dialogs
    CORE(CreateWindowExW),
    CORE(CreateDialogIndirectParamW),
    CORE(EndDialog),
    CORE(IsDialogMessageW),
    CORE(ShowWindow),
    CORE(UpdateWindow),
    CORE(DestroyWindow),
    CORE(IsWindow),
    CORE(IsWindowVisible),
    CORE(GetParent),
    CORE(DefWindowProcW),
    CORE(DefDlgProcW),
    CORE(SetFocus),
    CORE(GetFocus),
    CORE(GetActiveWindow),
    CORE(FindWindowW),
    CORE(SetForegroundWindow),
    CORE(GetForegroundWindow),
    CORE(MoveWindow),
    CORE(SetWindowPos),
    CORE(GetClientRect),
    CORE(GetWindowRect),
    CORE(SetWindowTextW),
    CORE(GetWindowTextW),
    CORE(SetWindowLongW),
    CORE(GetWindowLongW),
    CORE(GetDlgItem),
    CORE(GetSystemMetrics),
    CORE(MessageBoxW),
    // messages and timers
    CORE(GetMessageW),
    CORE(PeekMessageW),
    CORE(TranslateMessage),
    CORE(DispatchMessageW),
    CORE(TranslateAcceleratorW),
    CORE(PostMessageW),
    CORE(SendMessageW),
    CORE(PostQuitMessage),
    CORE(SetTimer),
    CORE(KillTimer),
    // painting and drawing
    CORE(InvalidateRect),
    CORE(BeginPaint),
    CORE(EndPaint),
    CORE(GetDC),
    CORE(ReleaseDC),
    CORE(CreateCompatibleDC),
    CORE(CreateCompatibleBitmap),
    CORE(SelectObject),
    CORE(GetStockObject),
    CORE(CreateSolidBrush),
    CORE(FillRect),
    CORE(SetBkMode),
    CORE(SetBkColor),
    CORE(SetTextColor),
    CORE(DrawTextW),
    CORE(BitBlt),
    CORE(DeleteDC),
    CORE(DeleteObject),
    CORE(GetObjectW),
    // the C runtime part
    CORE(malloc),
    CORE(free),
    CORE(calloc),
    CORE(realloc),
    CORE(memcpy),
    {kCore, "memmove", &memcpy_},
    CORE(memset),
    CORE(memcmp),
    CORE(strlen),
    CORE(strcmp),
    CORE(wcslen),
    CORE(wcscmp),
    CORE(wcsncmp),
    // found at run time (GetProcAddressW), exported all the same
    CORE(SetWindowsHookExW),
    CORE(UnhookWindowsHookEx),
    CORE(SystemSwitch),
    // the shell
    SHELL(SHFullScreen),
    SHELL(SHInitDialog),
    SHELL(SHInitExtraControls),
    SHELL(SHFindMenuBar),
    SHELL(RegistryGetDWORD),
    SHELL(RegistryGetString),
    SHELL(RegistrySetDWORD),
    SHELL(ShellSwitch),
    // the common controls
    {kCommonControls, "CommandBar_Show", &CommandBar_Show_},
};

#undef CORE
#undef SHELL

bool SameLibrary(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (harness::FoldAscii(static_cast<unsigned char>(a[i])) !=
        harness::FoldAscii(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// Each export takes at most one thunk (resolve keeps them), the report's inspector one more, and
// slot 0 is the return to the host: the thunks can never run out.
static_assert(sizeof kExports / sizeof kExports[0] + 2 <= kThunkCount);

const Export* FindExport(std::string_view library, std::string_view name) {
  for (const Export& e : kExports) {
    if (name == e.name && SameLibrary(library, e.library)) return &e;
  }
  return nullptr;
}

}  // namespace

// ---- SystemLibraries ----

SystemLibraries::SystemLibraries(Cpu& cpu, Platform& platform)
    : impl_(std::make_unique<Impl>(cpu, platform)) {
  impl_->self = this;
  g_current = impl_.get();
}

SystemLibraries::~SystemLibraries() {
  if (g_current == impl_.get()) g_current = nullptr;
}

bool SystemLibraries::Provides(std::string_view library, std::string_view name) {
  return FindExport(library, name) != nullptr;
}

std::uint32_t SystemLibraries::resolve(std::string_view library, std::string_view name) {
  const Export* e = FindExport(library, name);
  if (!e) return 0;
  const std::string key = std::string(e->library) + "!" + e->name;
  const auto it = impl_->thunks.find(key);
  if (it != impl_->thunks.end()) return it->second;
  Impl& s = *impl_;
  const Fn fn = e->fn;
  // Cannot fail (the static_assert above); were it to, the import is left unbound, as for an
  // export the handset lacks.
  const runlayer::Result<std::uint32_t> address = s.cpu.addThunk([&s, fn](Cpu&) { return fn(s); });
  if (!address) return 0;
  s.thunks.emplace(key, *address);
  return *address;
}

void SystemLibraries::setInstance(std::uint32_t guest, Hinstance host) {
  impl_->guestInstance = guest;
  impl_->hostInstance = host;
}

void SystemLibraries::setResources(std::vector<ResourcePlacement> placements) {
  impl_->resources = std::move(placements);
}

GuestHeap& SystemLibraries::heap() { return impl_->heap; }
Cpu& SystemLibraries::cpu() { return impl_->cpu; }

Lresult SystemLibraries::callGuestProc(std::uint32_t proc, Hwnd window, std::uint32_t message,
                                       Wparam wParam, Lparam lParam) {
  return impl_->callProc(proc, window, message, wParam, lParam);
}

DlgProc SystemLibraries::hostProc(std::uint32_t guestProc) { return impl_->hostProc(guestProc); }
std::uint32_t SystemLibraries::guestProc(DlgProc hostProc) const {
  return impl_->guestProc(hostProc);
}

}  // namespace emu::cpu
