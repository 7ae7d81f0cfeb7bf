// One run of a handset executable on the emulated handset: the CPU and the system libraries it
// runs on, and the runner's description of the program (its name from the file, its resources,
// its entry called on the CPU, the report's inspector where the program's state can be read,
// and the CPU fault that ended the run, if one did). A run's CPU is used once: once the program
// has ended, its code never runs again.
#pragma once

#include <memory>
#include <string>

#include "platform/emu/cpu/guest_cpu.h"
#include "platform/emu/cpu/guest_inspection.h"
#include "platform/emu/cpu/handset_executable.h"
#include "platform/emu/cpu/system_libraries.h"
#include "platform/emu/runner/runner.h"

namespace emu::cpu {

class HandsetProgram {
 public:
  // exe must outlive the program; exePath is where its symbol map is looked for. A Problem when
  // the CPU cannot be set up for it. Held by pointer: the spec's procedures keep its address.
  static runlayer::Result<std::unique_ptr<HandsetProgram>> Create(const HandsetExecutable& exe,
                                                                  const std::string& exePath);
  HandsetProgram(const HandsetProgram&) = delete;
  HandsetProgram& operator=(const HandsetProgram&) = delete;

  const ProgramSpec& spec() const { return spec_; }
  Cpu& cpu() { return *cpu_; }
  // Why the report has no per-key fields, empty when it has them.
  const std::string& noInspection() const { return noInspection_; }
  // Counts the guest instructions run in the executable's own code from now on.
  void countProgramInstructions();

 private:
  HandsetProgram(const HandsetExecutable& exe, const std::string& exePath,
                 std::unique_ptr<Cpu> cpu);
  int run(harness::Hinstance instance, const std::u16string& commandLine);

  const HandsetExecutable& exe_;
  std::string name_;
  // The CPU and the system libraries outlive the device of the run, which may still hold the
  // program's procedures when it goes.
  std::unique_ptr<Cpu> cpu_;
  std::unique_ptr<SystemLibraries> libraries_;
  std::string noInspection_;
  GuestInspection inspection_;
  ProgramSpec spec_;
};

}  // namespace emu::cpu
