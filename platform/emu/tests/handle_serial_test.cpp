// Handle values wrap within their range and never hand out one still in use.
#include "platform/emu/handle_serial.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace emu {
namespace {

TEST(HandleSerial, WrapsWithinItsRangeSkippingValuesInUse) {
  HandleSerial serial(0x10, 4, 0x20);  // 0x10, 0x14, 0x18, 0x1C, 0x20
  std::set<std::uint32_t> live;
  const auto inUse = [&](std::uint32_t v) { return live.count(v) != 0; };
  std::vector<std::uint32_t> given;
  for (int i = 0; i < 5; ++i) given.push_back(serial.next(inUse));
  EXPECT_EQ(given, (std::vector<std::uint32_t>{0x10, 0x14, 0x18, 0x1C, 0x20}));
  EXPECT_EQ(serial.next(inUse), 0x10u) << "starts again at the beginning";

  live = {0x14, 0x18, 0x20};
  EXPECT_EQ(serial.next(inUse), 0x1Cu);
  EXPECT_EQ(serial.next(inUse), 0x10u) << "0x20 is in use";
  live = {0x10, 0x14, 0x18, 0x1C, 0x20};
  EXPECT_EQ(serial.next(inUse), 0u) << "every value in use";

  // A range that ends at the top of 32 bits wraps without overflowing.
  HandleSerial top(0xFFFFFFF0u, 8, 0xFFFFFFF8u);
  const auto none = [](std::uint32_t) { return false; };
  EXPECT_EQ(top.next(none), 0xFFFFFFF0u);
  EXPECT_EQ(top.next(none), 0xFFFFFFF8u);
  EXPECT_EQ(top.next(none), 0xFFFFFFF0u);
}

// Round after round of records made and deleted: every handle fits its layout's bits and
// carries its kind, a deleted record's handle is refused until its slot's generation comes
// round again, and another kind's handle or a made-up value names nothing.
TEST(HandleTable, StaleAndForeignHandlesAreRefusedRoundAfterRound) {
  struct Layout {
    const char* name;
    std::uint32_t kind;
    int kindBits;
    int bits;
  };
  const Layout layouts[] = {
      {"32 bits, 1 kind bit", 1, 1, 32},
      {"31 bits, 2 kind bits", 2, 2, 31},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    HandleTable<std::string> table(layout.kind, layout.kindBits, layout.bits);
    HandleTable<std::string> other(layout.kind ^ 1, layout.kindBits, layout.bits);
    const std::uint32_t generations =
        (std::uint32_t{1} << (layout.bits - 16 - layout.kindBits)) - 1;
    std::uint32_t keep = 0;  // a record alive throughout, in slot 0
    ASSERT_NE(table.add(&keep), nullptr);
    std::uint32_t foreign = 0;
    ASSERT_NE(other.add(&foreign), nullptr);
    std::vector<std::uint32_t> stale;
    for (std::uint32_t round = 0; round < generations; ++round) {
      std::uint32_t a = 0, b = 0;
      ASSERT_NE(table.add(&a), nullptr);
      ASSERT_NE(table.add(&b), nullptr);
      ASSERT_EQ(layout.bits == 32 ? 0u : a >> layout.bits, 0u);
      ASSERT_EQ((a >> 16) & ((1u << layout.kindBits) - 1), layout.kind);
      ASSERT_NE(a, b);
      std::string* ra = table.find(a);
      ASSERT_NE(ra, nullptr);
      ASSERT_NE(table.find(b), ra);
      *ra = "round " + std::to_string(round);
      for (const std::uint32_t old : stale) ASSERT_EQ(table.find(old), nullptr) << std::hex << old;
      ASSERT_EQ(table.find(foreign), nullptr);
      ASSERT_TRUE(table.remove(b));
      ASSERT_TRUE(table.remove(a));  // the slot reused first: a's, every round
      ASSERT_FALSE(table.remove(a));
      if (round < 64) stale.push_back(a);  // a few, checked every round
    }
    // The slots have served every generation: the first handle comes round again.
    std::uint32_t again = 0;
    ASSERT_NE(table.add(&again), nullptr);
    EXPECT_EQ(again, stale.front());
    EXPECT_EQ(*table.find(keep), "");
    EXPECT_EQ(table.find(0), nullptr);
    EXPECT_EQ(table.find(std::uintptr_t{keep} | (std::uintptr_t{1} << 40)), nullptr);
    EXPECT_EQ(table.handleWhere([](const std::string& s) { return s.empty(); }), keep);
    EXPECT_EQ(table.live(), 2u);
  }
}

}  // namespace
}  // namespace emu
