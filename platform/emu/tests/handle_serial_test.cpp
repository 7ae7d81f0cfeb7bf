// Handle values wrap within their range and never hand out one still in use.
#include "platform/emu/handle_serial.h"

#include <gtest/gtest.h>

#include <set>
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

}  // namespace
}  // namespace emu
