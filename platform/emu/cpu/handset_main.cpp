// The emulated handset with no built-in program: `handset [OPTIONS] --exe FILE.exe [WORDS...]`
// runs a handset executable on the emulated ARM CPU, with every option of the programs'
// executables meaning the same.
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "harness/platform.h"
#include "harness/platform_constants.h"
#include "platform/emu/cpu/guest_cpu.h"
#include "platform/emu/cpu/guest_inspection.h"
#include "platform/emu/cpu/handset_executable.h"
#include "platform/emu/cpu/system_libraries.h"
#include "platform/emu/runner/runner.h"

namespace {

using emu::cpu::Cpu;
using emu::cpu::HandsetExecutable;
using emu::cpu::SystemLibraries;

constexpr const char* kUsageHead =
    "usage: handset [OPTIONS] --exe FILE.exe [COMMAND LINE WORDS...]\n"
    "Runs a handset executable (ARM PE, subsystem 9) on the emulated handset's ARMv5TE CPU.\n"
    "Besides --exe, the options are those of the programs' own executables. Exit status 2\n"
    "also for a file that is not a handset executable or imports what the handset lacks;\n"
    "4 when the executable's code faulted on the CPU (the outputs are written as far as the\n"
    "run went).\n\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args{argv[0]};
  std::string exePath;
  bool help = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) {
      args.insert(args.end(), argv + i, argv + argc);
      break;
    }
    if (std::strcmp(argv[i], "--exe") == 0) {
      if (i + 1 >= argc) {
        std::cerr << "handset: --exe needs a file\n";
        return cli::kExitUsage;
      }
      exePath = argv[++i];
      continue;
    }
    if (std::strcmp(argv[i], "--help") == 0) help = true;
    args.push_back(argv[i]);
  }
  if (exePath.empty()) {
    if (help) {
      const emu::ProgramSpec none{"handset", {}, true, {}, {}, {}};
      std::cout << kUsageHead << emu::UsageText(none);
      return 0;
    }
    std::cerr << "handset: no executable given (--exe FILE.exe)\n";
    return cli::kExitUsage;
  }

  std::string error;
  std::optional<HandsetExecutable> exe = HandsetExecutable::Read(exePath, &error);
  if (!exe) {
    std::cerr << error << "\n";
    return cli::kExitUsage;
  }
  std::string name = exe->fileName();
  if (name.size() > 4 && (name.ends_with(".exe") || name.ends_with(".EXE"))) {
    name.resize(name.size() - 4);
  }

  // The CPU and the system libraries outlive the device of the run, which may still hold the
  // program's procedures when it goes.
  Cpu cpu(exe->image().sizeOfImage);
  std::unique_ptr<SystemLibraries> libraries;
  const auto entry = [&](harness::Hinstance instance, const std::u16string& commandLine) -> int {
    libraries = std::make_unique<SystemLibraries>(cpu, harness::platform());
    libraries->setInstance(emu::cpu::kImageBase, instance);
    exe->map(cpu, *libraries);
    const auto bytes = static_cast<std::uint32_t>((commandLine.size() + 1) * 2);
    const std::uint32_t line = libraries->heap().allocate(bytes);
    cpu.write(line, commandLine.c_str(), bytes);
    // However the program ends, its code runs no more.
    struct Halt {
      Cpu& cpu;
      ~Halt() { cpu.halt(); }
    } halt{cpu};
    try {
      return static_cast<std::int32_t>(
          cpu.call(exe->entry(),
                   {emu::cpu::kImageBase, 0, line, static_cast<std::uint32_t>(harness::SW_SHOW)}));
    } catch (const emu::cpu::GuestExit& e) {
      return e.code;
    }
  };
  // The report's per-key fields from the program's state in guest memory, where they can be had.
  std::string noInspection;
  const emu::cpu::Inspector inspect = emu::cpu::GuestInspector(exePath, name, cpu, &noInspection);
  const emu::ProgramSpec program{
      name.c_str(), exe->resourceBytes(), true, entry, inspect, [&]() -> std::string {
        if (!cpu.fault()) return {};
        return exe->fileName() + ": stopped by a CPU fault: " + Describe(*cpu.fault());
      }};
  return emu::RunnerMain(static_cast<int>(args.size()), args.data(), program);
}
