// The kernel objects' handles: each kind hands out its own, refuses what it never gave out and
// what was closed, and the core library counts its loads.
#include "platform/emu/kernel_objects.h"

#include <gtest/gtest.h>

#include <functional>

namespace emu {
namespace {

using namespace harness;

TEST(KernelObjects, HandlesAreDistinctAndCloseOnce) {
  KernelObjects k;
  struct Kind {
    const char* name;
    std::function<void*()> open;
    std::function<bool(void*)> known;
    std::function<bool(void*)> close;
  };
  const Kind kinds[] = {
      {"event", [&] { return k.createEvent(u"E"); },
       [&](void* h) { return k.eventName(static_cast<Handle>(h)) != nullptr; },
       [&](void* h) { return k.closeEvent(static_cast<Handle>(h)); }},
      {"icon", [&] { return k.createIcon(); }, nullptr,
       [&](void* h) { return k.destroyIcon(static_cast<Hicon>(h)); }},
      {"registry key", [&] { return k.openKey(u"HKEY_LOCAL_MACHINE\\A"); },
       [&](void* h) { return k.keyPath(static_cast<Hkey>(h)) != nullptr; },
       [&](void* h) { return k.closeKey(static_cast<Hkey>(h)); }},
      {"hook", [&] { return k.installHook([](int, Wparam, Lparam) -> Lresult { return 0; }); },
       nullptr, [&](void* h) { return k.removeHook(static_cast<Hhook>(h)); }},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    void* a = kind.open();
    void* b = kind.open();
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    EXPECT_FALSE(kind.close(reinterpret_cast<void*>(std::uintptr_t{0xDEAD})));
    EXPECT_TRUE(kind.close(a));
    EXPECT_FALSE(kind.close(a));
    if (kind.known) {
      EXPECT_FALSE(kind.known(a));
      EXPECT_TRUE(kind.known(b));
    }
  }
  EXPECT_EQ(*k.keyPath(k.openKey(u"HKEY_CURRENT_USER\\B")), u"HKEY_CURRENT_USER\\B");
  EXPECT_EQ(*k.eventName(k.createEvent(u"")), u"");

  const Haccel table = k.addAcceleratorTable({{0x01, 'Q', 40000}});
  ASSERT_NE(k.acceleratorTable(table), nullptr);
  EXPECT_EQ(k.acceleratorTable(table)->at(0).command, 40000);
  EXPECT_EQ(k.acceleratorTable(nullptr), nullptr);
  EXPECT_EQ(k.acceleratorTable(reinterpret_cast<Haccel>(std::uintptr_t{2})), nullptr);

  EXPECT_FALSE(k.freeLibrary());
  k.loadLibrary();
  k.loadLibrary();
  EXPECT_EQ(k.libraryRefs(), 2);
  EXPECT_TRUE(k.freeLibrary());
  EXPECT_TRUE(k.freeLibrary());
  EXPECT_FALSE(k.freeLibrary());
}

}  // namespace
}  // namespace emu
