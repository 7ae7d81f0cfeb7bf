// The emulator's run as the shared report's record.

#include "platform/runlayer/run_report.h"
#include "platform/emu/runner/runner.h"

namespace emu {

runlayer::RunRecord ToRunRecord(const RunOutcome& outcome) {
  const DeviceRecord& r = outcome.record;
  runlayer::RunRecord record;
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
    runlayer::RecordedWrite write{w.tick, w.key, w.name, {}};
    if (const auto* dword = std::get_if<std::uint32_t>(&w.value)) {
      write.value = *dword;
    } else {
      write.value = std::get<std::u16string>(w.value);
    }
    record.registryWrites.push_back(std::move(write));
  }
  record.messageBoxes = ToRecordedMessageBoxes(r.messageBoxes);
  record.keys = outcome.diagnostics;
  return record;
}

std::vector<runlayer::RecordedKeyEvent> ToRecordedKeyEvents(std::span<const KeyEventRecord> events) {
  std::vector<runlayer::RecordedKeyEvent> recorded;
  recorded.reserve(events.size());
  for (const KeyEventRecord& e : events) {
    recorded.push_back({e.tick, e.vk, e.scan, e.down, e.consumed});
  }
  return recorded;
}

std::vector<runlayer::RecordedMessageBox> ToRecordedMessageBoxes(
    std::span<const MessageBoxRecord> boxes) {
  std::vector<runlayer::RecordedMessageBox> recorded;
  recorded.reserve(boxes.size());
  for (const MessageBoxRecord& m : boxes) recorded.push_back({m.tick, m.caption, m.text, m.answer});
  return recorded;
}

std::string ReportJson(const RunOutcome& outcome) { return runlayer::ReportJson(ToRunRecord(outcome)); }

}  // namespace emu
