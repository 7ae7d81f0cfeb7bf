#include "platform/emu/cpu/guest_heap.h"

namespace emu::cpu {

GuestHeap::GuestHeap(std::uint32_t base, std::uint32_t size) { free_[base] = size & ~7u; }

std::uint32_t GuestHeap::allocate(std::uint32_t size) {
  if (size > 0xfffffff0u) return 0;
  const std::uint32_t need = size == 0 ? 8 : (size + 7) & ~7u;
  // First fit: the guest's allocations are few and mostly made at start.
  for (auto it = free_.begin(); it != free_.end(); ++it) {
    if (it->second < need) continue;
    const std::uint32_t address = it->first;
    const std::uint32_t rest = it->second - need;
    free_.erase(it);
    if (rest > 0) free_[address + need] = rest;
    used_[address] = need;
    return address;
  }
  return 0;
}

bool GuestHeap::release(std::uint32_t address) {
  if (address == 0) return true;
  const auto it = used_.find(address);
  if (it == used_.end()) return false;
  std::uint32_t start = address;
  std::uint32_t size = it->second;
  used_.erase(it);
  auto next = free_.lower_bound(start);
  if (next != free_.end() && next->first == start + size) {
    size += next->second;
    next = free_.erase(next);
  }
  if (next != free_.begin()) {
    auto prev = std::prev(next);
    if (prev->first + prev->second == start) {
      start = prev->first;
      size += prev->second;
      free_.erase(prev);
    }
  }
  free_[start] = size;
  return true;
}

std::uint32_t GuestHeap::blockSize(std::uint32_t address) const {
  const auto it = used_.find(address);
  return it == used_.end() ? 0 : it->second;
}

}  // namespace emu::cpu
