// The kernel objects' handles: each kind hands out its own, refuses what it never gave out and
// what was closed, and the core library counts its loads.
#include "platform/emu/kernel_objects.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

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

  EXPECT_FALSE(k.freeLibrary());
  k.loadLibrary();
  k.loadLibrary();
  EXPECT_EQ(k.libraryRefs(), 2);
  EXPECT_TRUE(k.freeLibrary());
  EXPECT_TRUE(k.freeLibrary());
  EXPECT_FALSE(k.freeLibrary());
}

// Accelerator tables and loaded resources: 32-bit handles, one per source however often it is
// loaded, and nothing but a live handle of the same kind is resolved.
TEST(KernelObjects, AcceleratorTablesAndResourcesHaveTheirOwnCheckedHandles) {
  KernelObjects k;
  const std::vector<std::uint8_t> menu = {1, 2, 3};
  const std::vector<std::uint8_t> dialog = {4, 5};
  const Hglobal menuData = k.loadResource(menu);
  ASSERT_NE(menuData, nullptr);
  EXPECT_EQ(k.loadResource(menu), menuData);
  EXPECT_NE(k.loadResource(dialog), menuData);
  EXPECT_EQ(k.resourceData(menuData), menu.data());

  const Haccel quit = k.addAcceleratorTable(&menu, {{0x01, 'Q', 40000}});
  ASSERT_NE(quit, nullptr);
  EXPECT_EQ(k.addAcceleratorTable(&menu, {}), quit) << "the same resource, the same table";
  ASSERT_NE(k.acceleratorTable(quit), nullptr);
  EXPECT_EQ(k.acceleratorTable(quit)->at(0).command, 40000);
  for (const void* h : {static_cast<const void*>(menuData), static_cast<const void*>(quit)}) {
    EXPECT_LE(reinterpret_cast<std::uintptr_t>(h), std::uintptr_t{0x7FFFFFFF});
  }

  // Foreign values: another kind's handles, small numbers, the old "index + 1", a wide value.
  const std::uintptr_t foreign[] = {
      0,
      1,
      2,
      reinterpret_cast<std::uintptr_t>(menuData),
      reinterpret_cast<std::uintptr_t>(k.createIcon()),
      reinterpret_cast<std::uintptr_t>(quit) | (std::uintptr_t{1} << 40)};
  for (const std::uintptr_t v : foreign) {
    EXPECT_EQ(k.acceleratorTable(reinterpret_cast<Haccel>(v)), nullptr) << std::hex << v;
  }
  EXPECT_EQ(k.resourceData(reinterpret_cast<Hglobal>(reinterpret_cast<std::uintptr_t>(quit))),
            nullptr);

  // A table forgotten is refused for good, round after round of new ones in its slot.
  ASSERT_TRUE(k.removeAcceleratorTable(quit));
  EXPECT_FALSE(k.removeAcceleratorTable(quit));
  for (int round = 0; round < 1000; ++round) {
    const Haccel t = k.addAcceleratorTable(&dialog, {{0x01, 'R', 40001}});
    ASSERT_NE(t, quit);
    ASSERT_EQ(k.acceleratorTable(quit), nullptr);
    ASSERT_NE(k.acceleratorTable(t), nullptr);
    ASSERT_TRUE(k.removeAcceleratorTable(t));
  }
}

}  // namespace
}  // namespace emu
