// The scenario runner's header rules, its verdicts and the combined JUnit file.
#include "scenario.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <string>
#include <vector>

#include "platform/runlayer/quote.h"

namespace scenario {
namespace {

using Words = std::vector<std::string>;

TEST(ScenarioHeaderTest, ProgramAndQuotedOptions) {
  struct Case {
    std::string text;
    std::string program;
    Words options;
  };
  const std::vector<Case> cases = {
      {"# program: vantor1\n# options: --screen 240x400 test\nwait 1\n",
       "vantor1",
       {"--screen", "240x400", "test"}},
      // The programs accept a byte-order mark and CR LF line ends, so the runner does too.
      {"\xEF\xBB\xBF# program: vantor1\r\n# options: --cmdline \"test\"\r\n",
       "vantor1",
       {"--cmdline", "test"}},
      {"#options: \"two words\" --x=\"a b\"c \"\" \"q\\\"\\\\\" a\\b\n# options:\tmore\n",
       "vantor",
       {"two words", "--x=a bc", "", "q\"\\", "a\\b", "more"}},
      // The header ends at the first line that is not a comment.
      {"# program: vantor1\n\n# options: --help\n", "vantor1", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string problem;
    const std::optional<Header> h = ParseHeader(c.text, &problem);
    ASSERT_TRUE(h) << problem;
    EXPECT_EQ(h->program, c.program);
    EXPECT_EQ(h->options, c.options);
    // Written back, the words read the same.
    EXPECT_EQ(SplitWords(JoinWords(h->options), &problem), h->options);
  }
}

TEST(ScenarioHeaderTest, BadHeaders) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"# program: vantor2", "line 1: unknown program 'vantor2' (vantor or vantor1)"},
      {"#\n# program:", "line 2: unknown program '' (vantor or vantor1)"},
      {"# options: --cmdline \"test", "line 1: a quote is not closed"},
      {std::string("# options: a\0b", 14), "line 1: a NUL byte cannot be passed on a command line"},
  };
  for (const auto& [text, error] : cases) {
    std::string problem;
    EXPECT_FALSE(ParseHeader(text, &problem)) << text;
    EXPECT_EQ(problem, error);
  }
}

constexpr const char* kPassedSuite =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuite name=\"vantor 320x320\" tests=\"1\" "
    "failures=\"0\" errors=\"0\" time=\"1\"><properties/><testcase name=\"line 1: expect exit 0\" "
    "classname=\"vantor 320x320\" time=\"0\"/><system-out/><system-err/></testsuite>\n";

TEST(ScenarioVerdictTest, PassesOnlyWithExitZeroAndCleanResults) {
  struct Case {
    Outcome outcome;
    Verdict verdict;
  };
  std::string failedSuite = kPassedSuite;
  failedSuite.replace(failedSuite.find("failures=\"0\""), 12, "failures=\"1\"");
  const std::vector<Case> cases = {
      {{"a.keys", 0, false, 60, kPassedSuite, ""}, {true, ""}},
      // --help in the options: exit 0, but no test ran.
      {{"a.keys", 0, false, 60, "", ""}, {false, "exit 0: no test ran (no JUnit results)"}},
      {{"a.keys", 0, false, 60, failedSuite, ""},
       {false, "exit 0: 1 of 1 JUnit test cases failed"}},
      {{"a.keys", 0, false, 60, "<testsuite", ""},
       {false, "exit 0: its JUnit results do not parse"}},
      {{"a.keys", 1, false, 60, failedSuite, "a.keys:3: expect passed\x1b[2J\nmore\n"},
       {false, "exit 1: a.keys:3: expect passed\\x1B[2J (and 1 more)"}},
      {{"a.keys", 0, true, 5, kPassedSuite, ""}, {false, "timed out after 5 s"}},
  };
  for (const Case& c : cases) {
    const Verdict v = Judge(c.outcome);
    EXPECT_EQ(v.passed, c.verdict.passed) << c.verdict.reason;
    EXPECT_EQ(v.reason, c.verdict.reason);
  }
}

// Whatever the file names and the programs' messages hold, the combined file is well-formed
// XML: UTF-8 with no control character but line ends, every name and message kept readable.
TEST(CombinedJunitTest, WellFormedWhateverTheNames) {
  const std::vector<std::string> names = {"dir/a&b.keys",     "a|b.keys",     "new\nline.keys",
                                          "back\\slash.keys", "ctl\x01.keys", "bad\xff.keys",
                                          "q\"<x>'.keys"};
  std::vector<Outcome> outcomes;
  for (const std::string& name : names) {
    outcomes.push_back({name, 2, false, 60, "", "bad\xfe\x02 option " + name + "\n"});
  }
  outcomes.push_back({"run.keys", 0, false, 60, kPassedSuite, ""});
  outcomes.push_back({"slow.keys", 0, true, 60, "", ""});
  const std::string xml = CombinedJunit(outcomes, "2026-01-01T00:00:00", "host\x07");

  std::string_view rest = xml;
  while (!rest.empty()) {
    const std::size_t nl = rest.find('\n');
    EXPECT_EQ(runlayer::FirstUnprintableByte(rest.substr(0, nl)), std::string_view::npos) << xml;
    rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
  }
  tinyxml2::XMLDocument doc;
  ASSERT_EQ(doc.Parse(xml.c_str()), tinyxml2::XML_SUCCESS) << xml;
  std::vector<std::string> packages;
  std::vector<std::string> types;
  for (const tinyxml2::XMLElement* s = doc.RootElement()->FirstChildElement("testsuite"); s;
       s = s->NextSiblingElement("testsuite")) {
    packages.push_back(s->Attribute("package"));
    EXPECT_EQ(s->IntAttribute("id", -1), static_cast<int>(packages.size()) - 1);
    const tinyxml2::XMLElement* error =
        s->FirstChildElement("testcase")->FirstChildElement("error");
    types.push_back(error ? error->Attribute("type") : "");
  }
  Words expected;
  for (const std::string& name : names) expected.push_back(runlayer::PrintableText(name));
  expected.insert(expected.end(), {"run.keys", "slow.keys"});
  EXPECT_EQ(packages, expected);
  EXPECT_EQ(types.back(), "timed out");
  EXPECT_EQ(types[types.size() - 2], "");  // the run's own suite, kept
  EXPECT_EQ(types.front(), "exit 2");
  EXPECT_STREQ(doc.RootElement()->FirstChildElement("testsuite")->Attribute("name"),
               "dir/a&b.keys");
}

}  // namespace
}  // namespace scenario
