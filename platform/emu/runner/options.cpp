// The emulator's side of the shared command line: the host's file checks (POSIX: device and
// inode, permission bits) and the window's keymap.

#include <filesystem>

#include "platform/emu/host_files.h"
#include "platform/emu/registry.h"
#include "platform/emu/runner/runner.h"

namespace emu {

namespace {

constexpr cli::Backend kEmulator{"the emulated handset", false};

class EmulatorFiles : public cli::RunFiles {
 public:
  std::string readInput(const std::string& file) override {
    std::string problem;
    std::optional<std::string> bytes = ReadInputFile(file, kMaxInputBytes, &problem);
    if (!bytes) throw UsageError(file + ": " + problem);
    return std::move(*bytes);
  }
  bool exists(const std::string& file) override {
    std::error_code ec;
    return std::filesystem::exists(file, ec);
  }
  std::string checkRunFiles(const std::vector<cli::RunFile>& outputs,
                            const std::vector<cli::RunFile>& inputs) override {
    return CheckRunFiles(outputs, inputs);
  }
  // .reg bytes checked by a trial merge into the registry the run would use.
  void checkRegText(const std::string& bytes, const std::string& file) override {
    Registry scratch;
    if (const std::optional<Problem> problem = scratch.mergeText(bytes, file)) {
      throw UsageError(problem->message());  // the command line's way out
    }
  }
  void readKeymap(const std::string& text, const std::string& file) override {
    keymap = ParseKeymap(text, file);
  }

  std::optional<Keymap> keymap;
};

}  // namespace

std::string UsageText(const ProgramSpec& program) {
  return cli::UsageText({program.name, program.readsCommandLine}, kEmulator);
}

RunPlan ParseRunPlan(const std::vector<std::string>& args, const ProgramSpec& program) {
  EmulatorFiles files;
  RunPlan plan;
  static_cast<cli::RunPlan&>(plan) =
      cli::ParseRunPlan(args, {program.name, program.readsCommandLine}, kEmulator, files);
  plan.keymap = std::move(files.keymap);
  return plan;
}

}  // namespace emu
