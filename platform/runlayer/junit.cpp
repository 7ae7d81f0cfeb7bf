// JUnit XML of a run: one testsuite named after the program and the device, one testcase per
// key, one for the harness flags at the end and one for the exit. Laid out to the common JUnit
// schema (testsuite attributes, properties, system-out, system-err), so a CI server or a line's
// results system reads it.
//
// Written by hand, four spaces a level, entities for the XML's five special characters in
// attributes and three in text: the desktop's build has no XML library, and the emulator's files
// keep the bytes they always had. The tests read it back with an XML parser.

#include <cstdio>

#include "harness/ascii.h"
#include "harness/registry_protocol.h"
#include "platform/runlayer/diagnostics.h"
#include "platform/runlayer/quote.h"
#include "platform/runlayer/results.h"

namespace runlayer {

namespace {

struct Check {
  std::string name;
  std::string failureType;  // empty: passed
  std::string message;
};

std::string Join(const std::vector<std::string>& parts, const char* separator) {
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : separator) + p;
  return out;
}

Check KeyCheck(const RecordedKey& k, bool runPassed) {
  Check check{KeyTitle(k), "", ""};
  std::vector<std::string> problems;
  const bool counted = k.count ? *k.count != 0 : k.pressed.value_or(false);
  // The line test passes with some of its slots unused: an unpressed slot fails only a run
  // that did not pass.
  if (!counted && (k.count || !runPassed)) problems.push_back("never pressed");
  if (k.count == 2u) problems.push_back("left at count 2");
  const int chatter = k.events ? k.events->chatter : 0;
  if (chatter > 0) {
    problems.push_back("chattered " + std::to_string(chatter) +
                       (chatter == 1 ? " time" : " times"));
  }
  if (!problems.empty()) {
    check.failureType = problems.front();
    check.message = Join(problems, "; ");
  }
  return check;
}

// The last write of one harness flag: its value and its place among all writes.
struct LastWrite {
  std::optional<std::uint32_t> value;
  std::size_t index = 0;
};

LastWrite LastFlagWrite(const RunRecord& record, const std::u16string& key,
                        const std::u16string& name) {
  LastWrite last;
  const std::u16string path = u"HKEY_LOCAL_MACHINE\\" + key;
  for (std::size_t i = 0; i < record.registryWrites.size(); ++i) {
    const RecordedWrite& w = record.registryWrites[i];
    if (!harness::SameAsciiText(w.key, path) || !harness::SameAsciiText(w.name, name)) continue;
    const auto* dword = std::get_if<std::uint32_t>(&w.value);
    last.value = dword ? std::optional<std::uint32_t>(*dword) : std::nullopt;
    last.index = i;
  }
  return last;
}

// Both flags back to their finished values at the end, SimpleTest 2 before LCDTest 0.
Check FlagsCheck(const RunRecord& record) {
  Check check{"harness flags", "", ""};
  const LastWrite simple = LastFlagWrite(record, harness::kPlenwickKey, harness::kSimpleTestValue);
  const LastWrite lcd = LastFlagWrite(record, harness::kLcdTestKey, harness::kLcdTestValue);
  std::vector<std::string> problems;
  const auto describe = [](const char* flag, const LastWrite& w, std::uint32_t finished) {
    if (!w.value) return std::string(flag) + " never set";
    if (*w.value == finished) return std::string();
    return std::string(flag) + " left at " + std::to_string(*w.value) + ", not " +
           std::to_string(finished);
  };
  for (const std::string& p : {describe("SimpleTest", simple, 2), describe("LCDTest", lcd, 0)}) {
    if (!p.empty()) problems.push_back(p);
  }
  if (problems.empty() && lcd.index < simple.index) {
    problems.push_back("LCDTest back to 0 before SimpleTest 2");
  }
  if (!problems.empty()) {
    check.failureType = "harness flags";
    check.message = Join(problems, "; ");
  }
  return check;
}

Check ExitCheck(const RunRecord& record) {
  Check check{"exit", "", ""};
  if (record.stopped) {
    check.failureType = "stopped";
    check.message = "still running, stopped at --until-ms";
  } else if (record.exitCode.value_or(0) != 0) {
    check.failureType = "exit code";
    check.message = "exit code " + std::to_string(*record.exitCode);
  }
  return check;
}

// Text as XML carries it; in an attribute the quotes too.
void AppendEscaped(std::string& out, std::string_view text, bool attribute) {
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += attribute ? "&quot;" : "\"";
        break;
      case '\'':
        out += attribute ? "&apos;" : "'";
        break;
      default:
        out += c;
    }
  }
}

