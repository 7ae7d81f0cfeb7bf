// A small program inspection for the report's tests: three keys A, B, C found by their codes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/runlayer/diagnostics.h"

namespace runlayer::test_support {

// Three keys A, B, C found by their codes; counts as the program left them.
inline ProgramInspection ThreeKeys(std::vector<std::uint32_t> counts, bool passed = false,
                                   std::optional<std::uint32_t> passTick = std::nullopt) {
  ProgramInspection inspection;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    const std::string name(1, static_cast<char>('A' + i));
    RecordedKey key;
    key.name = name;
    key.label = name;
    key.code = static_cast<std::uint32_t>('A' + i);
    key.rect = {static_cast<std::int32_t>(10 * i), 0, static_cast<std::int32_t>(10 * i + 8), 8};
    key.count = counts[i];
    inspection.keys.push_back(key);
  }
  inspection.passed = passed;
  inspection.passTick = passTick;
  // Z reaches A and C at once, as one code marks several slots in the line test.
  inspection.keysFor = [n = counts.size()](const RecordedKeyEvent& e, std::vector<int>& keys) {
    if (e.code == 'Z' && n == 3) {
      keys = {0, 2};
    } else if (e.code >= 'A' && e.code < 'A' + n) {
      keys.push_back(static_cast<int>(e.code - 'A'));
    }
  };
  return inspection;
}

}  // namespace runlayer::test_support
