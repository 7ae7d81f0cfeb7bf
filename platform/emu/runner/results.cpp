// The emulator's run handed to the run layer's results: the device's record with how the run
// ended, the final registry for the expect lines, the plan's facts for JUnit and the summary.

#include "platform/runlayer/results.h"

#include "platform/emu/host_files.h"
#include "platform/emu/runner/runner.h"
#include "platform/runlayer/expectations.h"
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

std::vector<ExpectationResult> CheckEachExpectation(const KeyScript& script,
                                                    const RunOutcome& outcome) {
  std::optional<Registry> finalRegistry;
  finalRegistry.emplace();
  if (!finalRegistry->mergeText(outcome.registryText, "the registry at the end")) {
    finalRegistry.reset();
  }
  const runlayer::RunRecord record = ToRunRecord(outcome);
  runlayer::FinishedRun run{record, outcome.log, {}};
  if (finalRegistry) {
    run.finalValue = [&](const std::u16string& key,
                         const std::u16string& name) -> runlayer::RegistryValueRead {
      const std::optional<RegistryValue> value = finalRegistry->get(key, name);
      if (!value) return std::nullopt;
      if (const auto* dword = std::get_if<std::uint32_t>(&*value)) return *dword;
      return std::get<std::u16string>(*value);
    };
  }
  return runlayer::CheckEachExpectation(script, run);
}

std::vector<std::string> CheckExpectations(const KeyScript& script, const RunOutcome& outcome) {
  std::vector<std::string> failures;
  for (ExpectationResult& r : CheckEachExpectation(script, outcome)) {
    if (!r.problem.empty()) failures.push_back(std::move(r.problem));
  }
  return failures;
}

namespace {

runlayer::RunDescription Describe(const RunPlan& plan, const RunOutcome& outcome) {
  return {outcome.program,  DeviceName(plan), plan.chatterMs,
          plan.script.file, plan.startTick,   nullptr};
}

}  // namespace

std::string JunitXml(const RunPlan& plan, const RunOutcome& outcome) {
  runlayer::RunDescription run = Describe(plan, outcome);
  std::vector<ExpectationResult> checked;
  if (!plan.script.expectations.empty()) {
    checked = outcome.expectationResults ? *outcome.expectationResults
                                         : CheckEachExpectation(plan.script, outcome);
    run.expectations = &checked;
  }
  return runlayer::JunitXml(run, ToRunRecord(outcome), PosixHostInfo());
}

std::string SummaryText(const RunPlan& plan, const RunOutcome& outcome) {
  return runlayer::SummaryText(Describe(plan, outcome), ToRunRecord(outcome));
}

}  // namespace emu
