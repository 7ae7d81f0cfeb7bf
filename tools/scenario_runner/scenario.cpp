#include "scenario.h"

#include <tinyxml2.h>

#include <algorithm>

#include "platform/runlayer/quote.h"

namespace scenario {

namespace {

bool Blank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && Blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && Blank(s.back())) s.remove_suffix(1);
  return s;
}

// "first line (and N more)" of a program's standard error, printable; empty when it wrote none.
std::string FirstLine(const std::string& errors) {
  const std::size_t nl = errors.find('\n');
  std::string first = runlayer::PrintableText(std::string_view(errors).substr(0, nl));
  const auto lines = std::count(errors.begin(), errors.end(), '\n');
  if (lines > 1) first += " (and " + std::to_string(lines - 1) + " more)";
  return first;
}

// The run's own suite, when it wrote one that parses.
const tinyxml2::XMLElement* Suite(const tinyxml2::XMLDocument& doc) {
  if (doc.Error()) return nullptr;
  const tinyxml2::XMLElement* root = doc.RootElement();
  return root != nullptr && std::string_view(root->Name()) == "testsuite" ? root : nullptr;
}

// A name of the JUnit vocabulary: ASCII letters, digits, '_', '-' and '.', not starting with a
// digit, '-' or '.'.
bool PlainName(std::string_view name) {
  const auto letter = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  };
  if (name.empty() || !letter(name.front())) return false;
  return std::all_of(name.begin(), name.end(), [&](char c) {
    return letter(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
  });
}

// A copy of element and what it holds into doc, every attribute value and text printable (a run
// of another build may have written what XML cannot carry); elements and attributes whose names
// are not plain are left out.
tinyxml2::XMLElement* Copy(const tinyxml2::XMLElement& from, tinyxml2::XMLDocument& doc,
                           tinyxml2::XMLElement* to = nullptr) {
  if (to == nullptr) to = doc.NewElement(from.Name());
  for (const tinyxml2::XMLAttribute* a = from.FirstAttribute(); a; a = a->Next()) {
    if (PlainName(a->Name()) && to->Attribute(a->Name()) == nullptr) {
      to->SetAttribute(a->Name(), runlayer::PrintableText(a->Value()).c_str());
    }
  }
  for (const tinyxml2::XMLNode* n = from.FirstChild(); n; n = n->NextSibling()) {
    if (const tinyxml2::XMLElement* e = n->ToElement(); e && PlainName(e->Name())) {
      to->InsertEndChild(Copy(*e, doc));
    } else if (const tinyxml2::XMLText* t = n->ToText()) {
      to->InsertEndChild(doc.NewText(runlayer::PrintableText(t->Value()).c_str()));
    }
  }
  return to;
}

}  // namespace

std::optional<std::vector<std::string>> SplitWords(std::string_view text, std::string* problem) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    if (Blank(text[i])) {
      ++i;
      continue;
    }
    std::string word;
    while (i < text.size() && !Blank(text[i])) {
      if (text[i] != '"') {
        word += text[i++];
        continue;
      }
      ++i;
      bool closed = false;
      while (i < text.size()) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) {
          word += text[i + 1];
          i += 2;
        } else if (c == '"') {
          closed = true;
          ++i;
          break;
        } else {
          word += c;
          ++i;
        }
      }
      if (!closed) {
        *problem = "a quote is not closed";
        return std::nullopt;
      }
    }
    if (word.find('\0') != std::string::npos) {
      *problem = "a NUL byte cannot be passed on a command line";
      return std::nullopt;
    }
    words.push_back(std::move(word));
  }
  return words;
}

