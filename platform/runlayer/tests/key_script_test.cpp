// The key-script language: actions, expect lines and the errors a bad line gives.
#include "platform/runlayer/key_script.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace runlayer {
namespace {

std::string KeyScriptError(std::string_view text) {
  const Result<KeyScript> script = ParseKeyScript(text, "keys.txt");
  return script ? "(no error)" : script.problem().message();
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
    const KeyScript script = *ParseKeyScript(c.text, "k.txt");
    ASSERT_EQ(script.actions.size(), 1u);
    EXPECT_EQ(script.actions[0], c.action);
  }
}

TEST(KeyScriptTest, LineNumbersCountCommentsAndBlanks) {
  const KeyScript script =
      *ParseKeyScript("\xEF\xBB\xBF# header\r\n\r\n   \nwait 5\n\t# x\npress A\n", "k.txt");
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
  const std::string tail = " (a key script is UTF-8 text; tabs are its only control characters)";
  struct Case {
    std::string text;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"prss" + longWord + "\n",
       "keys.txt:1: unknown action 'prss" + longWord.substr(0, 76) + "...'"},
      {"wait 1\ndown " + longWord, "keys.txt:2: unknown key '" + longWord.substr(0, 80) + "...'"},
      // Control bytes are refused before any word is read (see TextThatIsNotPlainUtf8).
      {"down A\0B"s, "keys.txt:1: control character \\x00" + tail},
      {"press A \x1B[2J"s, "keys.txt:1: control character \\x1B" + tail},
      {"screenshot a\0b.png"s, "keys.txt:1: control character \\x00" + tail},
      {"screenshot " + longWord,
       "keys.txt:1: bad screenshot file name '" + longWord.substr(0, 80) + "...'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(KeyScriptError(c.text), c.error);
  }
}

// Whatever a line holds reaches results files (JUnit, reports) only as well-formed UTF-8 text:
// the rest is refused with its line, in comments as well.
TEST(KeyScriptTest, TextThatIsNotPlainUtf8) {
  const std::string tail = " (a key script is UTF-8 text; tabs are its only control characters)";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"expect log a\x01"
       "b",
       "keys.txt:1: control character \\x01" + tail},
      {std::string("wait 1\nexpect log a\0b", 21), "keys.txt:2: control character \\x00" + tail},
      {"expect \x1b[2J", "keys.txt:1: control character \\x1B" + tail},
      {"expect message-box R\xe9sum\xe9", "keys.txt:1: invalid UTF-8 byte \\xE9" + tail},
      {"wait 1 # caf\xe9", "keys.txt:1: invalid UTF-8 byte \\xE9" + tail},
      {"wait 1\x7f", "keys.txt:1: control character \\x7F" + tail},
      {"wait 1 \xed\xa0\x80", "keys.txt:1: invalid UTF-8 byte \\xED" + tail},
  };
  for (const auto& [text, error] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(KeyScriptError(text), error);
  }
  // Tabs, CR LF line ends, a byte-order mark and UTF-8 letters are text.
  const KeyScript ok =
      *ParseKeyScript("\xEF\xBB\xBFwait\t1\r\nexpect message-box R\xc3\xa9sum\xc3\xa9\r\n", "k");
  ASSERT_EQ(ok.expectations.size(), 1u);
  EXPECT_EQ(ok.expectations[0].text, "R\xc3\xa9sum\xc3\xa9");
}

// Written back, a script parses to the same script, line numbers included.
TEST(KeyScriptTest, WrittenBackParsesTheSame) {
  const std::string text =
      "# a comment\nstart-tick 0x10\nwait 5\ndown a scan=3\n\nup 0x0d repeat=2\npress F1 hold=9\n"
      "tap 1 2\nactivate-other\nrepaint\nscreenshot s.png\nanswer Cancel # why\n"
      "expect flag LCDTest Vantor \"1\"\nexpect writes\n\n  \"A B\" Name 7\n\tHKCU\\X \"\" \"v "
      "w\"\n"
      "expect missing \"Vol Up\" Q\nexpect log a  b\n";
  const KeyScript script = *ParseKeyScript(text, "k");
  const std::string written = KeyScriptText(script);
  EXPECT_EQ(*ParseKeyScript(written, "k"), script) << written;
  EXPECT_EQ(written.substr(0, 72),
            "\nstart-tick 16\nwait 5\ndown A scan=3 repeat=1\n\nup RETURN scan=0 repeat=2\n");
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
      {"expect flag LCDTest Vantor on",
       "keys.txt:1: bad value 'on' (a number 0..4294967295 or a \"quoted\" string)"},
      {"expect flag LCDTest Vantor 4294967296",
       "keys.txt:1: bad value '4294967296' (a number 0..4294967295 or a \"quoted\" string)"},
      {"expect writes\n  LCDTest Vantor -1",
       "keys.txt:2: bad value '-1' (a number 0..4294967295 or a \"quoted\" string)"},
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
