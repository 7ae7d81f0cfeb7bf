// The key script's expect lines, checked against a finished run as any backend records it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/runlayer/key_script.h"
#include "platform/runlayer/run_report.h"

namespace runlayer {

using RegistryValueRead = std::optional<std::variant<std::uint32_t, std::u16string>>;

// What the checks look at: the record, the debug output (UTF-8) and the registry at the end.
struct FinishedRun {
  const RunRecord& record;
  std::string_view log;
  // A value at the end by key path (root's long name first) and name; nullopt when it is not
  // there. Null when the registry at the end could not be read.
  std::function<RegistryValueRead(const std::u16string& key, const std::u16string& name)>
      finalValue;
};

// Each expect line with why it does not hold (empty when it does), in script order; a problem
// names the script's line ("keys.txt:12: expect passed: ...").
struct ExpectationResult {
  const Expectation* expectation;
  std::string problem;
};
std::vector<ExpectationResult> CheckEachExpectation(const KeyScript& script,
                                                    const FinishedRun& run);
// The failures alone.
std::vector<std::string> CheckExpectations(const KeyScript& script, const FinishedRun& run);

}  // namespace runlayer
