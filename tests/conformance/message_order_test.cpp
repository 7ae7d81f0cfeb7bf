// Conformance: the order in which a thread's messages are retrieved, sent and posted messages,
// timers, painting, low-level keyboard hooks, key message parameters and accelerators.
#include <string>

#include "tests/conformance/conformance_ids.h"
#include "tests/conformance/conformance_support.h"

namespace conformance {
namespace {

using namespace harness;

struct Got {
  std::uint32_t message;
  Wparam wParam;
  friend bool operator==(const Got&, const Got&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Got& g) {
    return out << "{" << MessageName(g.message) << " " << g.wParam << "}";
  }
};

// Takes what is waiting, without letting time pass, dispatching all but WM_QUIT.
std::vector<Got> TakeWaiting(Platform& p) {
  std::vector<Got> got;
  Msg m;
  for (int i = 0; i < 20 && p.PeekMessageW(&m, nullptr, 0, 0, kPeekRemove); ++i) {
    got.push_back({m.message, m.wParam});
    if (m.message != WM_QUIT) p.DispatchMessageW(&m);
  }
  return got;
}

using ConformanceQueue = Conformance;

TEST_F(ConformanceQueue, RetrievalOrder) {
  struct Row {
    const char* name;
    std::function<void(ConformanceDriver&, Platform&, Hwnd)> arrange;
    std::vector<Got> expected;
    Known known;
  };
  const Row rows[] = {
      {"posted before input before paint before timer",
       [](ConformanceDriver& d, Platform& p, Hwnd w) {
         p.SetTimer(w, 1, 10, nullptr);
         d.busy(30);  // the timer is due
         p.InvalidateRect(w, nullptr, 1);
         d.keyDown('A', 0x1E);
         p.PostMessageW(w, WM_USER, 0, 0);
       },
       {{WM_USER, 0}, {WM_KEYDOWN, 'A'}, {WM_PAINT, 0}, {WM_TIMER, 1}},
       Known::None()},
      {"quit after every posted message, before input",
       [](ConformanceDriver& d, Platform& p, Hwnd w) {
         p.PostMessageW(w, WM_USER + 1, 0, 0);
         p.PostQuitMessage(7);
         p.PostMessageW(w, WM_USER + 2, 0, 0);
         d.keyDown('B', 0x30);
       },
       {{WM_USER + 1, 0}, {WM_USER + 2, 0}, {WM_QUIT, 7}, {WM_KEYDOWN, 'B'}},
       Known::None()},
      {"input in arrival order",
       [](ConformanceDriver& d, Platform&, Hwnd) {
         d.keyDown('C', 0x2E);
         d.keyUp('C', 0x2E);
         d.keyDown('D', 0x20);
       },
       {{WM_KEYDOWN, 'C'}, {WM_KEYUP, 'C'}, {WM_KEYDOWN, 'D'}},
       Known::None()},
  };
  Run([&] {
    for (const Row& row : rows) {
      const Hwnd w = Dialog();
      ASSERT_NE(w, nullptr);
      driver_->drain();
      row.arrange(*driver_, p_, w);
      Check check;
      check.equal("retrieved", TakeWaiting(p_), row.expected);
      Judge(row.name, check, row.known, backend());
      p_.KillTimer(w, 1);
      for (std::uint32_t vk : {'A', 'B', 'C', 'D'}) driver_->keyUp(vk, 0);
      p_.DestroyWindow(w);
      driver_->drain();
    }
  });
}

TEST_F(ConformanceQueue, SentMessagesRunAtOncePostedOnesWhenDispatched) {
  Run([&] {
    const Hwnd w = Dialog();
    const Hwnd gone = Dialog(u"Gone");
    driver_->drain();
    log_.react = [&](Hwnd h, std::uint32_t m, Wparam, Lparam) -> std::optional<std::intptr_t> {
      if (m != WM_USER) return std::nullopt;
      p_.SetWindowLongPtrW(h, DWL_MSGRESULT, 99);
      return 1;
    };
    log_.watch({WM_USER, WM_USER + 1});
    Check check;
    check.equal("a handled sent message answers its result", p_.SendMessageW(w, WM_USER, 5, 6),
                Lresult{99});
    check.equal("sent: handled before SendMessageW returns", log_.entries,
                std::vector<Entry>{{w, WM_USER, 5, 6}});
    Msg m;
    check.equal("sent: nothing queued", p_.PeekMessageW(&m, nullptr, 0, 0, kPeekNoRemove), 0);
    p_.PostMessageW(w, WM_USER + 1, 7, 8);
    check.equal("posted: not handled yet", log_.entries.size(), std::size_t{1});
    driver_->drain();
    check.equal("posted: handled when dispatched", log_.entries,
                std::vector<Entry>{{w, WM_USER, 5, 6}, {w, WM_USER + 1, 7, 8}});
    p_.PostMessageW(gone, WM_USER + 1, 0, 0);
    p_.DestroyWindow(gone);
    check.equal("posted to a window since destroyed: dropped",
                p_.PeekMessageW(&m, nullptr, WM_USER + 1, WM_USER + 1, kPeekRemove), 0);
    Judge("sent and posted messages", check, Known::None(), backend());
  });
}

TEST_F(ConformanceQueue, TimersCoalesceAndKillingAMissingTimerIsHarmless) {
  struct Row {
    const char* name;
    std::uint32_t period;
    std::uint32_t busy;  // the program busy, the timer falling due meanwhile
    std::uint32_t then;  // then time passes with the program waiting
    int expected;        // WM_TIMERs in all
    Known known;
  };
  const Row rows[] = {
      {"several periods missed while busy: one WM_TIMER", 10, 45, 0, 1, Known::None()},
      // Due at 40, delivered at 60: the next period starts then, so nothing by 90.
      {"rescheduled from the late delivery", 40, 60, 30, 1,
       Known::OnWine("a late timer keeps its original period grid: it falls due again at 80")},
  };
  Run([&] {
    for (const Row& row : rows) {
      const Hwnd w = Dialog();
      driver_->drain();
      log_.watch({WM_TIMER});
      p_.SetTimer(w, 1, row.period, nullptr);
      driver_->busy(row.busy);
      driver_->drain();
      if (row.then != 0) driver_->pass(row.then);
      Check check;
      check.equal("WM_TIMER messages", log_.entries.size(), static_cast<std::size_t>(row.expected));
      Judge(row.name, check, row.known, backend());
      p_.KillTimer(w, 1);
      p_.DestroyWindow(w);
    }

    const Hwnd w = Dialog();
    driver_->drain();
    log_.watch({WM_TIMER});
    Check check;
    check.equal("KillTimer of a timer never set", p_.KillTimer(w, 77), 0);
    p_.SetTimer(w, 1, 10, nullptr);
    check.equal("KillTimer of a running timer", p_.KillTimer(w, 1), 1);
    check.equal("KillTimer of a timer killed already", p_.KillTimer(w, 1), 0);
    driver_->pass(30);
    check.equal("WM_TIMER after the kill", log_.entries.size(), std::size_t{0});
    Judge("KillTimer", check, Known::None(), backend());
  });
}

TEST_F(ConformanceQueue, BeginPaintErasesFirstThenValidates) {
  struct Row {
    const char* name;
    std::optional<Rect> rect;  // none: the whole client area
    int erase;
    std::vector<std::uint32_t> expected;
  };
  constexpr std::uint32_t kBeginPaintReturned = WM_USER + 50;
  const Row rows[] = {
      {"whole client area, erased",
       std::nullopt,
       1,
       {WM_PAINT, WM_ERASEBKGND, kBeginPaintReturned}},
      {"whole client area, not erased", std::nullopt, 0, {WM_PAINT, kBeginPaintReturned}},
      {"a rectangle, erased",
       Rect{2, 3, 12, 13},
       1,
       {WM_PAINT, WM_ERASEBKGND, kBeginPaintReturned}},
  };
  Run([&] {
    const Hwnd w = Dialog();
    driver_->drain();
    Rect painted;
    log_.react = [&](Hwnd h, std::uint32_t m, Wparam, Lparam) -> std::optional<std::intptr_t> {
      if (m != WM_PAINT) return std::nullopt;
      PaintStruct ps;
      p_.BeginPaint(h, &ps);
      log_.entries.push_back({h, kBeginPaintReturned, 0, 0});
      painted = ps.rcPaint;
      p_.EndPaint(h, &ps);
      return 1;
    };
    Rect client;
    p_.GetClientRect(w, &client);
    for (const Row& row : rows) {
      log_.watch({WM_PAINT, WM_ERASEBKGND});
      p_.InvalidateRect(w, row.rect ? &*row.rect : nullptr, row.erase);
      driver_->drain();
      Check check;
      std::vector<std::uint32_t> seen;
      for (const Entry& e : log_.entries) seen.push_back(e.message);
      check.equal("messages", seen, row.expected);
      check.equal("painted rectangle", painted, row.rect.value_or(client));
      Msg m;
      check.equal("WM_PAINT after EndPaint",
                  p_.PeekMessageW(&m, nullptr, WM_PAINT, WM_PAINT, kPeekNoRemove), 0);
      Judge(row.name, check, Known::None(), backend());
    }
  });
}

// ---- Low-level keyboard hooks ----

std::uint32_t g_swallowVk = 0;
Log* g_hookLog = nullptr;
std::vector<KbdHookRecord> g_hookRecords;

Lresult RecordingHook(int code, Wparam message, Lparam lParam) {
  const auto* rec = reinterpret_cast<const KbdHookRecord*>(lParam);
  if (code == HC_ACTION && g_hookLog != nullptr) {
    // The release flag here; all the flags are looked at on their own.
    g_hookLog->entries.push_back(
        {HookSeen(), static_cast<std::uint32_t>(message), rec->vkCode,
         static_cast<Lparam>((rec->scanCode << 16) | (rec->flags & LLKHF_UP))});
    g_hookRecords.push_back(*rec);
  }
  return code == HC_ACTION && rec->vkCode == g_swallowVk ? 1 : 0;
}

TEST_F(ConformanceQueue, TheHookSeesKeysBeforeAnyWindowAndMayConsumeThem) {
  struct Row {
    const char* name;
    std::uint32_t vk;
    std::uint32_t scan;
    bool swallowed;
  };
  const Row rows[] = {
      {"a key the hook lets through", 'A', 0x1E, false},
      {"a handset-only key code", 232, 0x12, false},
      {"a key the hook consumes", 'S', 0x1F, true},
  };
  Run([&] {
    const Hwnd w = Dialog();
    driver_->drain();
    const Hmodule core = p_.LoadLibraryW(u"coredll.dll");
    ASSERT_NE(core, nullptr);
    const auto set =
        reinterpret_cast<SetWindowsHookExFn>(p_.GetProcAddressW(core, u"SetWindowsHookExW"));
    const auto unhook =
        reinterpret_cast<UnhookWindowsHookExFn>(p_.GetProcAddressW(core, u"UnhookWindowsHookEx"));
    ASSERT_NE(set, nullptr);
    ASSERT_NE(unhook, nullptr);
    const Hhook hook = set(WH_KEYBOARD_LL, &RecordingHook, nullptr, 0);
    ASSERT_NE(hook, nullptr);
    g_hookLog = &log_;
    for (const Row& row : rows) {
      g_swallowVk = row.swallowed ? row.vk : 0;
      g_hookRecords.clear();
      log_.watch({WM_KEYDOWN, WM_KEYUP});
      const std::uint32_t before = p_.GetTickCount();
      driver_->keyDown(row.vk, row.scan);
      driver_->drain();
      driver_->keyUp(row.vk, row.scan);
      driver_->drain();
      const std::uint32_t after = p_.GetTickCount();
      const auto scan = static_cast<Lparam>(row.scan << 16);
      std::vector<Entry> expected{{HookSeen(), WM_KEYDOWN, row.vk, scan}};
      if (!row.swallowed) expected.push_back({w, WM_KEYDOWN, row.vk, scan | 1});
      expected.push_back({HookSeen(), WM_KEYUP, row.vk, scan | LLKHF_UP});
      if (!row.swallowed) {
        expected.push_back({w, WM_KEYUP, row.vk, static_cast<Lparam>(0xC0000001u) | scan});
      }
      Check check;
      check.equal("hook calls and key messages", log_.entries, expected);
      for (const KbdHookRecord& r : g_hookRecords) {
        check.that("hook record time", r.time - before <= after - before);
      }
      Judge(row.name, check, Known::None(), backend());
      Check flags;
      std::vector<std::uint32_t> seen;
      for (const KbdHookRecord& r : g_hookRecords) seen.push_back(r.flags);
      flags.equal("hook record flags", seen, std::vector<std::uint32_t>{0, LLKHF_UP});
      Judge(std::string(row.name) + ": flags", flags, Known::None(), backend());
    }
    g_hookLog = nullptr;
    g_swallowVk = 0;
    Check check;
    check.equal("unhooking", unhook(hook), 1);
    check.equal("unhooking again", unhook(hook), 0);
    check.equal("releasing the library", p_.FreeLibrary(core), 1);
    Judge("hook removal", check, Known::None(), backend());
  });
}

TEST_F(ConformanceQueue, KeyMessageParameters) {
  struct Key {
    bool down;
    std::uint32_t vk;
    std::uint32_t scan;
    std::uint32_t repeat = 1;
  };
  struct Row {
    const char* name;
    std::vector<Key> keys;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> expected;  // message, lParam
    Known known;
  };
  const Row rows[] = {
      {"press, press again while down, release",
       {{true, 'B', 0x30}, {true, 'B', 0x30}, {false, 'B', 0x30}},
       {{WM_KEYDOWN, 0x00300001u}, {WM_KEYDOWN, 0x40300001u}, {WM_KEYUP, 0xC0300001u}},
       Known::None()},
      {"a held key's repeat count",
       {{true, 'C', 0x2E, 3}, {false, 'C', 0x2E}},
       {{WM_KEYDOWN, 0x002E0003u}, {WM_KEYUP, 0xC02E0001u}},
       Known::OnWine("the desktop's keyboard sends each auto-repeat as a key-down of its own, "
                     "counting 1")},
      {"a handset-only code keeps its scan code",
       {{true, 232, 0x12}, {false, 232, 0x12}},
       {{WM_KEYDOWN, 0x00120001u}, {WM_KEYUP, 0xC0120001u}},
       Known::None()},
  };
  Run([&] {
    const Hwnd w = Dialog();
    driver_->drain();
    for (const Row& row : rows) {
      log_.watch({WM_KEYDOWN, WM_KEYUP});
      for (const Key& k : row.keys) {
        if (k.down) {
          driver_->keyDown(k.vk, k.scan, k.repeat);
        } else {
          driver_->keyUp(k.vk, k.scan);
        }
      }
      driver_->drain();
      std::vector<Entry> expected;
      for (const auto& [message, lParam] : row.expected) {
        expected.push_back({w, message, row.keys[0].vk, static_cast<Lparam>(lParam)});
      }
      Check check;
      check.equal("key messages", log_.entries, expected);
      Judge(row.name, check, row.known, backend());
    }
  });
}

TEST_F(ConformanceQueue, TranslateAcceleratorTurnsAMatchingKeyDownIntoACommand) {
  struct Row {
    const char* name;
    bool control;
    std::uint32_t vk;
    bool translated;
  };
  const Row rows[] = {
      {"Control+Q: the table's command", true, 'Q', true},
      {"Q alone: dispatched", false, 'Q', false},
      {"Control+W: not in the table", true, 'W', false},
  };
  Run([&] {
    const Hwnd w = Dialog();
    driver_->drain();
    const Haccel table =
        p_.LoadAcceleratorsW(driver_->instance(), MakeIntResource(IDA_CONFORMANCE));
    ASSERT_NE(table, nullptr);
    for (const Row& row : rows) {
      log_.watch({WM_KEYDOWN, WM_COMMAND});
      int translated = 0;
      auto handle = [&] {
        Msg m;
        while (p_.PeekMessageW(&m, nullptr, 0, 0, kPeekRemove)) {
          if (p_.TranslateAcceleratorW(m.hwnd, table, &m)) {
            ++translated;
            continue;
          }
          p_.DispatchMessageW(&m);
        }
      };
      if (row.control) driver_->keyDown(VK_CONTROL, 0x1D);
      handle();
      driver_->keyDown(row.vk, 0x10);
      handle();
      driver_->keyUp(row.vk, 0x10);
      if (row.control) driver_->keyUp(VK_CONTROL, 0x1D);
      handle();
      std::vector<Entry> expected;
      if (row.control) expected.push_back({w, WM_KEYDOWN, VK_CONTROL, 0});
      if (row.translated) {
        expected.push_back({w, WM_COMMAND, MakeWparam(IDM_CONFORMANCE_QUIT, 1), 0});
      } else {
        expected.push_back({w, WM_KEYDOWN, row.vk, 0});
      }
      for (Entry& e : log_.entries) {
        if (e.message == WM_KEYDOWN) e.lParam = 0;  // the parameters are another case's
      }
      Check check;
      check.equal("messages", log_.entries, expected);
      check.equal("translated", translated, row.translated ? 1 : 0);
      Judge(row.name, check, Known::None(), backend());
    }
  });
}

}  // namespace
}  // namespace conformance
