// A problem on the host side of a run (a malformed input file, a file that cannot be used, a
// step of the input that cannot be carried out), kept as a value: parsers and host checks return
// it (as a Result, result.h), the backends carry it to the command line, and only the command
// line turns it into its message() on standard error and an exit status. Every problem is
// printed by message(), so they all read the same. No exception carries a host problem; the one
// exception that crosses the programs' frames is the stop of a run (the emulator's RunStopped),
// raised from one place.
#pragma once

#include <string>

namespace runlayer {

struct Problem {
  std::string file;  // empty: not about a file
  int line = 0;      // 1-based; 0: the file as a whole
  std::string what;

  // As the command line prints it: "FILE:LINE: what", "FILE: what" or "what".
  std::string message() const {
    if (file.empty()) return what;
    if (line == 0) return file + ": " + what;
    return file + ":" + std::to_string(line) + ": " + what;
  }
  friend bool operator==(const Problem&, const Problem&) = default;
};

}  // namespace runlayer
