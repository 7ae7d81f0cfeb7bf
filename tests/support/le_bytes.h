// Little-endian bytes for tests that build the system's binary formats by hand (dialog
// templates, accelerator tables, resource files).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace test_support {

class Bytes {
 public:
  void u16(std::uint16_t v) {
    b_.push_back(static_cast<std::uint8_t>(v));
    b_.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  void u32(std::uint32_t v) {
    u16(static_cast<std::uint16_t>(v));
    u16(static_cast<std::uint16_t>(v >> 16));
  }
  // UTF-16 text with its terminator.
  void text(std::u16string_view s) {
    for (char16_t c : s) u16(c);
    u16(0);
  }
  void align4() {
    while (b_.size() % 4) b_.push_back(0);
  }
  void raw(const std::vector<std::uint8_t>& v) { b_.insert(b_.end(), v.begin(), v.end()); }
  std::size_t size() const { return b_.size(); }
  const std::vector<std::uint8_t>& bytes() const { return b_; }
  std::vector<std::uint8_t> take() { return std::move(b_); }

 private:
  std::vector<std::uint8_t> b_;
};

}  // namespace test_support
