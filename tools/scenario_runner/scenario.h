// The scenario runner's rules, apart from its processes: how a scenario's first comment lines
// name its program and options, and how the runs' JUnit suites become one file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scenario {

// What a scenario's header says:
//   # program: vantor1
//   # options: --screen 240x400 --cmdline "two words"
// The header is the comment lines at the start of the file (after a UTF-8 byte-order mark);
// options lines add up. Words are separated by blanks; double quotes group a word that holds
// blanks ("a b"), and quoted and unquoted parts join ("--x="a b"" is --x=a b); inside quotes,
// \" is a quote and \\ a backslash. The quotes themselves are not passed on.
struct Header {
  std::string program = "vantor";
  std::vector<std::string> options;
};

// The header of text, or nullopt and *problem ("line 2: a quote is not closed").
std::optional<Header> ParseHeader(std::string_view text, std::string* problem);

// The words of an options line as above; nullopt and *problem when a quote is not closed or a
// word holds a NUL (a command line cannot pass one).
std::optional<std::vector<std::string>> SplitWords(std::string_view text, std::string* problem);

// words written back as an options line that SplitWords reads as the same words.
std::string JoinWords(const std::vector<std::string>& words);

// One scenario's end, as the combined JUnit and the printed line report it.
struct Outcome {
  std::string name;  // the scenario's file, as printed
  int exitStatus = 0;
  bool timedOut = false;
  int timeLimitSeconds = 0;
  std::string suiteXml;  // the program's --junit file; empty when none was written
  std::string errors;    // what the program wrote to standard error, or the runner's own problem
};

// Whether the scenario passed and, when it did not, why, on one printable line ("exit 1: ...").
struct Verdict {
  bool passed = false;
  std::string reason;
};
// A scenario passes when its program exited 0 and its JUnit suite was written, parses, and
// counts no failure and no error.
Verdict Judge(const Outcome& outcome);

// The combined JUnit: a testsuites element holding each run's suite (with the scenario's name
// as its package and its index as its id), or, for a run that wrote none, a suite with one
// errored test case "run" saying why. Every name and message is written as printable text.
std::string CombinedJunit(const std::vector<Outcome>& outcomes, const std::string& timestamp,
                          const std::string& hostname);

}  // namespace scenario
