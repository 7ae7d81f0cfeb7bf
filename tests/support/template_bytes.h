// Hand-built binary formats for tests: little-endian bytes (dialog templates, accelerator
// tables, resource files) and classic dialog templates with push buttons.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "harness/platform_constants.h"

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

struct Control {
  std::uint16_t id;
  std::uint32_t style;  // WS_CHILD and WS_VISIBLE are added
  std::u16string text;
  std::int16_t x = 4, y = 4, cx = 40, cy = 12;
};

// A classic dialog template: style, caption, size in dialog units, push buttons.
inline std::vector<std::uint8_t> DialogTemplate(std::uint32_t style, std::u16string_view title,
                                                std::int16_t cx, std::int16_t cy,
                                                const std::vector<Control>& controls = {}) {
  Bytes t;
  t.u32(style);
  t.u32(0);
  t.u16(static_cast<std::uint16_t>(controls.size()));
  t.u16(0);
  t.u16(0);
  t.u16(static_cast<std::uint16_t>(cx));
  t.u16(static_cast<std::uint16_t>(cy));
  t.u16(0);  // no menu
  t.u16(0);  // the dialog class
  t.text(title);
  for (const Control& c : controls) {
    t.align4();
    t.u32(c.style | harness::WS_CHILD | harness::WS_VISIBLE);
    t.u32(0);
    t.u16(static_cast<std::uint16_t>(c.x));
    t.u16(static_cast<std::uint16_t>(c.y));
    t.u16(static_cast<std::uint16_t>(c.cx));
    t.u16(static_cast<std::uint16_t>(c.cy));
    t.u16(c.id);
    t.u16(0xFFFF);
    t.u16(0x80);  // a button
    t.text(c.text);
    t.u16(0);  // no creation data
  }
  return t.take();
}

}  // namespace test_support
