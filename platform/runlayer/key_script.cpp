#include "platform/runlayer/key_script.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <type_traits>

#include "harness/wide_text.h"
#include "platform/runlayer/quote.h"

namespace runlayer {

namespace {

// Longer screenshot names are refused: no file system takes them.
constexpr std::size_t kMaxFileNameBytes = 4096;

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

constexpr std::pair<const char*, std::uint32_t> kKeyNames[] = {
    {"return", 0x0D}, {"escape", 0x1B}, {"space", 0x20},  {"back", 0x08},
    {"tab", 0x09},    {"left", 0x25},   {"up", 0x26},     {"right", 0x27},
    {"down", 0x28},   {"shift", 0x10},  {"control", 0x11}};

// The words of a line, into storage reused from line to line.
void Words(std::string_view line, std::vector<std::string_view>& words) {
  words.clear();
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
}

struct LineParser {
  const std::string& file;
  int line;

  Problem fail(std::string problem) const { return Problem{file, line, std::move(problem)}; }

  Result<std::uint64_t> number(std::string_view word, std::uint64_t max, const char* what) const {
    std::optional<std::uint64_t> value = ParseNumber(word, 0, max);
    if (!value) {
      return fail("bad " + std::string(what) + " '" + QuoteForMessage(word) + "' (0.." +
                  std::to_string(max) + ")");
    }
    return *value;
  }

  Result<std::uint32_t> vk(const std::vector<std::string_view>& words,
                           const std::string& action) const {
    if (words.size() < 2) return fail(action + " needs a key");
    std::optional<std::uint32_t> value = ParseVirtualKey(words[1]);
    if (!value) return fail("unknown key '" + QuoteForMessage(words[1]) + "'");
    return *value;
  }

  // Parses "name=value" options after the key; allowed maps each name to its maximum.
  Result<void> options(const std::vector<std::string_view>& words, const std::string& action,
                       std::initializer_list<std::pair<const char*, std::uint64_t>> allowed,
                       const std::function<void(const std::string&, std::uint64_t)>& store) const {
    unsigned seen = 0;  // a bit per allowed option
    for (std::size_t i = 2; i < words.size(); ++i) {
      const std::size_t eq = words[i].find('=');
      const std::string name = Lower(words[i].substr(0, eq));
      bool known = false;
      unsigned bit = 1;
      for (const auto& [optionName, max] : allowed) {
        if (eq != std::string_view::npos && name == optionName) {
          known = true;
          if (seen & bit) return fail(name + "= given twice");
          seen |= bit;
          const Result<std::uint64_t> value = number(words[i].substr(eq + 1), max, optionName);
          if (!value) return value.problem();
          store(name, *value);
        }
        bit <<= 1;
      }
      if (!known) return fail("unexpected '" + QuoteForMessage(words[i]) + "' after " + action);
    }
    return {};
  }

  Result<void> count(const std::vector<std::string_view>& words, std::size_t n,
                     const std::string& usage) const {
    if (words.size() != n) return fail("expected '" + usage + "'");
    return {};
  }
};

}  // namespace

std::optional<std::uint64_t> ParseNumber(std::string_view word, std::uint64_t min,
                                         std::uint64_t max) {
  int base = 10;
  if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
    base = 16;
    word.remove_prefix(2);
  }
  if (word.empty() || word.size() > 20) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : word) {
    std::uint64_t d;
    if (c >= '0' && c <= '9') {
      d = static_cast<std::uint64_t>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      d = static_cast<std::uint64_t>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      d = static_cast<std::uint64_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    if (d >= static_cast<std::uint64_t>(base)) return std::nullopt;
    if (value > (UINT64_MAX - d) / static_cast<std::uint64_t>(base)) return std::nullopt;
    value = value * static_cast<std::uint64_t>(base) + d;
  }
  if (value < min || value > max) return std::nullopt;
  return value;
}

std::optional<std::uint32_t> ParseVirtualKey(std::string_view word) {
  const std::string name = Lower(word);
  // A single letter or digit names its key: "0" is the digit key (48), not the code 0.
  if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') {
    return static_cast<std::uint32_t>('A' + (name[0] - 'a'));
  }
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') {
    return static_cast<std::uint32_t>(name[0]);
  }
  for (const auto& [keyName, vk] : kKeyNames) {
    if (name == keyName) return vk;
  }
  if (name.size() >= 2 && name[0] == 'f') {
    std::optional<std::uint64_t> n = ParseNumber(name.substr(1), 1, 12);
    if (n && name[1] != '0') return static_cast<std::uint32_t>(0x70 + *n - 1);
  }
  std::optional<std::uint64_t> code = ParseNumber(word, 0, 255);
  if (code) return static_cast<std::uint32_t>(*code);
  return std::nullopt;
}

