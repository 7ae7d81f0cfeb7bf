// The emulated handset with no built-in program: `handset [OPTIONS] --exe FILE.exe [WORDS...]`
// runs a handset executable on the emulated ARM CPU, with every option of the programs'
// executables meaning the same.
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/emu/cpu/handset_executable.h"
#include "platform/emu/cpu/handset_program.h"
#include "platform/emu/runner/runner.h"

namespace {

using emu::cpu::HandsetExecutable;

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
  runlayer::Result<std::unique_ptr<emu::cpu::HandsetProgram>> program =
      emu::cpu::HandsetProgram::Create(*exe, exePath);
  if (!program) {
    std::cerr << program.problem().message() << "\n";
    return cli::kExitUsage;
  }
  const emu::ProgramSpec& spec = (*program)->spec();
  return emu::RunnerMain(static_cast<int>(args.size()), args.data(), spec);
}
