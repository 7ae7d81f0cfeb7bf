#include "platform/runlayer/diagnostics.h"

#include <cstdio>

namespace runlayer {

std::string KeyTitle(const RecordedKey& key) {
  char code[16];
  std::snprintf(code, sizeof code, " (0x%02X)", static_cast<unsigned>(key.code));
  return (key.slot ? "slot " + key.name : key.name) + code;
}

RecordedKeys Diagnose(const ProgramInspection& inspection, std::span<const RecordedKeyEvent> events,
                      std::uint32_t chatterMs) {
  RecordedKeys d;
  d.passed = inspection.passed;
  d.keys = inspection.keys;
  for (RecordedKey& key : d.keys) key.events.emplace();

  std::vector<std::optional<std::uint32_t>> lastRelease(d.keys.size());
  std::vector<int> reached;
  reached.reserve(d.keys.size());
  for (const RecordedKeyEvent& e : events) {
    if (!inspection.keysFor) break;
    reached.clear();
    inspection.keysFor(e, reached);
    for (const int index : reached) {
      if (index < 0 || static_cast<std::size_t>(index) >= d.keys.size()) continue;
      RecordedKey::Events& k = *d.keys[static_cast<std::size_t>(index)].events;
      if (!k.firstTick) k.firstTick = e.tick;
      k.lastTick = e.tick;
      if (e.down) {
        if (!k.held) ++k.presses;
        k.held = true;
        continue;
      }
      k.held = false;
      std::optional<std::uint32_t>& previous = lastRelease[static_cast<std::size_t>(index)];
      // Unsigned difference, as the programs measure it: right across the tick's wrap-around.
      if (previous && e.tick - *previous < chatterMs) ++k.chatter;
      previous = e.tick;
    }
  }

  for (const RecordedKey& k : d.keys) {
    const bool counted = k.count ? *k.count != 0 : k.pressed.value_or(false);
    if (!counted) d.missing.push_back(k.name);
    if (k.count == 2u) d.doublePressed.push_back(k.name);
  }
  if (inspection.passed && inspection.passTick && !events.empty()) {
    d.timeToPassMs = *inspection.passTick - events.front().tick;
  }
  d.events.emplace(events.begin(), events.end());
  return d;
}

}  // namespace runlayer
