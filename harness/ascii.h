// ASCII case folding, the only folding the handset does for class names, library names,
// resource names and registry names: other characters compare as they are.
#pragma once

#include <string>
#include <string_view>

namespace harness {

constexpr char16_t FoldAscii(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// Equal without regard to ASCII case; allocates nothing.
constexpr bool SameAsciiText(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

}  // namespace harness
