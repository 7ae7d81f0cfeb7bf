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
  runlayer::Result<std::string> readInput(const std::string& file) override {
    return ReadInputFile(file, kMaxInputBytes);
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
  runlayer::Result<void> checkRegText(const std::string& bytes, const std::string& file) override {
    Registry scratch;
    return scratch.mergeText(bytes, file);
  }
  runlayer::Result<void> readKeymap(const std::string& text, const std::string& file) override {
    runlayer::Result<Keymap> read = ParseKeymap(text, file);
    if (!read) return read.problem();
    keymap = std::move(*read);
    return {};
  }

  std::optional<Keymap> keymap;
};

}  // namespace

std::string UsageText(const ProgramSpec& program) {
  return cli::UsageText({program.name, program.readsCommandLine}, kEmulator);
}

runlayer::Result<RunPlan> ParseRunPlan(const std::vector<std::string>& args,
                                       const ProgramSpec& program) {
  EmulatorFiles files;
  runlayer::Result<cli::RunPlan> parsed =
      cli::ParseRunPlan(args, {program.name, program.readsCommandLine}, kEmulator, files);
  if (!parsed) return parsed.problem();
  RunPlan plan;
  static_cast<cli::RunPlan&>(plan) = std::move(*parsed);
  plan.keymap = std::move(files.keymap);
  return plan;
}

}  // namespace emu
