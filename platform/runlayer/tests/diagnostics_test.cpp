// The join of a run's key events with the program's keys, as every backend reports it.

#include "platform/runlayer/diagnostics.h"
#include "platform/runlayer/tests/three_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace runlayer {
namespace {

using test_support::ThreeKeys;

RecordedKeyEvent Down(std::uint32_t tick, char key) { return {tick, std::uint32_t(key), 0, true}; }
RecordedKeyEvent Up(std::uint32_t tick, char key) { return {tick, std::uint32_t(key), 0, false}; }

TEST(DiagnosticsTest, KeyEventsJoinedWithTheKeyTable) {
  struct Expected {
    int presses;
    int chatter;
    bool held;
    std::optional<std::uint32_t> first, last;
  };
  struct Case {
    const char* name;
    ProgramInspection inspection;
    std::vector<RecordedKeyEvent> events;
    std::vector<Expected> keys;
    std::vector<std::string> missing;
    std::vector<std::string> doublePressed;
    std::optional<std::uint32_t> timeToPass;
  };
  const std::vector<Case> cases = {
      {"a release 100 ms after the last one chatters, 250 ms after does not",
       ThreeKeys({1, 1, 1}),
       {Down(1000, 'A'), Up(1050, 'A'), Down(1100, 'A'), Up(1150, 'A'), Down(1300, 'A'),
        Up(1400, 'A')},
       {{3, 1, false, 1000, 1400}, {0, 0, false, {}, {}}, {0, 0, false, {}, {}}},
       {},
       {},
       {}},
      {"chatter measured across the tick's wrap-around",
       ThreeKeys({1, 1, 1}),
       {Up(0xFFFFFFF0u, 'B'), Up(0x10, 'B')},
       {{0, 0, false, {}, {}}, {0, 1, false, 0xFFFFFFF0u, 0x10}, {0, 0, false, {}, {}}},
       {},
       {},
       {}},
      {"a key down at the end is held; auto-repeats are not presses",
       ThreeKeys({0, 1, 0}),
       {Down(1000, 'B'), Up(1050, 'B'), Down(1100, 'C'), Down(1200, 'C'), Down(1300, 'C')},
       {{0, 0, false, {}, {}}, {1, 0, false, 1000, 1050}, {1, 0, true, 1100, 1300}},
       {"A", "C"},
       {},
       {}},
      {"count 0 is missing, count 2 double pressed; unknown codes are ignored",
       ThreeKeys({2, 0, 1}),
       {Down(900, 'Y'), Up(950, 'Y')},
       {{0, 0, false, {}, {}}, {0, 0, false, {}, {}}, {0, 0, false, {}, {}}},
       {"B"},
       {"A"},
       {}},
      {"time to pass runs from the first key event of any key",
       ThreeKeys({1, 1, 1}, true, 1500),
       {Down(1000, 'Y'), Up(1100, 'A')},
       {{0, 0, false, 1100, 1100}, {0, 0, false, {}, {}}, {0, 0, false, {}, {}}},
       {},
       {},
       500},
      {"one event reaching two keys counts for both",
       ThreeKeys({1, 0, 1}),
       {Down(1000, 'Z'), Up(1050, 'Z'), Down(1100, 'A'), Up(1150, 'A')},
       {{2, 1, false, 1000, 1150}, {0, 0, false, {}, {}}, {1, 0, false, 1000, 1050}},
       {"B"},
       {},
       {}},
      {"a pass without key events has no time to pass",
       ThreeKeys({1, 1, 1}, true, 1500),
       {},
       {{0, 0, false, {}, {}}, {0, 0, false, {}, {}}, {0, 0, false, {}, {}}},
       {},
       {},
       {}},
      {"no time to pass without a pass",
       ThreeKeys({1, 1, 0}, false, 1500),
       {Up(1100, 'A')},
       {{0, 0, false, 1100, 1100}, {0, 0, false, {}, {}}, {0, 0, false, {}, {}}},
       {"C"},
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RecordedKeys d = Diagnose(c.inspection, c.events, 130);
    ASSERT_EQ(d.keys.size(), c.keys.size());
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      SCOPED_TRACE(d.keys[i].name);
      ASSERT_TRUE(d.keys[i].events);
      EXPECT_EQ(d.keys[i].events->presses, c.keys[i].presses);
      EXPECT_EQ(d.keys[i].events->chatter, c.keys[i].chatter);
      EXPECT_EQ(d.keys[i].events->held, c.keys[i].held);
      EXPECT_EQ(d.keys[i].events->firstTick, c.keys[i].first);
      EXPECT_EQ(d.keys[i].events->lastTick, c.keys[i].last);
    }
    EXPECT_EQ(d.missing, c.missing);
    EXPECT_EQ(d.doublePressed, c.doublePressed);
    EXPECT_EQ(d.passed, c.inspection.passed);
    EXPECT_EQ(d.timeToPassMs, c.timeToPass);
  }
}

TEST(DiagnosticsTest, TheChatterWindowIsTheOption) {
  const std::vector<RecordedKeyEvent> events{Up(1000, 'A'), Up(1100, 'A')};
  EXPECT_EQ(Diagnose(ThreeKeys({1}), events, 101).keys[0].events->chatter, 1);
  EXPECT_EQ(Diagnose(ThreeKeys({1}), events, 100).keys[0].events->chatter, 0);
}

}  // namespace
}  // namespace runlayer
