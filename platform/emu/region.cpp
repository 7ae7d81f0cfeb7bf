#include "platform/emu/region.h"

#include <algorithm>

namespace emu {

Region Subtract(const Region& region, const Rect& cut) {
  Region out;
  SubtractInto(region, cut, &out);
  return out;
}

void SubtractInto(const Region& region, const Rect& cut, Region* out) {
  out->clear();
  for (const Rect& r : region) {
    const Rect i = Intersect(r, cut);
    if (IsEmpty(i)) {
      if (!IsEmpty(r)) out->push_back(r);
      continue;
    }
    if (r.top < i.top) out->push_back({r.left, r.top, r.right, i.top});
    if (i.bottom < r.bottom) out->push_back({r.left, i.bottom, r.right, r.bottom});
    if (r.left < i.left) out->push_back({r.left, i.top, i.left, i.bottom});
    if (i.right < r.right) out->push_back({i.right, i.top, r.right, i.bottom});
  }
}

Region SubtractRegion(const Region& region, const Region& cut) {
  Region out = region;
  for (const Rect& c : cut) out = Subtract(out, c);
  return out;
}

void SubtractRegionInPlace(Region* region, const Region& cut, Region* scratch) {
  for (const Rect& c : cut) {
    SubtractInto(*region, c, scratch);
    region->swap(*scratch);
  }
}

Region IntersectRegion(const Region& region, const Rect& with) {
  Region out;
  IntersectRegionInto(region, with, &out);
  return out;
}

void IntersectRegionInto(const Region& region, const Rect& with, Region* out) {
  out->clear();
  for (const Rect& r : region) {
    const Rect i = Intersect(r, with);
    if (!IsEmpty(i)) out->push_back(i);
  }
}

Rect Bounds(const Region& region) {
  Rect b{};
  bool first = true;
  for (const Rect& r : region) {
    if (IsEmpty(r)) continue;
    if (first) {
      b = r;
      first = false;
      continue;
    }
    b.left = std::min(b.left, r.left);
    b.top = std::min(b.top, r.top);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}

Region OffsetRegion(const Region& region, int dx, int dy) {
  Region out;
  out.reserve(region.size());
  for (const Rect& r : region) out.push_back(Offset(r, dx, dy));
  return out;
}

}  // namespace emu
