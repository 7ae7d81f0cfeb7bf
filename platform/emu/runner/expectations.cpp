// The key script's expect lines, checked against the emulator's run by the shared checks.

#include "platform/runlayer/expectations.h"

#include "platform/emu/runner/runner.h"

namespace emu {

std::vector<ExpectationResult> CheckEachExpectation(const KeyScript& script,
                                                    const RunOutcome& outcome) {
  std::optional<Registry> finalRegistry;
  finalRegistry.emplace();
  if (finalRegistry->mergeText(outcome.registryText, "the registry at the end")) {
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

}  // namespace emu
