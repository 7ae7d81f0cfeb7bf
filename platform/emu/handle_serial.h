// Handle values as the handset has them: 32 bits wide for the whole life of a run.
//
// HandleSerial: a kind of handle counts up through its own range and, once past its end, starts
// again at the beginning, skipping the values still in use; a closed handle is refused until its
// value comes round again, which takes as many handles as the range holds.
//
// HandleTable: records in slots, each named by a handle made of its slot (found at once), its
// kind (so that a handle of one kind never names another kind's record) and the slot's
// generation, which grows each time the slot is reused and tells a stale handle apart. A
// generation comes round again only after the slot has served all its generations, so a stale
// handle reaches a newer record only after that many.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace emu {

class HandleSerial {
 public:
  // Values first, first + step, ... up to last (inclusive); first must be non-zero.
  constexpr HandleSerial(std::uint32_t first, std::uint32_t step, std::uint32_t last)
      : first_(first), step_(step), last_(last), next_(first) {}

  // The next value for which inUse(value) is false, or 0 when every value of the range is in use.
  template <class InUse>
  std::uint32_t next(InUse inUse) {
    const std::uint64_t span = (std::uint64_t{last_} - first_) / step_ + 1;
    for (std::uint64_t tried = 0; tried < span; ++tried) {
      const std::uint32_t value = next_;
      next_ = (std::uint64_t{value} + step_ > last_) ? first_ : value + step_;
      if (!inUse(value)) return value;
    }
    return 0;
  }

 private:
  std::uint32_t first_, step_, last_, next_;
};

template <typename T>
class HandleTable {
 public:
  static constexpr int kSlotBits = 16;  // at most 65536 records of a kind alive at once
  static constexpr std::uint32_t kSlotMask = (std::uint32_t{1} << kSlotBits) - 1;

  // kind < 2^kindBits; handles use the low `bits` bits (31 keeps them below the predefined
  // root keys, 0x80000000 and up).
  constexpr HandleTable(std::uint32_t kind, int kindBits, int bits = 32)
      : kind_(kind),
        generationShift_(kSlotBits + kindBits),
        generations_((std::uint32_t{1} << (bits - kSlotBits - kindBits)) - 1) {}

  // A free slot for a new record (left as its previous occupant had it, storage included) and
  // its handle; null when the table is full.
  T* add(std::uint32_t* handle) {
    std::size_t index;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else if (slots_.size() <= kSlotMask) {
      index = slots_.size();
      slots_.emplace_back();
    } else {
      return nullptr;
    }
    Slot& slot = slots_[index];
    slot.generation = slot.generation % generations_ + 1;  // 1 .. generations_: never 0
    slot.handle = (slot.generation << generationShift_) | (kind_ << kSlotBits) |
                  static_cast<std::uint32_t>(index);
    *handle = slot.handle;
    ++live_;
    return &slot.value;
  }
  // The live record a handle names; null for anything else (0, stale, another kind's, made up).
  T* find(std::uintptr_t handle) {
    const std::size_t index = handle & kSlotMask;
    if (handle == 0 || index >= slots_.size() || slots_[index].handle != handle) return nullptr;
    return &slots_[index].value;
  }
  const T* find(std::uintptr_t handle) const {
    return const_cast<HandleTable*>(this)->find(handle);
  }
  // False for a handle that names no live record.
  bool remove(std::uintptr_t handle) {
    if (!find(handle)) return false;
    const std::size_t index = handle & kSlotMask;
    slots_[index].handle = 0;
    free_.push_back(static_cast<std::uint32_t>(index));
    --live_;
    return true;
  }
  // The handle of the first live record for which match(record) holds; 0 when none does.
  template <class Match>
  std::uint32_t handleWhere(Match match) const {
    for (const Slot& slot : slots_) {
      if (slot.handle != 0 && match(slot.value)) return slot.handle;
    }
    return 0;
  }
  std::size_t live() const { return live_; }

 private:
  struct Slot {
    std::uint32_t handle = 0;  // 0: free
    std::uint32_t generation = 0;
    T value;
  };
  std::uint32_t kind_;
  int generationShift_;
  std::uint32_t generations_;
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_;
  std::size_t live_ = 0;
};

}  // namespace emu
