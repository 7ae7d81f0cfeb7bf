#include "vantor/inspection.h"

#include <charconv>
#include <string>
#include <string_view>

#include "harness/wide_text.h"
#include "platform/runlayer/key_script.h"
#include "vantor/key_events.h"
#include "vantor/test_state.h"

namespace vantor {

namespace {

// The tick of the program's own pass line ("[%06d][Vantor]All Button Pressed!! Pass!! ..."):
// the program keeps no pass time of its own, and its log is byte-exact.
std::optional<std::uint32_t> PassTick(std::string_view log) {
  constexpr std::string_view kPassLine = "][Vantor]All Button Pressed!! Pass!!";
  const std::size_t at = log.find(kPassLine);
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t open = log.rfind('[', at);
  if (open == std::string_view::npos) return std::nullopt;
  int tick = 0;
  const auto [end, error] = std::from_chars(log.data() + open + 1, log.data() + at, tick);
  if (error != std::errc{} || end != log.data() + at) return std::nullopt;
  // Logged as a signed int: back to the tick's 32 bits.
  return static_cast<std::uint32_t>(tick);
}

}  // namespace

runlayer::ProgramInspection InspectKeyTable(const runlayer::RunTrace& trace) {
  const KeyTable& table = testState.keyTable;
  runlayer::ProgramInspection inspection;
  for (std::uint32_t i = 0; i < table.keyCount(); ++i) {
    const KeyTableEntry& entry = table.keyAt(i);
    runlayer::RecordedKey key;
    key.label = harness::Utf16ToUtf8(entry.label);
    const bool blank = key.label->find_first_not_of(' ') == std::string::npos;
    // A key drawn without text (the navigation pad's) goes by its key script name, "UP".
    key.name = blank ? runlayer::VirtualKeyName(entry.virtualKey) : *key.label;
    key.code = entry.virtualKey;
    key.rect = KeyTable::keyRect(entry);
    key.count = entry.pressCount;
    inspection.keys.push_back(std::move(key));
  }
  inspection.passed = testState.passed != 0;
  inspection.passTick = PassTick(trace.log);
  // The lookup OnKeyUp makes, on a copy of the table; the scan code reaches it as the key
  // message's eight bits.
  inspection.keysFor = [table = table](const runlayer::RecordedKeyEvent& e, std::vector<int>& keys) {
    if (!isAcceptedKeyCode(e.code)) return;
    keys.push_back(e.code == kMatrixVirtualKey ? table.findKeyByMatrixCode(e.scan & 0xFF)
                                               : table.findKeyByVirtualKey(e.code, e.scan & 0xFF));
  };
  return inspection;
}

}  // namespace vantor