void AppendAttribute(std::string& out, const char* name, std::string_view value) {
  out += ' ';
  out += name;
  out += "=\"";
  AppendEscaped(out, value, true);
  out += '"';
}

}  // namespace

std::string JunitXml(const RunDescription& run, const RunRecord& record, HostInfo& host) {
  std::vector<Check> checks;
  if (run.expectations) {
    for (const ExpectationResult& r : *run.expectations) {
      checks.push_back(
          {"line " + std::to_string(r.expectation->line) + ": " + r.expectation->source,
           r.problem.empty() ? "" : "expectation", r.problem});
    }
  } else {
    if (record.keys) {
      for (const RecordedKey& k : record.keys->keys)
        checks.push_back(KeyCheck(k, record.keys->passed));
    }
    checks.push_back(FlagsCheck(record));
    checks.push_back(ExitCheck(record));
  }

  const std::string suiteName = PrintableText(run.program + " " + run.device);
  int failures = 0;
  for (const Check& c : checks) failures += c.failureType.empty() ? 0 : 1;
  // The run's own clock (virtual on the emulator): what the run took on the handset.
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f",
                static_cast<std::uint32_t>(record.endTick - run.startTick) / 1000.0);

  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuite";
  AppendAttribute(out, "name", suiteName);
  AppendAttribute(out, "timestamp", host.junitTimestamp());
  AppendAttribute(out, "hostname", PrintableText(host.hostName()));
  AppendAttribute(out, "tests", std::to_string(checks.size()));
  AppendAttribute(out, "failures", std::to_string(failures));
  AppendAttribute(out, "errors", "0");
  AppendAttribute(out, "time", seconds);
  out += ">\n    <properties>\n";
  const auto property = [&](const char* name, const std::string& value) {
    out += "        <property";
    AppendAttribute(out, "name", name);
    AppendAttribute(out, "value", PrintableText(value));
    out += "/>\n";
  };
  property("program", run.program);
  property("device", run.device);
  property("chatter_ms", std::to_string(run.chatterMs));
  if (!run.keyScript.empty()) property("key_script", run.keyScript);
  if (record.keys) {
    property("passed", record.keys->passed ? "true" : "false");
    if (record.keys->timeToPassMs) {
      property("time_to_pass_ms", std::to_string(*record.keys->timeToPassMs));
    }
  }
  out += "    </properties>\n";

  for (const Check& c : checks) {
    // Names and messages quote file names, script lines and program output: what XML cannot
    // carry (control bytes, bytes that are not UTF-8) is written as \xNN.
    const std::string message = PrintableText(c.message);
    out += "    <testcase";
    AppendAttribute(out, "name", PrintableText(c.name));
    AppendAttribute(out, "classname", suiteName);
    AppendAttribute(out, "time", "0");
    if (c.failureType.empty()) {
      out += "/>\n";
      continue;
    }
    out += ">\n        <failure";
    AppendAttribute(out, "message", message);
    AppendAttribute(out, "type", c.failureType);
    out += '>';
    AppendEscaped(out, message, false);
    out += "</failure>\n    </testcase>\n";
  }
  out += "    <system-out/>\n    <system-err/>\n</testsuite>\n";
  return out;
}

}  // namespace runlayer
