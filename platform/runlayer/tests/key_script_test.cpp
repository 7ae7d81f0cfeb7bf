// The key-script language: actions, expect lines and the errors a bad line gives.
#include "platform/runlayer/key_script.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/runlayer/usage_error.h"

namespace runlayer {
namespace {

std::string KeyScriptError(std::string_view text) {
  try {
    ParseKeyScript(text, "keys.txt");
  } catch (const UsageError& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(KeyScriptTest, GoodLines) {
  struct Case {
    const char* text;
    ScriptAction action;
  };
  const auto make = [](ActionKind kind) {
    ScriptAction a;
    a.kind = kind;
    a.line = 1;
    return a;
  };
  ScriptAction wait = make(ActionKind::Wait);
  wait.ms = 4294967295u;
  ScriptAction down = make(ActionKind::Down);
  down.vk = 0x11;
  ScriptAction up = make(ActionKind::Up);
  up.vk = 0x0D;
  up.scan = 38;
  up.repeat = 0;
  ScriptAction press = make(ActionKind::Press);
  press.vk = 95;
  press.ms = 50;
  ScriptAction pressHold = make(ActionKind::Press);
  pressHold.vk = '0';
  pressHold.scan = 0xFF;
  pressHold.ms = 0;
  ScriptAction tap = make(ActionKind::Tap);
  tap.x = 160;
  tap.y = 285;
  ScriptAction shot = make(ActionKind::Screenshot);
  shot.path = "out/a.png";
  ScriptAction ok = make(ActionKind::Answer);
  ok.answer = 1;
  ScriptAction cancel = make(ActionKind::Answer);
  cancel.answer = 2;

  const std::vector<Case> cases = {
      {"wait 0xFFFFFFFF", wait},
      {"down control", down},
      {"  up RETURN repeat=0 scan=0x26  # the keyboard Enter", up},
      {"press 95", press},
      {"PRESS 0 hold=0 scan=255", pressHold},
      {"tap 160 285\r", tap},
      {"activate-other", make(ActionKind::ActivateOther)},
      {"repaint # again", make(ActionKind::Repaint)},
      {"screenshot out/a.png", shot},
      {"answer OK", ok},
      {"answer cancel", cancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const KeyScript script = ParseKeyScript(c.text, "k.txt");
    ASSERT_EQ(script.actions.size(), 1u);
    EXPECT_EQ(script.actions[0], c.action);
  }
}

TEST(KeyScriptTest, LineNumbersCountCommentsAndBlanks) {
  const KeyScript script =
      ParseKeyScript("\xEF\xBB\xBF# header\r\n\r\n   \nwait 5\n\t# x\npress A\n", "k.txt");
  ASSERT_EQ(script.actions.size(), 2u);
  EXPECT_EQ(script.actions[0].line, 4);
  EXPECT_EQ(script.actions[1].line, 6);
  EXPECT_EQ(script.file, "k.txt");
}

TEST(KeyScriptTest, BadLines) {
  struct Case {
    const char* text;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"wait 1\nprss Q", "keys.txt:2: unknown action 'prss'"},
      {"wait", "keys.txt:1: expected 'wait MS'"},
      {"wait 1 2", "keys.txt:1: expected 'wait MS'"},
      {"wait -1", "keys.txt:1: bad milliseconds '-1' (0..4294967295)"},
      {"wait 4294967296", "keys.txt:1: bad milliseconds '4294967296' (0..4294967295)"},
      {"wait 0x", "keys.txt:1: bad milliseconds '0x' (0..4294967295)"},
      {"wait 12ms", "keys.txt:1: bad milliseconds '12ms' (0..4294967295)"},
      {"down", "keys.txt:1: down needs a key"},
      {"down 256", "keys.txt:1: unknown key '256'"},
      {"down F13", "keys.txt:1: unknown key 'F13'"},
      {"down ENTER", "keys.txt:1: unknown key 'ENTER'"},
      {"down A scan=256", "keys.txt:1: bad scan '256' (0..255)"},
      {"up A repeat=65536", "keys.txt:1: bad repeat '65536' (0..65535)"},
      {"up A hold=5", "keys.txt:1: unexpected 'hold=5' after up"},
      {"press A repeat=2", "keys.txt:1: unexpected 'repeat=2' after press"},
      {"press A scan=1 scan=2", "keys.txt:1: scan= given twice"},
      {"press A 5", "keys.txt:1: unexpected '5' after press"},
      {"tap 10", "keys.txt:1: expected 'tap X Y'"},
      {"tap 10 -2", "keys.txt:1: bad y '-2' (0..65535)"},
      {"repaint now", "keys.txt:1: expected 'repaint'"},
      {"screenshot", "keys.txt:1: expected 'screenshot FILE.png'"},
      {"answer yes", "keys.txt:1: bad answer 'yes' (ok or cancel)"},
      {"wait 1\nstart-tick 5", "keys.txt:2: start-tick must be the first action"},
      {"start-tick 5\nstart-tick 6", "keys.txt:2: start-tick must be the first action"},
      {"start-tick", "keys.txt:1: expected 'start-tick N'"},
      {"start-tick 4294967296", "keys.txt:1: bad tick '4294967296' (0..4294967295)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(KeyScriptError(c.text), c.error);
  }
}

// A hostile line gives a short message on one line: at most 80 characters of the bad word,
// control characters and NUL escaped.
TEST(KeyScriptTest, BadWordsAreQuotedShortAndPrintable) {
  using namespace std::string_literals;
  const std::string longWord(10'000'000, 'x');
  struct Case {
    std::string text;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"prss" + longWord + "\n",
       "keys.txt:1: unknown action 'prss" + longWord.substr(0, 76) + "...'"},
      {"wait 1\ndown " + longWord, "keys.txt:2: unknown key '" + longWord.substr(0, 80) + "...'"},
      {"down A\0B"s, "keys.txt:1: unknown key 'A\\x00B'"},
      {"wait 1\0"s, "keys.txt:1: bad milliseconds '1\\x00' (0..4294967295)"},
      {"press A \x1B[2J"s, "keys.txt:1: unexpected '\\x1B[2J' after press"},
      {"answer \x7F", "keys.txt:1: bad answer '\\x7F' (ok or cancel)"},
      // A NUL would cut the name short where the file is made.
      {"screenshot a\0b.png"s, "keys.txt:1: bad screenshot file name 'a\\x00b.png'"},
      {"screenshot a\x1B.png", "keys.txt:1: bad screenshot file name 'a\\x1B.png'"},
      {"screenshot " + longWord,
       "keys.txt:1: bad screenshot file name '" + longWord.substr(0, 80) + "...'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(KeyScriptError(c.text), c.error);
  }
}

TEST(KeyScriptTest, VirtualKeys) {
  const std::vector<std::pair<const char*, std::optional<std::uint32_t>>> cases = {
      {"A", 0x41},          {"z", 0x5A},          {"0", 0x30},           {"9", 0x39},
      {"10", 10},           {"0x0", 0},           {"255", 255},          {"0xFF", 255},
      {"RETURN", 0x0D},     {"escape", 0x1B},     {"Space", 0x20},       {"BACK", 0x08},
      {"TAB", 0x09},        {"LEFT", 0x25},       {"UP", 0x26},          {"RIGHT", 0x27},
      {"DOWN", 0x28},       {"F1", 0x70},         {"f12", 0x7B},         {"SHIFT", 0x10},
      {"CONTROL", 0x11},    {"F0", std::nullopt}, {"F01", std::nullopt}, {"256", std::nullopt},
      {"AB", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& [word, vk] : cases) {
    EXPECT_EQ(ParseVirtualKey(word), vk) << word;
  }
  // The name given to a key reads back as that key.
  for (std::uint32_t vk = 0; vk < 256; ++vk) {
    EXPECT_EQ(ParseVirtualKey(VirtualKeyName(vk)), vk) << VirtualKeyName(vk);
  }
  EXPECT_EQ(VirtualKeyName(0x26), "UP");
  EXPECT_EQ(VirtualKeyName(0xC1), "0xC1");
}

TEST(ExpectationsTest, BadLines) {
  struct Case {
    const char* text;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"expect", "keys.txt:1: expect needs what to expect (see --help)"},
      {"expect exit", "keys.txt:1: expected 'expect exit N'"},
      {"expect exit 256", "keys.txt:1: bad exit status '256' (0..255)"},
      {"expect passed now", "keys.txt:1: expected 'expect passed'"},
      {"expect flag LCDTest Vantor", "keys.txt:1: expected 'expect flag KEY NAME VALUE'"},
      {"expect writes\n  LCDTest 1", "keys.txt:2: expected 'KEY NAME VALUE (an expected write)'"},
      {"expect missing \"Vol Up", "keys.txt:1: a quote is not closed"},
      {"expect log   ", "keys.txt:1: expect log needs a text"},
      {"expect colour red", "keys.txt:1: unknown expectation 'colour'"},
      {"expect \x1b[2J", "keys.txt:1: unknown expectation '\\x1B[2J'"},
      // An indented line with no "expect writes" above it is an action as before.
      {"wait 1\n  prss Q", "keys.txt:2: unknown action 'prss'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(KeyScriptError(c.text), c.error);
  }
}

}  // namespace
}  // namespace runlayer
