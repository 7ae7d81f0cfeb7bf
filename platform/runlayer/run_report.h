// The JSON report of a run, the same on every backend: each backend fills a RunRecord with what
// it saw (registry writes, process starts, sounds, message boxes, shell state, foreground window,
// keys) and ReportJson lays it out.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "harness/platform_types.h"

namespace runlayer {

struct RecordedWrite {
  std::uint32_t tick = 0;
  std::u16string key;  // full path, root's long name first
  std::u16string name;
  std::variant<std::uint32_t, std::u16string> value;
};

struct RecordedMessageBox {
  std::uint32_t tick = 0;
  std::u16string caption;
  std::u16string text;
  std::optional<int> answer;  // 1 OK, 2 Cancel; empty when unanswered
};

struct RecordedKeyEvent {
  std::uint32_t tick = 0;
  std::uint32_t code = 0;
  std::uint32_t scan = 0;
  bool down = false;
  bool consumed = false;  // a hook swallowed it
  friend bool operator==(const RecordedKeyEvent&, const RecordedKeyEvent&) = default;
};

// What a key's events came to. Declared outside RecordedKey: a nested type with member
// initialisers is not yet default-constructible where the enclosing class declares an optional
// of it, for some compilers.
struct RecordedKeyEvents {
  int presses = 0;  // key-downs while the key was up (auto-repeats are not presses)
  std::optional<std::uint32_t> firstTick;  // first and last event of the key
  std::optional<std::uint32_t> lastTick;
  int chatter = 0;    // releases within the chatter window of the key's previous release
  bool held = false;  // down at the end of the run
};

// One key (Vantor) or slot (Vantor1) as the program left it, joined with its events by Diagnose
// (diagnostics.h; left empty, the report leaves the event fields out).
struct RecordedKey {
  // How lists and expectations name the key (not written: label or slot say it): its label, the
  // key script's name of its code for a key drawn without text ("UP"); a slot's index.
  std::string name;
  std::optional<std::string> label;  // Vantor: the label as drawn (UTF-8)
  std::optional<int> slot;           // Vantor1: the slot's index
  std::uint32_t code = 0;            // virtual key
  harness::Rect rect{};
  std::optional<std::uint32_t> count;  // Vantor: the final press count
  std::optional<bool> pressed;         // Vantor1: marked
  using Events = RecordedKeyEvents;
  std::optional<Events> events;
};

struct RecordedKeys {
  std::vector<RecordedKey> keys;
  std::vector<std::string> missing;
  std::vector<std::string> doublePressed;
  bool passed = false;
  std::optional<std::uint32_t> timeToPassMs;
  std::optional<std::vector<RecordedKeyEvent>> events;  // every key event, when known
};

struct RunRecord {
  bool exited = false;
  std::optional<int> exitCode;
  bool stopped = false;
  std::uint32_t endTick = 0;
  std::optional<std::pair<std::u16string, std::u16string>> foreground;  // class, title
  std::vector<std::u16string> processesStarted;
  int soundsPlayed = 0;
  int activityPulses = 0;
  bool taskBarVisible = false;
  bool sipButtonVisible = false;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> shellSwitch;
  std::optional<std::uint32_t> systemSwitch;
  std::vector<RecordedWrite> registryWrites;
  std::vector<RecordedMessageBox> messageBoxes;
  // Every key event handed to the hook chain, in delivery order, whether or not the program had
  // a hook in it (the desktop sees only what reaches its hook shim: a marked difference in the
  // backends table); the report lists them with the keys (RecordedKeys::events).
  std::vector<RecordedKeyEvent> keyEvents;
  // Present for a program with a key table: its keys, the verdict and every key event.
  std::optional<RecordedKeys> keys;
};

// One top-level field per line, list entries one per line: easy to read and to grep as well as
// to parse.
std::string ReportJson(const RunRecord& record);
// The same text handed to `write` piece by piece, so that it can go to its file as it is made.
void WriteReportJson(const RunRecord& record, const std::function<void(std::string_view)>& write);

}  // namespace runlayer
