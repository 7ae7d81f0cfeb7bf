// Handle values as the handset has them: 32 bits wide for the whole life of a run. A kind of
// handle counts up through its own range and, once past its end, starts again at the beginning,
// skipping the values still in use; a closed handle is refused until its value comes round again,
// which takes as many handles as the range holds.
#pragma once

#include <cstdint>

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

}  // namespace emu
