#include "platform/emu/cpu/handset_program.h"

#include "harness/platform.h"
#include "harness/platform_constants.h"

namespace emu::cpu {

namespace {

std::string ProgramName(const std::string& fileName) {
  std::string name = fileName;
  if (name.size() > 4 && (name.ends_with(".exe") || name.ends_with(".EXE"))) {
    name.resize(name.size() - 4);
  }
  return name;
}

}  // namespace

runlayer::Result<std::unique_ptr<HandsetProgram>> HandsetProgram::Create(
    const HandsetExecutable& exe, const std::string& exePath) {
  runlayer::Result<std::unique_ptr<Cpu>> cpu = Cpu::Create(exe.image().sizeOfImage);
  if (!cpu) return cpu.problem();
  return std::unique_ptr<HandsetProgram>(new HandsetProgram(exe, exePath, std::move(*cpu)));
}

HandsetProgram::HandsetProgram(const HandsetExecutable& exe, const std::string& exePath,
                               std::unique_ptr<Cpu> cpu)
    : exe_(exe),
      name_(ProgramName(exe.fileName())),
      cpu_(std::move(cpu)),
      inspection_(InspectGuest(exePath, name_, *cpu_, &noInspection_)),
      spec_{name_.c_str(),
            exe.resourceBytes(),
            true,
            [this](harness::Hinstance instance, const std::u16string& commandLine) {
              return run(instance, commandLine);
            },
            inspection_.inspect,
            [this]() -> std::string {
              if (!cpu_->fault()) return {};
              return exe_.fileName() + ": stopped by a CPU fault: " + Describe(*cpu_->fault());
            }} {}

int HandsetProgram::run(harness::Hinstance instance, const std::u16string& commandLine) {
  libraries_ = std::make_unique<SystemLibraries>(*cpu_, harness::platform());
  libraries_->setInstance(kImageBase, instance);
  exe_.map(*cpu_, *libraries_);
  if (inspection_.inspect && inspection_.prepare) inspection_.prepare();
  const auto bytes = static_cast<std::uint32_t>((commandLine.size() + 1) * 2);
  const std::uint32_t line = libraries_->heap().allocate(bytes);
  cpu_->write(line, commandLine.c_str(), bytes);
  // However the program ends, its code runs no more.
  struct Halt {
    Cpu& cpu;
    ~Halt() { cpu.halt(); }
  } halt{*cpu_};
  try {
    return static_cast<std::int32_t>(cpu_->call(
        exe_.entry(), {kImageBase, 0, line, static_cast<std::uint32_t>(harness::SW_SHOW)}));
  } catch (const GuestExit& e) {
    return e.code;
  }
}

void HandsetProgram::countProgramInstructions() {
  cpu_->countInstructions(kImageBase, kImageBase + exe_.image().sizeOfImage);
}

}  // namespace emu::cpu
