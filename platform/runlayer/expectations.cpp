// The key script's expect lines, checked against a finished run.

#include "platform/runlayer/expectations.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>

#include "harness/ascii.h"
#include "harness/wide_text.h"
#include "platform/runlayer/quote.h"

namespace runlayer {

namespace {

using Value = std::variant<std::uint32_t, std::u16string>;

// Room for a whole key table's names in one message.
constexpr std::size_t kLongMessage = 2000;

std::string ValueText(const std::optional<std::uint32_t>& dword, const std::u16string& string) {
  return dword ? std::to_string(*dword) : "\"" + harness::Utf16ToUtf8(string) + "\"";
}

std::string ValueText(const Value& value) {
  const auto* dword = std::get_if<std::uint32_t>(&value);
  return dword ? ValueText(*dword, u"") : ValueText(std::nullopt, std::get<std::u16string>(value));
}

bool SameValue(const ExpectedValue& expected, const Value& value) {
  const auto* dword = std::get_if<std::uint32_t>(&value);
  if (expected.dword) return dword && *dword == *expected.dword;
  return !dword && std::get<std::u16string>(value) == expected.string;
}

// A key as the script writes it: the harness flag's own key name when it is one.
std::string KeyText(const std::u16string& key) {
  constexpr std::u16string_view kFlags = u"HKEY_LOCAL_MACHINE\\System\\State\\Corvane\\";
  if (key.size() > kFlags.size() && harness::SameAsciiText(key.substr(0, kFlags.size()), kFlags) &&
      key.find(u'\\', kFlags.size()) == std::u16string::npos) {
    return harness::Utf16ToUtf8(key.substr(kFlags.size()));
  }
  return harness::Utf16ToUtf8(key);
}

std::string WriteText(const RecordedWrite& w) {
  return KeyText(w.key) + " " + harness::Utf16ToUtf8(w.name) + " " + ValueText(w.value);
}

std::string WriteText(const ExpectedValue& v) {
  return KeyText(v.key) + " " + harness::Utf16ToUtf8(v.name) + " " + ValueText(v.dword, v.string);
}

std::string Names(const std::vector<std::string>& names) {
  if (names.empty()) return "none";
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

std::string HowItEnded(const RunRecord& r) {
  return r.stopped ? "stopped at --until-ms" : "exit " + std::to_string(r.exitCode.value_or(0));
}

// Which of the texts occur in the log, found in one pass over it (Aho-Corasick): the cost is
// the log's length plus the texts', not their product, however many expect log lines a
// scenario has.
std::vector<bool> FoundInLog(std::string_view log, const std::vector<std::string_view>& texts) {
  // The texts' trie: edges by (node, byte), each node's longest proper suffix that is also a
  // node (fail), the node where each text ends.
  std::unordered_map<std::uint64_t, std::uint32_t> edges;
  const auto edge = [&](std::uint32_t node, unsigned char byte) -> std::optional<std::uint32_t> {
    const auto it = edges.find(std::uint64_t{node} << 8 | byte);
    if (it == edges.end()) return std::nullopt;
    return it->second;
  };
  std::vector<std::uint32_t> fail(1, 0);
  std::vector<std::uint32_t> ends;
  for (const std::string_view text : texts) {
    std::uint32_t node = 0;
    for (const char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      if (const auto next = edge(node, byte)) {
        node = *next;
        continue;
      }
      const auto made = static_cast<std::uint32_t>(fail.size());
      fail.push_back(0);
      edges.emplace(std::uint64_t{node} << 8 | byte, made);
      node = made;
    }
    ends.push_back(node);
  }
  // Failure links breadth first, so that each node's fail is known before its children's.
  std::vector<std::vector<std::pair<unsigned char, std::uint32_t>>> children(fail.size());
  for (const auto& [key, child] : edges) {
    children[key >> 8].push_back({static_cast<unsigned char>(key & 0xFF), child});
  }
  std::vector<std::uint32_t> order{0};
  for (std::size_t i = 0; i < order.size(); ++i) {
    const std::uint32_t node = order[i];
    for (const auto& [byte, child] : children[node]) {
      if (node != 0) {
        std::uint32_t f = fail[node];
        while (f != 0 && !edge(f, byte)) f = fail[f];
        fail[child] = edge(f, byte).value_or(0);
      }
      order.push_back(child);
    }
  }
  // The scan marks each node reached; a node reached means every suffix of it occurs too.
  std::vector<bool> reached(fail.size(), false);
  reached[0] = true;
  std::uint32_t node = 0;
  for (const char c : log) {
    const auto byte = static_cast<unsigned char>(c);
    std::optional<std::uint32_t> next;
    while (!(next = edge(node, byte)) && node != 0) node = fail[node];
    node = next.value_or(0);
    reached[node] = true;
  }
  for (std::size_t i = order.size(); i-- > 1;) {
    if (reached[order[i]]) reached[fail[order[i]]] = true;
  }
  std::vector<bool> found;
  for (const std::uint32_t end : ends) found.push_back(reached[end]);
  return found;
}

// Why the expectation does not hold; empty when it does. logFound: for an expect log line,
// whether its text is in the log.
std::string Unmet(const Expectation& e, const FinishedRun& run, std::string& where, bool logFound) {
  const RunRecord& r = run.record;
  const std::optional<RecordedKeys>& d = r.keys;
  switch (e.kind) {
    case ExpectKind::Exit:
      if (!r.stopped && r.exitCode.value_or(0) == e.exitCode) return "";
      return "expect exit " + std::to_string(e.exitCode) + ": " + HowItEnded(r);
    case ExpectKind::Stopped:
      return r.stopped ? "" : "expect stopped: " + HowItEnded(r);
    case ExpectKind::Passed:
    case ExpectKind::NotPassed: {
      const bool want = e.kind == ExpectKind::Passed;
      const char* what = want ? "expect passed: " : "expect not-passed: ";
      if (!d) return std::string(what) + "the program has no key table to inspect";
      if (d->passed == want) return "";
      return std::string(what) +
             (d->passed ? "passed" : "not passed, missing " + Names(d->missing));
    }
    case ExpectKind::Missing: {
      if (!d) return "expect missing: the program has no key table to inspect";
      const std::set<std::string> want(e.names.begin(), e.names.end());
      const std::set<std::string> got(d->missing.begin(), d->missing.end());
      if (want == got) return "";
      return "expect missing " + Names(e.names) + ": missing " + Names(d->missing);
    }
    case ExpectKind::Flag: {
      const std::string what = "expect flag " + WriteText(e.flag) + ": ";
      if (!run.finalValue) return what + "the registry at the end could not be read";
      const RegistryValueRead value = run.finalValue(e.flag.key, e.flag.name);
      if (!value) return what + "no such value at the end";
      if (SameValue(e.flag, *value)) return "";
      return what + "it is " + ValueText(*value);
    }
    case ExpectKind::Writes: {
      const std::vector<RecordedWrite>& got = r.registryWrites;
      for (std::size_t i = 0; i < std::max(got.size(), e.writes.size()); ++i) {
        const bool have = i < got.size();
        const bool want = i < e.writes.size();
        if (have && want && harness::SameAsciiText(got[i].key, e.writes[i].key) &&
            harness::SameAsciiText(got[i].name, e.writes[i].name) &&
            SameValue(e.writes[i], got[i].value)) {
          continue;
        }
        const std::string n = "write " + std::to_string(i + 1) + ": ";
        if (want) where = std::to_string(e.writes[i].line);
        if (!have) return "expect writes: " + n + "expected " + WriteText(e.writes[i]) + ", none";
        if (!want) return "expect writes: " + n + WriteText(got[i]) + " is not expected";
        return "expect writes: " + n + "expected " + WriteText(e.writes[i]) + ", got " +
               WriteText(got[i]);
      }
      return "";
    }
    case ExpectKind::Log: {
      if (logFound) return "";
      return "expect log " + QuoteForMessage(e.text) + ": no debug output line contains it";
    }
    case ExpectKind::MessageBox: {
      const std::u16string text = harness::Utf8ToUtf16(e.text);
      for (const RecordedMessageBox& box : r.messageBoxes) {
        if (box.text.find(text) != std::u16string::npos) return "";
      }
      return "expect message-box " + QuoteForMessage(e.text) + ": " +
             (r.messageBoxes.empty() ? "no message box was shown"
                                     : "no message box's text contains it");
    }
  }
  return "";
}

}  // namespace

std::vector<ExpectationResult> CheckEachExpectation(const KeyScript& script,
                                                    const FinishedRun& run) {
  std::vector<std::string_view> texts;
  for (const Expectation& e : script.expectations) {
    if (e.kind == ExpectKind::Log) texts.push_back(e.text);
  }
  const std::vector<bool> found = FoundInLog(run.log, texts);
  std::size_t nextLog = 0;
  std::vector<ExpectationResult> results;
  for (const Expectation& e : script.expectations) {
    std::string where = std::to_string(e.line);
    const bool logFound = e.kind == ExpectKind::Log && found[nextLog++];
    std::string problem = Unmet(e, run, where, logFound);
    // Names, values and texts come from the script and the program: printable on one line.
    if (!problem.empty()) {
      problem = script.file + ":" + where + ": " + QuoteForMessage(problem, kLongMessage);
    }
    results.push_back({&e, std::move(problem)});
  }
  return results;
}

std::vector<std::string> CheckExpectations(const KeyScript& script, const FinishedRun& run) {
  std::vector<std::string> failures;
  for (ExpectationResult& r : CheckEachExpectation(script, run)) {
    if (!r.problem.empty()) failures.push_back(std::move(r.problem));
  }
  return failures;
}

}  // namespace runlayer