std::string JoinWords(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) {
    if (!out.empty()) out += ' ';
    // Control characters are quoted too: a CR at the end of a line would be taken as its end.
    const bool plain = !w.empty() && std::none_of(w.begin(), w.end(), [](char c) {
      return c == ' ' || c == '"' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
    if (plain) {
      out += w;
      continue;
    }
    out += '"';
    for (const char c : w) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  return out;
}

std::optional<Header> ParseHeader(std::string_view text, std::string* problem) {
  Header header;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  int lineNo = 0;
  while (!text.empty()) {
    ++lineNo;
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() != '#') break;
    const std::string_view body = TrimBlanks(line.substr(1));
    const auto fail = [&](const std::string& what) {
      *problem = "line " + std::to_string(lineNo) + ": " + what;
      return std::nullopt;
    };
    if (body.starts_with("program:")) {
      const std::string_view name = TrimBlanks(body.substr(8));
      if (name != "vantor" && name != "vantor1") {
        return fail("unknown program '" + runlayer::QuoteForMessage(name) +
                    "' (vantor or vantor1)");
      }
      header.program = std::string(name);
    } else if (body.starts_with("options:")) {
      std::optional<std::vector<std::string>> words = SplitWords(body.substr(8), problem);
      if (!words) return fail(*problem);
      header.options.insert(header.options.end(), words->begin(), words->end());
    }
  }
  return header;
}

Verdict Judge(const Outcome& outcome) {
  if (outcome.timedOut) {
    return {false, "timed out after " + std::to_string(outcome.timeLimitSeconds) + " s"};
  }
  const std::string first = FirstLine(outcome.errors);
  const std::string exit = "exit " + std::to_string(outcome.exitStatus);
  if (outcome.exitStatus != 0) return {false, exit + (first.empty() ? "" : ": " + first)};
  if (outcome.suiteXml.empty()) {
    return {false, exit + ": " + (first.empty() ? "no test ran (no JUnit results)" : first)};
  }
  tinyxml2::XMLDocument doc;
  doc.Parse(outcome.suiteXml.data(), outcome.suiteXml.size());
  const tinyxml2::XMLElement* suite = Suite(doc);
  if (suite == nullptr) return {false, exit + ": its JUnit results do not parse"};
  if (suite->FirstChildElement("testcase") == nullptr) {
    return {false, exit + ": its JUnit results hold no test case"};
  }
  const int failures = suite->IntAttribute("failures", 1) + suite->IntAttribute("errors", 1);
  if (failures != 0) {
    return {false, exit + ": " + std::to_string(failures) + " of " +
                       std::to_string(suite->IntAttribute("tests", 0)) +
                       " JUnit test cases failed"};
  }
  return {true, ""};
}

std::string CombinedJunit(const std::vector<Outcome>& outcomes, const std::string& timestamp,
                          const std::string& hostname) {
  tinyxml2::XMLDocument doc;
  doc.InsertEndChild(doc.NewDeclaration());
  tinyxml2::XMLElement* suites = doc.NewElement("testsuites");
  doc.InsertEndChild(suites);
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    const Outcome& o = outcomes[i];
    const std::string package = runlayer::PrintableText(o.name);
    tinyxml2::XMLElement* suite = suites->InsertNewChildElement("testsuite");
    suite->SetAttribute("package", package.c_str());
    suite->SetAttribute("id", static_cast<int>(i));
    tinyxml2::XMLDocument run;
    if (!o.timedOut && !o.suiteXml.empty()) run.Parse(o.suiteXml.data(), o.suiteXml.size());
    if (const tinyxml2::XMLElement* own = o.timedOut ? nullptr : Suite(run)) {
      Copy(*own, doc, suite);
      continue;
    }
    // No suite of its own: the scenario's problem as one errored test case.
    suite->SetAttribute("name", package.c_str());
    suite->SetAttribute("tests", 1);
    suite->SetAttribute("failures", 0);
    suite->SetAttribute("errors", 1);
    suite->SetAttribute("time", 0);
    suite->SetAttribute("timestamp", runlayer::PrintableText(timestamp).c_str());
    suite->SetAttribute("hostname", runlayer::PrintableText(hostname).c_str());
    suite->InsertNewChildElement("properties");
    tinyxml2::XMLElement* testcase = suite->InsertNewChildElement("testcase");
    testcase->SetAttribute("name", "run");
    testcase->SetAttribute("classname", package.c_str());
    testcase->SetAttribute("time", 0);
    tinyxml2::XMLElement* error = testcase->InsertNewChildElement("error");
    const std::string first = FirstLine(o.errors);
    error->SetAttribute("message", first.empty() ? Judge(o).reason.c_str() : first.c_str());
    error->SetAttribute(
        "type", o.timedOut ? "timed out" : ("exit " + std::to_string(o.exitStatus)).c_str());
    suite->InsertNewChildElement("system-out");
    suite->InsertNewChildElement("system-err");
  }
  tinyxml2::XMLPrinter printer;
  doc.Print(&printer);
  return printer.CStr();
}

}  // namespace scenario
