// The emulator's run as the shared report's record.

#include "platform/cli/run_report.h"
#include "platform/emu/runner/runner.h"

namespace emu {

cli::RunRecord ToRunRecord(const RunOutcome& outcome) {
  const DeviceRecord& r = outcome.record;
  cli::RunRecord record;
  record.exited = outcome.result.exited;
  record.exitCode = outcome.result.exitCode;
  record.stopped = outcome.stopped;
  record.endTick = outcome.result.endTick;
  if (outcome.foreground) {
    record.foreground.emplace(outcome.foreground->className, outcome.foreground->title);
  }
  record.processesStarted = r.processesStarted;
  record.soundsPlayed = r.soundsPlayed;
  record.activityPulses = r.activityPulses;
  record.taskBarVisible = outcome.taskBarVisible;
  record.sipButtonVisible = outcome.sipButtonVisible;
  record.shellSwitch = r.shellSwitch;
  record.systemSwitch = r.systemSwitch;
  for (const RegistryWrite& w : r.registryWrites) {
    cli::RecordedWrite write{w.tick, w.key, w.name, {}};
    if (const auto* dword = std::get_if<std::uint32_t>(&w.value)) {
      write.value = *dword;
    } else {
      write.value = std::get<std::u16string>(w.value);
    }
    record.registryWrites.push_back(std::move(write));
  }
  for (const MessageBoxRecord& m : r.messageBoxes) {
    record.messageBoxes.push_back({m.tick, m.caption, m.text, m.answer});
  }
  if (const std::optional<RunDiagnostics>& d = outcome.diagnostics) {
    cli::RecordedKeys keys;
    for (const KeyDiagnostics& k : d->keys) {
      cli::RecordedKey key;
      key.label = k.key.label;
      key.slot = k.key.slot;
      key.code = k.key.code;
      key.rect[0] = k.key.rect.left;
      key.rect[1] = k.key.rect.top;
      key.rect[2] = k.key.rect.right;
      key.rect[3] = k.key.rect.bottom;
      key.count = k.key.count;
      key.pressed = k.key.pressed;
      key.name = k.key.name;
      key.events = cli::RecordedKey::Events{k.presses, k.firstTick, k.lastTick, k.chatter, k.held};
      keys.keys.push_back(std::move(key));
    }
    keys.missing = d->missing;
    keys.doublePressed = d->doublePressed;
    keys.passed = d->passed;
    keys.timeToPassMs = d->timeToPassMs;
    keys.events.emplace();
    for (const KeyEventRecord& e : r.keyEvents) {
      keys.events->push_back({e.tick, e.vk, e.scan, e.down, e.consumed});
    }
    record.keys = std::move(keys);
  }
  return record;
}

std::string ReportJson(const RunOutcome& outcome) { return cli::ReportJson(ToRunRecord(outcome)); }

}  // namespace emu
