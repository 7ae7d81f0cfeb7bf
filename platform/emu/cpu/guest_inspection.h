// The report's per-key fields of a handset executable, read from the program's own state in
// guest memory once the run is over, through the symbol map the build writes beside the
// executable (<name>.symbols.json) and the state's 32-bit layout.
#pragma once

#include <functional>
#include <string>

#include "platform/emu/cpu/guest_cpu.h"
#include "platform/runlayer/diagnostics.h"

namespace emu::cpu {

using Inspector = std::function<runlayer::ProgramInspection(const runlayer::RunTrace& trace)>;

// The inspector for the program the executable is ("vantor"), reading through cpu; empty with
// *whyNot set when its state cannot be had (no symbol map, a program whose state is not readable
// this way, a layout that does not match).
Inspector GuestInspector(const std::string& exePath, const std::string& program, Cpu& cpu,
                         std::string* whyNot);

}  // namespace emu::cpu
