// The expect log checks, found in one pass over the log for all of a script's texts: the same
// answers as searching for each text on its own.
#include "platform/runlayer/expectations.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace runlayer {
namespace {

// Each expect log line of the script: held or not.
std::vector<bool> Held(const std::vector<std::string>& texts, const std::string& log) {
  std::string script;
  for (const std::string& t : texts) script += "expect log " + t + "\n";
  const KeyScript parsed = *ParseKeyScript(script, "s.keys");
  const RunRecord record;
  std::vector<bool> held;
  for (const ExpectationResult& r : CheckEachExpectation(parsed, {record, log, {}})) {
    held.push_back(r.problem.empty());
  }
  return held;
}

std::vector<bool> Searched(const std::vector<std::string>& texts, const std::string& log) {
  std::vector<bool> held;
  for (const std::string& t : texts) held.push_back(log.find(t) != std::string::npos);
  return held;
}

TEST(ExpectLogTest, EveryTextFoundAsASearchWouldFindIt) {
  // Texts inside others, overlapping, repeated, at the ends, and the near misses that make a
  // single-pass search fall back.
  const std::string log = "[Q:1]\r\nOnKeyUp char[0x0051:0x00][01][Q:1]\r\nabababc\r\n";
  const std::vector<std::string> texts = {"[Q:1]", "Q:1]",    "OnKeyUp", "KeyUp char", "[Q:2]",
                                          "ababc", "abababc", "babc",    "abababab",   "c",
                                          "[Q:1]", "é",       "1][Q"};
  EXPECT_EQ(Held(texts, log), Searched(texts, log));
  EXPECT_EQ(Held({"a"}, ""), (std::vector<bool>{false}));

  // And against the plain search on random texts over a small alphabet, where suffixes and
  // prefixes meet often.
  std::mt19937 random(15);
  const auto word = [&](int most) {
    std::string w(1 + random() % most, 'a');
    for (char& c : w) c = "ab["[random() % 3];
    return w;
  };
  for (int round = 0; round < 200; ++round) {
    const std::string randomLog = word(60);
    std::vector<std::string> randomTexts;
    for (int i = 0; i < 8; ++i) randomTexts.push_back(word(6));
    SCOPED_TRACE(randomLog);
    EXPECT_EQ(Held(randomTexts, randomLog), Searched(randomTexts, randomLog));
  }
}

}  // namespace
}  // namespace runlayer
