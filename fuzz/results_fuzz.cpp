// Fuzzes what a run's results are made of (a key script with its expect lines, odd file names,
// the debug output, registry writes and message boxes of any UTF-16 text, key events) through the
// expectation checks and the result writers. Whatever they hold: the JUnit file parses and is
// well-formed XML (UTF-8, no control character but line ends), the JSON report parses, and the
// summary prints each line without control characters.
#include <fuzzer/FuzzedDataProvider.h>

#include <tinyxml2.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/emu/runner/runner.h"
#include "platform/runlayer/diagnostics.h"
#include "platform/runlayer/quote.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Every line of text without a control character or a byte that is not UTF-8.
void CheckPrintableLines(std::string_view text) {
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    Check(runlayer::FirstUnprintableByte(text.substr(0, nl)) == std::string_view::npos);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
  }
}

// Any UTF-16 units, lone surrogates included, as the program may pass them.
std::u16string Wide(FuzzedDataProvider& in, std::size_t maxUnits = 16) {
  std::u16string text;
  const std::size_t n = in.ConsumeIntegralInRange<std::size_t>(0, maxUnits);
  for (std::size_t i = 0; i < n && in.remaining_bytes() > 0; ++i) {
    text += static_cast<char16_t>(in.ConsumeIntegral<std::uint16_t>());
  }
  return text;
}

std::u16string FlagKey(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 2)) {
    case 0:
      return u"HKEY_LOCAL_MACHINE\\System\\State\\Corvane\\LCDTest";
    case 1:
      return u"HKEY_LOCAL_MACHINE\\System\\State\\Corvane\\Plenwick";
    default:
      return Wide(in);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  emu::RunPlan plan;
  plan.profileFile = in.ConsumeRandomLengthString(32);
  const std::string scriptFile = in.ConsumeRandomLengthString(32);
  if (runlayer::Result<runlayer::KeyScript> script =
          runlayer::ParseKeyScript(in.ConsumeRandomLengthString(1024), scriptFile)) {
    plan.script = std::move(*script);
  }
  emu::RunOutcome outcome;
  outcome.program = in.ConsumeBool() ? "vantor" : "vantor1";
  outcome.stopped = in.ConsumeBool();
  outcome.result.exited = !outcome.stopped;
  outcome.result.exitCode = in.ConsumeIntegral<std::uint8_t>();
  outcome.result.endTick = in.ConsumeIntegral<std::uint32_t>();
  outcome.log = in.ConsumeRandomLengthString(256);
  for (int i = in.ConsumeIntegralInRange(0, 6); i > 0; --i) {
    runlayer::RecordedWrite w;
    w.tick = in.ConsumeIntegral<std::uint32_t>();
    w.key = FlagKey(in);
    w.name = in.ConsumeBool() ? std::u16string(u"Vantor") : Wide(in);
    if (in.ConsumeBool()) {
      w.value = in.ConsumeIntegral<std::uint32_t>();
    } else {
      w.value = Wide(in);
    }
    outcome.record.registryWrites.push_back(std::move(w));
  }
  for (int i = in.ConsumeIntegralInRange(0, 2); i > 0; --i) {
    outcome.record.messageBoxes.push_back(
        {in.ConsumeIntegral<std::uint32_t>(), Wide(in), Wide(in, 64), in.ConsumeIntegral<int>()});
  }
  if (in.ConsumeBool()) {
    // Three keys the events may reach.
    runlayer::ProgramInspection keys;
    for (int k = 0; k < 3; ++k) {
      runlayer::RecordedKey key;
      key.name = std::string(1, static_cast<char>('A' + k));
      key.label = key.name;
      key.code = static_cast<std::uint32_t>('A' + k);
      key.count = in.ConsumeIntegralInRange<std::uint32_t>(0, 2);
      keys.keys.push_back(key);
    }
    keys.passed = in.ConsumeBool();
    keys.keysFor = [](const runlayer::RecordedKeyEvent& e, std::vector<int>& found) {
      if (e.code >= 'A' && e.code <= 'C') found.push_back(static_cast<int>(e.code - 'A'));
    };
    for (int i = in.ConsumeIntegralInRange(0, 16); i > 0; --i) {
      outcome.record.keyEvents.push_back({in.ConsumeIntegral<std::uint32_t>(),
                                          in.ConsumeIntegralInRange<std::uint32_t>('A', 'D'), 0,
                                          in.ConsumeBool(), in.ConsumeBool()});
    }
    outcome.diagnostics = runlayer::Diagnose(keys, outcome.record.keyEvents,
                                             in.ConsumeIntegralInRange<std::uint32_t>(0, 500));
  }
  // The registry at the end: one flag of any value (a text that does not merge leaves the
  // checks without a registry).
  outcome.registryText =
      "Windows Registry Editor Version 5.00\r\n\r\n"
      "[HKEY_LOCAL_MACHINE\\System\\State\\Corvane\\LCDTest]\r\n\"Vantor\"=" +
      in.ConsumeRemainingBytesAsString() + "\r\n";

  const std::string xml = emu::JunitXml(plan, outcome);
  CheckPrintableLines(xml);
  tinyxml2::XMLDocument doc;
  Check(doc.Parse(xml.c_str(), xml.size()) == tinyxml2::XML_SUCCESS);
  Check(doc.RootElement() != nullptr && std::string_view(doc.RootElement()->Name()) == "testsuite");

  const std::string report = emu::ReportJson(outcome);
  Check(!nlohmann::json::parse(report, nullptr, false).is_discarded());

  CheckPrintableLines(emu::SummaryText(plan, outcome));
  return 0;
}
