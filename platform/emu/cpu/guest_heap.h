// The guest's heap: the C runtime part of the core library (malloc, free, calloc, realloc) and
// the system libraries' own scratch memory for records they hand to guest code. The bookkeeping
// lives on the host, so a guest that writes past its block cannot corrupt it; blocks are 8-byte
// aligned, free neighbours merge.
#pragma once

#include <cstdint>
#include <map>

namespace emu::cpu {

class GuestHeap {
 public:
  GuestHeap(std::uint32_t base, std::uint32_t size);
  // A block of at least size bytes (a zero size gets a block of its own), 0 when none is left.
  std::uint32_t allocate(std::uint32_t size);
  // False for an address that is not a live block's (nothing changes then); 0 is a no-op.
  bool release(std::uint32_t address);
  // The size a live block was given, 0 for any other address.
  std::uint32_t blockSize(std::uint32_t address) const;
  std::size_t liveBlocks() const { return used_.size(); }

 private:
  std::map<std::uint32_t, std::uint32_t> free_;  // address -> size
  std::map<std::uint32_t, std::uint32_t> used_;
};

}  // namespace emu::cpu
