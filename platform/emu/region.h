// Regions as the window manager and the drawing layer use them: lists of rectangles, and
// working storage borrowed from a pool so that region arithmetic on the key path allocates
// nothing.
#pragma once

#include <utility>
#include <vector>

#include "platform/emu/pixels.h"

namespace emu {

// A region: a list of rectangles (they may overlap only where a caller allows it).
using Region = std::vector<Rect>;
Region Subtract(const Region& region, const Rect& cut);
void SubtractInto(const Region& region, const Rect& cut, Region* out);  // out: cleared first
Region SubtractRegion(const Region& region, const Region& cut);
Region IntersectRegion(const Region& region, const Rect& with);
void IntersectRegionInto(const Region& region, const Rect& with, Region* out);
Rect Bounds(const Region& region);
Region OffsetRegion(const Region& region, int dx, int dy);
// region minus every rectangle of cut, in place; scratch is working storage.
void SubtractRegionInPlace(Region* region, const Region& cut, Region* scratch);

// A working region whose storage is borrowed from a pool and given back, so that region
// arithmetic on the key path allocates nothing once the pool is warm; nested users each borrow
// their own. The pool's capacity is fixed when it is made.
struct PooledRegion {
  explicit PooledRegion(std::vector<Region>& from) : pool(from) {
    if (!pool.empty()) {
      region = std::move(pool.back());
      pool.pop_back();
      region.clear();
    }
  }
  ~PooledRegion() {
    if (pool.size() < pool.capacity()) pool.push_back(std::move(region));
  }
  PooledRegion(const PooledRegion&) = delete;
  PooledRegion& operator=(const PooledRegion&) = delete;
  std::vector<Region>& pool;
  Region region;
};

// The same for any working value (a list, a set of regions): borrowed from a pool with the
// storage it had and given back; the borrower clears it.
template <class T>
struct Pooled {
  explicit Pooled(std::vector<T>& from) : pool(from) {
    if (!pool.empty()) {
      value = std::move(pool.back());
      pool.pop_back();
    }
  }
  ~Pooled() {
    if (pool.size() < pool.capacity()) pool.push_back(std::move(value));
  }
  Pooled(const Pooled&) = delete;
  Pooled& operator=(const Pooled&) = delete;
  std::vector<T>& pool;
  T value;
};

}  // namespace emu
