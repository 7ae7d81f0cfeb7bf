// The emulator's run as the shared report's record: the device's record with how the run ended.

#include "platform/emu/runner/runner.h"
#include "platform/runlayer/run_report.h"

namespace emu {

runlayer::RunRecord ToRunRecord(const RunOutcome& outcome) {
  runlayer::RunRecord record = outcome.record;
  record.exited = outcome.result.exited;
  record.exitCode = outcome.result.exitCode;
  record.stopped = outcome.stopped;
  record.endTick = outcome.result.endTick;
  if (outcome.foreground) {
    record.foreground.emplace(outcome.foreground->className, outcome.foreground->title);
  }
  record.taskBarVisible = outcome.taskBarVisible;
  record.sipButtonVisible = outcome.sipButtonVisible;
  record.keys = outcome.diagnostics;
  return record;
}

std::string ReportJson(const RunOutcome& outcome) {
  return runlayer::ReportJson(ToRunRecord(outcome));
}

}  // namespace emu
