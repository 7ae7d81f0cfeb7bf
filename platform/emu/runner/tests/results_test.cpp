// What a run tells a production line: the per-key diagnostics of the device's key events, their
// report fields, the JUnit file and the key script's expectations.

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <map>
#include <string>
#include <vector>

#include "platform/emu/runner/runner.h"
#include "platform/runlayer/quote.h"
#include "platform/runlayer/tests/three_keys.h"

namespace emu {
namespace {

using runlayer::test_support::ThreeKeys;

runlayer::RecordedKeyEvent Down(std::uint32_t tick, char key) {
  return {tick, std::uint32_t(key), 0, true};
}
runlayer::RecordedKeyEvent Up(std::uint32_t tick, char key) {
  return {tick, std::uint32_t(key), 0, false};
}

// A finished run of three keys: A chattered and is at count 2, B was never pressed.
RunOutcome ThreeKeyRun() {
  RunOutcome outcome;
  outcome.program = "vantor";
  outcome.result = {true, 0, 101000};
  outcome.record.keyEvents = {Down(100000, 'A'), Up(100050, 'A'),   Down(100060, 'A'),
                              Up(100100, 'A'),   Down(100200, 'C'), Up(100250, 'C')};
  outcome.record.registryWrites = {
      {100000, u"HKEY_LOCAL_MACHINE\\System\\State\\Corvane\\LCDTest", u"Vantor", 1u},
      {100900, u"HKEY_LOCAL_MACHINE\\System\\State\\Corvane\\Plenwick", u"SimpleTest", 2u},
      {100900, u"HKEY_LOCAL_MACHINE\\System\\State\\Corvane\\LCDTest", u"Vantor", 0u}};
  outcome.diagnostics = runlayer::Diagnose(ThreeKeys({2, 0, 1}), outcome.record.keyEvents, 130);
  outcome.registryText =
      "Windows Registry Editor Version 5.00\r\n\r\n"
      "[HKEY_LOCAL_MACHINE\\System\\State\\Corvane\\LCDTest]\r\n\"Vantor\"=dword:00000000\r\n";
  outcome.log = "[100100][Vantor]OnKeyUp char[0x0041:0x00][01][A:2]\r\n";
  return outcome;
}

TEST(RunnerReportTest, DiagnosticsFields) {
  const std::string json = ReportJson(ThreeKeyRun());
  for (const char* line : {
           "  \"keys\": [\n"
           "    {\"label\": \"A\", \"code\": 65, \"rect\": [0, 0, 8, 8], \"count\": 2, "
           "\"presses\": 2, \"first_tick\": 100000, \"last_tick\": 100100, \"chatter\": 1, "
           "\"held\": false},\n",
           "    {\"label\": \"B\", \"code\": 66, \"rect\": [10, 0, 18, 8], \"count\": 0, "
           "\"presses\": 0, \"first_tick\": null, \"last_tick\": null, \"chatter\": 0, "
           "\"held\": false},\n",
           "  \"missing\": [\"B\"],\n",
           "  \"double_pressed\": [\"A\"],\n",
           "  \"passed\": false,\n",
           "  \"time_to_pass_ms\": null,\n",
           "    {\"tick\": 100000, \"code\": 65, \"scan\": 0, \"down\": true, \"consumed\": "
           "false},\n",
       }) {
    EXPECT_NE(json.find(line), std::string::npos) << line << "\n" << json;
  }
}

// The JUnit file parsed back: suite, test cases and their failures.
struct ParsedSuite {
  std::string name;
  int tests = -1;
  int failures = -1;
  std::map<std::string, std::string> failed;  // test case -> failure message
  std::vector<std::string> cases;
};

ParsedSuite ParseJunit(const std::string& xml) {
  ParsedSuite s;
  tinyxml2::XMLDocument doc;
  EXPECT_EQ(doc.Parse(xml.c_str()), tinyxml2::XML_SUCCESS) << xml;
  const tinyxml2::XMLElement* suite = doc.RootElement();
  if (suite == nullptr || std::string(suite->Name()) != "testsuite") {
    ADD_FAILURE() << xml;
    return s;
  }
  s.name = suite->Attribute("name");
  s.tests = suite->IntAttribute("tests", -1);
  s.failures = suite->IntAttribute("failures", -1);
  for (const char* required : {"timestamp", "hostname", "errors", "time"}) {
    EXPECT_NE(suite->Attribute(required), nullptr) << required;
  }
  EXPECT_NE(suite->FirstChildElement("properties"), nullptr);
  EXPECT_NE(suite->FirstChildElement("system-out"), nullptr);
  EXPECT_NE(suite->FirstChildElement("system-err"), nullptr);
  for (const tinyxml2::XMLElement* c = suite->FirstChildElement("testcase"); c;
       c = c->NextSiblingElement("testcase")) {
    s.cases.push_back(c->Attribute("name"));
    EXPECT_STREQ(c->Attribute("classname"), s.name.c_str());
    if (const tinyxml2::XMLElement* f = c->FirstChildElement("failure")) {
      EXPECT_NE(f->Attribute("type"), nullptr);
      s.failed[c->Attribute("name")] = f->Attribute("message");
    }
  }
  return s;
}

TEST(JunitTest, ACaseForEveryKeyTheFlagsAndTheExit) {
  RunPlan plan;
  plan.screenWidth = 240;
  plan.screenHeight = 400;
  plan.profileFile = "profiles/german.reg";
  plan.faults.noSound = true;
  const ParsedSuite s = ParseJunit(JunitXml(plan, ThreeKeyRun()));
  EXPECT_EQ(s.name, "vantor 240x400 german no-sound");
  EXPECT_EQ(s.cases, (std::vector<std::string>{"A (0x41)", "B (0x42)", "C (0x43)", "harness flags",
                                               "exit"}));
  EXPECT_EQ(s.tests, 5);
  EXPECT_EQ(s.failures, 2);
  const std::map<std::string, std::string> failed{{"A (0x41)", "left at count 2; chattered 1 time"},
                                                  {"B (0x42)", "never pressed"}};
  EXPECT_EQ(s.failed, failed);
}

TEST(JunitTest, HarnessFlagsAndExit) {
  const std::u16string lcd = u"HKEY_LOCAL_MACHINE\\System\\State\\Corvane\\LCDTest";
  const std::u16string plw = u"HKEY_LOCAL_MACHINE\\System\\State\\Corvane\\Plenwick";
  struct Case {
    const char* name;
    std::vector<runlayer::RecordedWrite> writes;
    bool stopped;
    std::optional<int> exitCode;
    std::map<std::string, std::string> failed;
  };
  const std::vector<Case> cases = {
      {"finished in order", {{0, plw, u"SimpleTest", 2u}, {0, lcd, u"Vantor", 0u}}, false, 0, {}},
      {"LCDTest first",
       {{0, lcd, u"Vantor", 0u}, {0, plw, u"SimpleTest", 2u}},
       false,
       0,
       {{"harness flags", "LCDTest back to 0 before SimpleTest 2"}}},
      {"never finished, stopped",
       {{0, lcd, u"Vantor", 1u}, {0, plw, u"SimpleTest", 1u}},
       true,
       std::nullopt,
       {{"harness flags", "SimpleTest left at 1, not 2; LCDTest left at 1, not 0"},
        {"exit", "still running, stopped at --until-ms"}}},
      {"no writes at all, exit code 4",
       {},
       false,
       4,
       {{"harness flags", "SimpleTest never set; LCDTest never set"}, {"exit", "exit code 4"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunOutcome outcome;
    outcome.program = "vantor1";
    outcome.record.registryWrites = c.writes;
    outcome.stopped = c.stopped;
    outcome.result.exitCode = c.exitCode;
    const ParsedSuite s = ParseJunit(JunitXml(RunPlan{}, outcome));
    EXPECT_EQ(s.name, "vantor1 320x320");
    EXPECT_EQ(s.failed, c.failed);
    EXPECT_EQ(s.failures, static_cast<int>(c.failed.size()));
  }
}

// File names hold any bytes: the JUnit file stays well-formed XML (UTF-8, no control characters
// but line ends) and names them with the odd bytes written as \xNN.
TEST(JunitTest, OddFileNamesGiveWellFormedXml) {
  RunPlan plan;
  plan.profileFile = "dir/prof\x02.reg";
  plan.script = ParseKeyScript("expect exit 1\n", "bad\xff&<ctl\x01>.keys");
  const std::string xml = JunitXml(plan, ThreeKeyRun());
  std::string_view rest = xml;
  while (!rest.empty()) {
    const std::size_t nl = rest.find('\n');
    EXPECT_EQ(runlayer::FirstUnprintableByte(rest.substr(0, nl)), std::string_view::npos) << xml;
    rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
  }
  const ParsedSuite s = ParseJunit(xml);
  EXPECT_EQ(s.name, "vantor 320x320 prof\\x02");
  const std::map<std::string, std::string> failed{
      {"line 1: expect exit 1", "bad\\xFF&<ctl\\x01>.keys:1: expect exit 1: exit 0"}};
  EXPECT_EQ(s.failed, failed);
  EXPECT_NE(xml.find("value=\"bad\\xFF&amp;&lt;ctl\\x01&gt;.keys\""), std::string::npos) << xml;
  EXPECT_EQ(SummaryText(plan, ThreeKeyRun()).find('\x02'), std::string::npos);
}

// The run layer writes the XML itself (the desktop's build has no XML library): an XML library
// reads it back and prints it again byte for byte, so its layout and escaping are the ones the
// emulator's files always had, quotes and markup in names and messages included.
TEST(JunitTest, AnXmlLibraryPrintsTheSameBytes) {
  RunPlan odd;
  odd.profileFile = "p\"r'of<&>.reg";
  odd.script = ParseKeyScript("expect exit 1\nexpect passed\n", "a&b<'\">.keys");
  for (const RunPlan& plan : {RunPlan{}, odd}) {
    const std::string xml = JunitXml(plan, ThreeKeyRun());
    tinyxml2::XMLDocument doc;
    ASSERT_EQ(doc.Parse(xml.c_str()), tinyxml2::XML_SUCCESS) << xml;
    tinyxml2::XMLPrinter printer;
    doc.Print(&printer);
    EXPECT_EQ(std::string(printer.CStr()), xml);
  }
}

TEST(JunitTest, UnpressedSlotsFailOnlyARunThatDidNotPass) {
  for (const bool passed : {true, false}) {
    runlayer::ProgramInspection slots;
    for (int i = 0; i < 2; ++i) {
      runlayer::RecordedKey key;
      key.name = std::to_string(i);
      key.slot = i;
      key.code = 0x41 + i;
      key.pressed = i == 0;
      slots.keys.push_back(key);
    }
    slots.passed = passed;
    RunOutcome outcome;
    outcome.program = "vantor1";
    outcome.diagnostics = runlayer::Diagnose(slots, {}, 130);
    const ParsedSuite s = ParseJunit(JunitXml(RunPlan{}, outcome));
    EXPECT_EQ(s.failed.count("slot 1 (0x42)"), passed ? 0u : 1u);
    EXPECT_EQ(s.failed.count("slot 0 (0x41)"), 0u);
  }
}

TEST(JunitTest, AScenariosExpectLinesAreItsTestCases) {
  RunPlan plan;
  plan.script = ParseKeyScript("wait 5\nexpect exit 0\nexpect passed   # the verdict\n", "s.keys");
  const ParsedSuite s = ParseJunit(JunitXml(plan, ThreeKeyRun()));
  EXPECT_EQ(s.cases, (std::vector<std::string>{"line 2: expect exit 0", "line 3: expect passed"}));
  const std::map<std::string, std::string> failed{
      {"line 3: expect passed", "s.keys:3: expect passed: not passed, missing B"}};
  EXPECT_EQ(s.failed, failed);
}

std::vector<std::string> Check(const std::string& script, const RunOutcome& outcome) {
  return CheckExpectations(ParseKeyScript(script, "s.keys"), outcome);
}

TEST(ExpectationsTest, HoldingAndFailing) {
  const RunOutcome run = ThreeKeyRun();
  struct Case {
    std::string script;
    std::vector<std::string> failures;
  };
  const std::vector<Case> cases = {
      {"expect exit 0\nexpect not-passed\nexpect missing B\n"
       "expect flag LCDTest Vantor 0\nexpect flag hklm\\System\\State\\Corvane\\lcdtest VANTOR 0\n"
       "expect log [A:2]\n"
       "expect writes\n  LCDTest Vantor 1\n  # the end\n  Plenwick SimpleTest 2\n"
       "\tLCDTest Vantor 0\nwait 10\n",
       {}},
      {"wait 1\nexpect exit 3\nexpect stopped\nexpect passed",
       {"s.keys:2: expect exit 3: exit 0", "s.keys:3: expect stopped: exit 0",
        "s.keys:4: expect passed: not passed, missing B"}},
      {"expect missing \"Vol Up\" B", {"s.keys:1: expect missing Vol Up, B: missing B"}},
      {"expect missing", {"s.keys:1: expect missing none: missing B"}},
      {"expect flag LCDTest Vantor 1\nexpect flag Phone X \"on\"",
       {"s.keys:1: expect flag LCDTest Vantor 1: it is 0",
        "s.keys:2: expect flag Phone X \"on\": no such value at the end"}},
      {"expect writes\n  LCDTest Vantor 1\n  Plenwick SimpleTest 1\n",
       {"s.keys:3: expect writes: write 2: expected Plenwick SimpleTest 1, got Plenwick "
        "SimpleTest 2"}},
      {"expect writes\n  LCDTest Vantor 1\n",
       {"s.keys:1: expect writes: write 2: Plenwick SimpleTest 2 is not expected"}},
      {"expect log Pass!!\nexpect message-box passed",
       {"s.keys:1: expect log Pass!!: no debug output line contains it",
        "s.keys:2: expect message-box passed: no message box was shown"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(Check(c.script, run), c.failures);
  }

  // A value's type counts: a quoted "1" is the string 1, never the DWORD 1.
  RunOutcome typed = run;
  typed.registryText +=
      "\r\n[HKEY_LOCAL_MACHINE\\System\\State\\Corvane\\Custom]\r\n\"Str\"=\"1\"\r\n";
  EXPECT_EQ(Check("expect flag Custom Str \"1\"\nexpect flag LCDTest Vantor 0x0", typed),
            std::vector<std::string>{});
  EXPECT_EQ(Check("expect flag Custom Str 1\nexpect flag LCDTest Vantor \"0\"", typed),
            (std::vector<std::string>{"s.keys:1: expect flag Custom Str 1: it is \"1\"",
                                      "s.keys:2: expect flag LCDTest Vantor \"0\": it is 0"}));

  RunOutcome box;
  box.record.messageBoxes = {{1, u"Vantor", u"You've just passed the test", 1}};
  EXPECT_EQ(Check("expect message-box just passed", box), std::vector<std::string>{});
  EXPECT_EQ(
      Check("expect passed", box),
      std::vector<std::string>{"s.keys:1: expect passed: the program has no key table to inspect"});
}

}  // namespace
}  // namespace emu
