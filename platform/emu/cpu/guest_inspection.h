// The report's per-key fields of a handset executable, read from the program's own state in
// guest memory, through the symbol map the build writes beside the executable
// (<name>.symbols.json) and the state's 32-bit layout: Vantor's key table once the run is over;
// Vantor1's slots from its dialog while the dialog exists, else from the copy the host takes as
// the dialog ends (through the program's g_pfnLineTestEnded, which the host points at a function
// of its own).
#pragma once

#include <functional>
#include <string>

#include "platform/emu/cpu/guest_cpu.h"
#include "platform/runlayer/diagnostics.h"

namespace emu::cpu {

using Inspector = std::function<runlayer::ProgramInspection(const runlayer::RunTrace& trace)>;

struct GuestInspection {
  // Empty when the program's state cannot be had.
  Inspector inspect;
  // Called once the image is mapped and before its code runs, when set: what the inspector
  // needs in guest memory beforehand.
  std::function<void()> prepare;
};

// The inspection of the program the executable is ("vantor", "vantor1"), reading through cpu;
// its inspector empty with *whyNot set when the state cannot be had (no symbol map, a program
// whose state is not readable this way, a layout that does not match).
GuestInspection InspectGuest(const std::string& exePath, const std::string& program, Cpu& cpu,
                             std::string* whyNot);

}  // namespace emu::cpu
