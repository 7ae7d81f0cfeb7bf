// Region arithmetic: what subtraction leaves covers exactly the part of the region outside the
// cut, in disjoint pieces, and empty rectangles never survive.
#include "platform/emu/region.h"

#include <gtest/gtest.h>

namespace emu {
namespace {

// How many pieces cover each pixel of a 20 x 20 area.
std::vector<int> Coverage(const Region& region) {
  std::vector<int> count(400, 0);
  for (const Rect& r : region) {
    for (int y = std::max(r.top, 0); y < std::min(r.bottom, 20); ++y) {
      for (int x = std::max(r.left, 0); x < std::min(r.right, 20); ++x) ++count[y * 20 + x];
    }
  }
  return count;
}

TEST(Region, SubtractLeavesExactlyWhatLiesOutsideTheCut) {
  struct Case {
    const char* name;
    Region region;
    Rect cut;
    std::size_t pieces;
  };
  const Case cases[] = {
      {"apart", {{0, 0, 10, 10}}, {12, 12, 15, 15}, 1},
      {"hole in the middle", {{0, 0, 10, 10}}, {3, 3, 6, 6}, 4},
      {"covers it", {{2, 2, 8, 8}}, {0, 0, 10, 10}, 0},
      {"across an edge", {{0, 0, 10, 10}}, {5, -5, 15, 15}, 1},
      {"empty rectangle dropped", {{4, 4, 4, 9}, {0, 0, 2, 2}}, {10, 10, 12, 12}, 1},
      {"two rectangles", {{0, 0, 10, 5}, {0, 5, 10, 10}}, {4, 0, 6, 10}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Region left = Subtract(c.region, c.cut);
    EXPECT_EQ(left.size(), c.pieces);
    const std::vector<int> before = Coverage(c.region);
    const std::vector<int> cut = Coverage({c.cut});
    const std::vector<int> after = Coverage(left);
    for (int i = 0; i < 400; ++i) {
      ASSERT_EQ(after[i], before[i] > 0 && cut[i] == 0 ? 1 : 0)
          << "pixel " << i % 20 << "," << i / 20;
    }
    for (const Rect& r : left) EXPECT_FALSE(IsEmpty(r));
    EXPECT_EQ(SubtractRegion(c.region, {c.cut}), left);
  }
}

TEST(Region, BoundsIntersectionAndOffset) {
  const Region region{{2, 3, 5, 6}, {8, 1, 9, 4}, {0, 0, 0, 0}};
  EXPECT_EQ(Bounds(region), (Rect{2, 1, 9, 6}));
  EXPECT_EQ(Bounds({}), (Rect{}));
  EXPECT_EQ(IntersectRegion(region, {4, 0, 8, 10}), (Region{{4, 3, 5, 6}}));
  EXPECT_EQ(OffsetRegion({{1, 2, 3, 4}}, 10, -2), (Region{{11, 0, 13, 2}}));
}

}  // namespace
}  // namespace emu
