#include "platform/emu/cpu/guest_heap.h"

#include <gtest/gtest.h>

namespace emu::cpu {
namespace {

TEST(GuestHeap, BlocksAlignedReusedAndMergedWhenFreed) {
  GuestHeap heap(0x1000, 0x100);
  const std::uint32_t a = heap.allocate(1);
  const std::uint32_t b = heap.allocate(9);
  const std::uint32_t c = heap.allocate(0);
  EXPECT_EQ(a, 0x1000u);
  EXPECT_EQ(b, 0x1008u);  // 8-byte blocks
  EXPECT_EQ(c, 0x1018u);  // a zero size still gets a block of its own
  EXPECT_EQ(heap.blockSize(b), 16u);

  // Freed neighbours merge: the whole front is one block again.
  EXPECT_TRUE(heap.release(b));
  EXPECT_TRUE(heap.release(a));
  EXPECT_EQ(heap.allocate(24), 0x1000u);

  // A block given back twice, or never given, changes nothing and says so.
  EXPECT_FALSE(heap.release(b + 4));
  EXPECT_TRUE(heap.release(c));
  EXPECT_FALSE(heap.release(c));
  EXPECT_TRUE(heap.release(0));

  // Exhausted: 0, and what is there stays usable.
  EXPECT_EQ(heap.allocate(0x1000), 0u);
  EXPECT_EQ(heap.allocate(0xffffffffu), 0u);
  EXPECT_NE(heap.allocate(0x80), 0u);
  EXPECT_EQ(heap.liveBlocks(), 2u);
}

}  // namespace
}  // namespace emu::cpu
