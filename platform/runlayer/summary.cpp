// The one-screen text summary of --summary: program, device, pass or not, missing and
// chattering keys, time to pass.

#include "platform/runlayer/results.h"

namespace runlayer {

std::string SummaryText(const RunDescription& run, const RunRecord& record) {
  std::string out = run.program + " on " + run.device + "\n";
  std::string exit = record.stopped ? "stopped at --until-ms"
                                    : "exit code " + std::to_string(record.exitCode.value_or(0));
  out += "  exit:          " + exit + "\n";
  const std::optional<RecordedKeys>& d = record.keys;
  if (!d) return out;
  out += std::string("  result:        ") + (d->passed ? "PASSED" : "NOT PASSED") + "\n";
  out += "  time to pass:  " +
         (d->timeToPassMs ? std::to_string(*d->timeToPassMs) + " ms" : std::string("-")) + "\n";
  const auto list = [](const std::vector<std::string>& items) {
    if (items.empty()) return std::string("none");
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
    return text;
  };
  out += "  missing:       " + list(d->missing) + "\n";
  if (!d->doublePressed.empty()) out += "  at count 2:    " + list(d->doublePressed) + "\n";
  std::vector<std::string> chattering;
  std::vector<std::string> held;
  for (const RecordedKey& k : d->keys) {
    const RecordedKey::Events& e = k.events.value_or(RecordedKey::Events{});
    if (e.chatter > 0) chattering.push_back(k.name + " x" + std::to_string(e.chatter));
    if (e.held) held.push_back(k.name);
  }
  out += "  chattering:    " + list(chattering) + " (releases within " +
         std::to_string(run.chatterMs) + " ms)\n";
  if (!held.empty()) out += "  held at end:   " + list(held) + "\n";
  return out;
}

}  // namespace runlayer