std::string VirtualKeyName(std::uint32_t vk) {
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return std::string(1, char(vk));
  if (vk >= 0x70 && vk <= 0x7B) return "F" + std::to_string(vk - 0x70 + 1);
  for (const auto& [keyName, code] : kKeyNames) {
    if (code == vk) {
      std::string name = keyName;
      for (char& c : name) c = static_cast<char>(c - 'a' + 'A');
      return name;
    }
  }
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned>(vk));
  return hex;
}

namespace {

// Words of an expect line; a word in double quotes may hold blanks ("Vol Up"). quoted, when
// given, tells for each word whether it was in quotes.
Result<std::vector<std::string>> QuotedWords(std::string_view text, const LineParser& p,
                                             std::vector<bool>* quoted = nullptr) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ' || text[i] == '\t') {
      ++i;
      continue;
    }
    if (quoted) quoted->push_back(text[i] == '"');
    if (text[i] == '"') {
      const std::size_t end = text.find('"', i + 1);
      if (end == std::string_view::npos) return p.fail("a quote is not closed");
      words.emplace_back(text.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

// KEY NAME VALUE of expect flag and of an expected write: VALUE is a DWORD when it is a number,
// a string when it is in quotes ("1" is the string, not the number).
Result<ExpectedValue> ParseExpectedValue(const std::vector<std::string>& words,
                                         const std::vector<bool>& quoted, std::size_t first,
                                         const LineParser& p, const std::string& usage) {
  if (words.size() != first + 3) return p.fail("expected '" + usage + "'");
  ExpectedValue v;
  v.line = p.line;
  std::u16string key = harness::Utf8ToUtf16(words[first]);
  if (key.find(u'\\') == std::u16string::npos) {
    key = u"HKEY_LOCAL_MACHINE\\System\\State\\Corvane\\" + key;
  } else if (Lower(words[first].substr(0, 5)) == "hklm\\") {
    key = u"HKEY_LOCAL_MACHINE" + key.substr(4);
  }
  v.key = key;
  v.name = harness::Utf8ToUtf16(words[first + 1]);
  const std::string& value = words[first + 2];
  if (quoted[first + 2]) {
    v.string = harness::Utf8ToUtf16(value);
  } else if (std::optional<std::uint64_t> n = ParseNumber(value, 0, UINT32_MAX)) {
    v.dword = static_cast<std::uint32_t>(*n);
  } else {
    return p.fail("bad value '" + QuoteForMessage(value) + "' (a number 0.." +
                  std::to_string(UINT32_MAX) + " or a \"quoted\" string)");
  }
  return v;
}

// One expect line; rest is the line after the word "expect".
Result<Expectation> ParseExpectation(std::string_view rest, const LineParser& p) {
  Expectation e;
  e.line = p.line;
  std::vector<bool> quoted;
  const Result<std::vector<std::string>> quotedWords = QuotedWords(rest, p, &quoted);
  if (!quotedWords) return quotedWords.problem();
  const std::vector<std::string>& words = *quotedWords;
  if (words.empty()) return p.fail("expect needs what to expect (see --help)");
  const std::string what = Lower(words[0]);
  const auto noMore = [&](const char* usage) -> Result<void> {
    if (words.size() != 1) return p.fail(std::string("expected '") + usage + "'");
    return {};
  };
  // The text of log and message-box expectations: the rest of the line as written.
  const auto restText = [&]() -> Result<std::string> {
    std::string_view text = rest;
    const std::size_t start = text.find_first_not_of(" \t");
    text.remove_prefix(start);
    text.remove_prefix(std::min(text.size(), words[0].size()));
    const std::size_t from = text.find_first_not_of(" \t");
    const std::size_t to = text.find_last_not_of(" \t");
    if (from == std::string_view::npos) return p.fail("expect " + what + " needs a text");
    return std::string(text.substr(from, to - from + 1));
  };
  Result<void> done;
  if (what == "exit") {
    if (words.size() != 2) return p.fail("expected 'expect exit N'");
    e.kind = ExpectKind::Exit;
    const Result<std::uint64_t> code = p.number(words[1], 255, "exit status");
    if (!code) return code.problem();
    e.exitCode = static_cast<int>(*code);
  } else if (what == "stopped") {
    done = noMore("expect stopped");
    e.kind = ExpectKind::Stopped;
  } else if (what == "passed") {
    done = noMore("expect passed");
    e.kind = ExpectKind::Passed;
  } else if (what == "not-passed") {
    done = noMore("expect not-passed");
    e.kind = ExpectKind::NotPassed;
  } else if (what == "missing") {
    e.kind = ExpectKind::Missing;
    e.names.assign(words.begin() + 1, words.end());
  } else if (what == "flag") {
    e.kind = ExpectKind::Flag;
    Result<ExpectedValue> flag =
        ParseExpectedValue(words, quoted, 1, p, "expect flag KEY NAME VALUE");
    if (!flag) return flag.problem();
    e.flag = std::move(*flag);
  } else if (what == "writes") {
    done = noMore("expect writes");
    e.kind = ExpectKind::Writes;
  } else if (what == "log" || what == "message-box") {
    e.kind = what == "log" ? ExpectKind::Log : ExpectKind::MessageBox;
    Result<std::string> text = restText();
    if (!text) return text.problem();
    e.text = std::move(*text);
  } else {
    return p.fail("unknown expectation '" + QuoteForMessage(words[0]) + "'");
  }
  if (!done) return done.problem();
  return e;
}

// One action line; action is its first word in lower case.
Result<ScriptAction> ParseAction(const std::vector<std::string_view>& words,
                                 const std::string& action, const LineParser& p) {
  ScriptAction a;
  a.line = p.line;
  Result<void> done;
  // A number word of the line, into its field.
  const auto number = [&](std::size_t i, std::uint64_t max, const char* what, auto& field) {
    const Result<std::uint64_t> value = p.number(words[i], max, what);
    if (!value) return Result<void>(value.problem());
    field = static_cast<std::remove_reference_t<decltype(field)>>(*value);
    return Result<void>();
  };
  const auto key = [&]() {
    const Result<std::uint32_t> vk = p.vk(words, action);
    if (!vk) return Result<void>(vk.problem());
    a.vk = *vk;
    return Result<void>();
  };
  if (action == "wait") {
    a.kind = ActionKind::Wait;
    done = p.count(words, 2, "wait MS");
    if (done) done = number(1, UINT32_MAX, "milliseconds", a.ms);
  } else if (action == "down" || action == "up") {
    a.kind = action == "down" ? ActionKind::Down : ActionKind::Up;
    done = key();
    if (done) {
      done = p.options(words, action, {{"scan", 255}, {"repeat", 65535}},
                       [&](const std::string& name, std::uint64_t v) {
                         (name == "scan" ? a.scan : a.repeat) = static_cast<std::uint32_t>(v);
                       });
    }
  } else if (action == "press") {
    a.kind = ActionKind::Press;
    a.ms = 50;
    done = key();
    if (done) {
      done = p.options(words, action, {{"scan", 255}, {"hold", UINT32_MAX}},
                       [&](const std::string& name, std::uint64_t v) {
                         (name == "scan" ? a.scan : a.ms) = static_cast<std::uint32_t>(v);
                       });
    }
  } else if (action == "tap") {
    a.kind = ActionKind::Tap;
    done = p.count(words, 3, "tap X Y");
    if (done) done = number(1, 65535, "x", a.x);
    if (done) done = number(2, 65535, "y", a.y);
  } else if (action == "activate-other" || action == "repaint") {
    a.kind = action == "repaint" ? ActionKind::Repaint : ActionKind::ActivateOther;
    done = p.count(words, 1, action);
  } else if (action == "screenshot") {
    a.kind = ActionKind::Screenshot;
    done = p.count(words, 2, "screenshot FILE.png");
    if (!done) return done.problem();
    a.path = std::string(words[1]);
    // Control bytes are refused with the line above.
    if (a.path.size() > kMaxFileNameBytes) {
      return p.fail("bad screenshot file name '" + QuoteForMessage(a.path) + "'");
    }
  } else if (action == "answer") {
    done = p.count(words, 2, "answer ok|cancel");
    if (!done) return done.problem();
    const std::string answer = Lower(words[1]);
    if (answer != "ok" && answer != "cancel") {
      return p.fail("bad answer '" + QuoteForMessage(words[1]) + "' (ok or cancel)");
    }
    a.kind = ActionKind::Answer;
    a.answer = answer == "ok" ? 1 : 2;
  } else {
    return p.fail("unknown action '" + QuoteForMessage(words[0]) + "'");
  }
  if (!done) return done.problem();
  return a;
}

}  // namespace

Result<KeyScript> ParseKeyScript(std::string_view text, const std::string& file) {
  KeyScript script;
  script.file = file;
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  int lineNo = 0;
  std::vector<ExpectedValue>* writes = nullptr;  // of the "expect writes" being read
  std::vector<std::string_view> words;
  // One action per line at most, so a script of ordinary size is stored without regrowing (a
  // file of blank lines must not reserve gigabytes, hence the cap).
  const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  script.actions.reserve(std::min<std::size_t>(lines + 1, 1 << 16));
  while (!text.empty()) {
    ++lineNo;
    std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const LineParser p{file, lineNo};
    // Every word may reach a results file (JUnit names each expect line by its text), and a
    // NUL would cut it there: a script is UTF-8 text without control characters but tabs.
    if (const std::size_t bad = FirstUnprintableByte(line); bad != std::string_view::npos) {
      const auto b = static_cast<unsigned char>(line[bad]);
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      return p.fail(
          std::string(b < 0x20 || b == 0x7F ? "control character " : "invalid UTF-8 byte ") + hex +
          " (a key script is UTF-8 text; tabs are its only control characters)");
    }
    if (std::size_t hash = line.find('#'); hash != std::string_view::npos) {
      line = line.substr(0, hash);
    }
    Words(line, words);
    if (words.empty()) continue;

    // The indented lines below "expect writes" are the writes it expects.
    const bool indented = line[0] == ' ' || line[0] == '\t';
    if (indented && writes != nullptr) {
      std::vector<bool> quoted;
      const Result<std::vector<std::string>> written = QuotedWords(line, p, &quoted);
      if (!written) return written.problem();
      Result<ExpectedValue> write =
          ParseExpectedValue(*written, quoted, 0, p, "KEY NAME VALUE (an expected write)");
      if (!write) return write.problem();
      writes->push_back(std::move(*write));
      continue;
    }
    writes = nullptr;
    const std::string action = Lower(words[0]);
    if (action == "expect") {
      Result<Expectation> expectation = ParseExpectation(line.substr(line.find(words[0]) + 6), p);
      if (!expectation) return expectation.problem();
      script.expectations.push_back(std::move(*expectation));
      const std::size_t start = line.find(words[0]);
      const std::size_t end = line.find_last_not_of(" \t");
      script.expectations.back().source = std::string(line.substr(start, end + 1 - start));
      if (script.expectations.back().kind == ExpectKind::Writes) {
        writes = &script.expectations.back().writes;
      }
      continue;
    }
    if (action == "start-tick") {
      // A recorded session begins with its clock, so that its replay shows the same ticks.
      if (!script.actions.empty() || script.startTick) {
        return p.fail("start-tick must be the first action");
      }
      if (Result<void> n = p.count(words, 2, "start-tick N"); !n) return n.problem();
      const Result<std::uint64_t> tick = p.number(words[1], UINT32_MAX, "tick");
      if (!tick) return tick.problem();
      script.startTick = static_cast<std::uint32_t>(*tick);
      script.startTickLine = lineNo;
      continue;
    }
    Result<ScriptAction> a = ParseAction(words, action, p);
    if (!a) return a.problem();
    script.actions.push_back(std::move(*a));
  }
  return script;
}

namespace {

// A word of an expected value as QuotedWords reads it back.
std::string ValueWord(const std::string& word) {
  const bool plain =
      !word.empty() && word.front() != '"' && word.find_first_of(" \t") == std::string::npos;
  return plain ? word : "\"" + word + "\"";
}

std::string ExpectedValueText(const ExpectedValue& v) {
  return ValueWord(harness::Utf16ToUtf8(v.key)) + " " + ValueWord(harness::Utf16ToUtf8(v.name)) +
         " " + (v.dword ? std::to_string(*v.dword) : "\"" + harness::Utf16ToUtf8(v.string) + "\"");
}

std::string ActionText(const ScriptAction& a) {
  const std::string key = VirtualKeyName(a.vk) + " scan=" + std::to_string(a.scan);
  switch (a.kind) {
    case ActionKind::Wait:
      return "wait " + std::to_string(a.ms);
    case ActionKind::Down:
    case ActionKind::Up:
      return std::string(a.kind == ActionKind::Down ? "down " : "up ") + key +
             " repeat=" + std::to_string(a.repeat);
    case ActionKind::Press:
      return "press " + key + " hold=" + std::to_string(a.ms);
    case ActionKind::Tap:
      return "tap " + std::to_string(a.x) + " " + std::to_string(a.y);
    case ActionKind::ActivateOther:
      return "activate-other";
    case ActionKind::Repaint:
      return "repaint";
    case ActionKind::Screenshot:
      return "screenshot " + a.path;
    case ActionKind::Answer:
      return a.answer == 1 ? "answer ok" : "answer cancel";
  }
  return "";
}

}  // namespace

std::string KeyScriptText(const KeyScript& script) {
  // Each line's text by its number; the lines between stay blank.
  std::vector<std::pair<int, std::string>> lines;
  if (script.startTick) {
    lines.emplace_back(script.startTickLine, "start-tick " + std::to_string(*script.startTick));
  }
  for (const ScriptAction& a : script.actions) lines.emplace_back(a.line, ActionText(a));
  for (const Expectation& e : script.expectations) {
    lines.emplace_back(e.line, e.source);
    for (const ExpectedValue& w : e.writes) lines.emplace_back(w.line, "  " + ExpectedValueText(w));
  }
  std::stable_sort(lines.begin(), lines.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string text;
  int line = 1;
  for (const auto& [number, content] : lines) {
    for (; line < number; ++line) text += '\n';
    text += content + '\n';
    ++line;
  }
  return text;
}

}  // namespace runlayer
