// Per-key diagnostics of a run, the same on every backend: the program's keys as it left them
// (read by its inspector once the run is over) joined with the key events the backend delivered.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runlayer/run_report.h"

namespace runlayer {

// What a program's inspector reports after the run.
struct ProgramInspection {
  std::vector<RecordedKey> keys;  // without their event fields
  bool passed = false;
  std::optional<std::uint32_t> passTick;  // when the program passed, if it did and says when
  // The keys a delivered event reaches by the program's own capture rules (the route it took:
  // consumed by the program's hook or passed on to its window), as indices into keys, put into
  // keys (given empty): one list serves every event of a run, so a key costs no allocation.
  std::function<void(const RecordedKeyEvent& event, std::vector<int>& keys)> keysFor;
};

// What an inspector may read of the run besides the program's own state.
struct RunTrace {
  std::string_view log;  // the debug output as UTF-8
  std::span<const RecordedMessageBox> messageBoxes;
};

// A key for people: "Q (0x51)", "UP (0x26)", "slot 12 (0x41)".
std::string KeyTitle(const RecordedKey& key);

// The keys with their event fields, the missing and double-pressed lists, the verdict, the time
// to pass (from the first key event to the pass) and every event. A release within chatterMs of
// the key's previous release is chatter.
RecordedKeys Diagnose(const ProgramInspection& inspection, std::span<const RecordedKeyEvent> events,
                      std::uint32_t chatterMs);

}  // namespace runlayer
