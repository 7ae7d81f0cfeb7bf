// The 52-key pass of each program as a handset executable on the emulated CPU, beside the
// built-in program's (pass_bench.cpp): the same plan through the runner's RunProgram, from a
// fresh CPU to the program's end. Items are counted keys. The counter guest_instructions_per_key
// is the guest ARM instructions run in the program's own code over the pass, per counted key
// (one counted run before the timed ones). Skipped without the handset executables
// (VANTOR_HANDSET_BIN_DIR, scripts/build-handset.sh).
#include <benchmark/benchmark.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/emu/cpu/handset_executable.h"
#include "platform/emu/cpu/handset_program.h"
#include "platform/emu/runner/runner.h"

namespace {

constexpr int kCountedKeys = 52;

struct Pass {
  std::optional<emu::cpu::HandsetExecutable> exe;
  std::string exePath;
  emu::RunPlan plan;
  std::string error;
};

Pass LoadPass(const char* program, const char* script, const std::vector<std::string>& options) {
  Pass pass;
  pass.exePath = std::string(VANTOR_HANDSET_BIN_DIR) + "/" + program + ".exe";
  pass.exe = emu::cpu::HandsetExecutable::Read(pass.exePath, &pass.error);
  if (!pass.exe) return pass;
  const std::string path = std::string(VANTOR_SOURCE_DIR) + "/scripts/keys/" + script;
  std::ifstream in(path);
  std::ostringstream kept;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("screenshot", 0) != 0) kept << line << "\n";
  }
  const emu::cpu::HandsetProgram names(*pass.exe, pass.exePath);
  pass.plan = *emu::ParseRunPlan(options, names.spec());
  pass.plan.script = *emu::ParseKeyScript(kept.str(), path);
  return pass;
}

void RunOnCpu(benchmark::State& state, const Pass& pass) {
  if (!pass.exe) {
    state.SkipWithError(pass.error.c_str());
    return;
  }
  {
    emu::cpu::HandsetProgram counted(*pass.exe, pass.exePath);
    counted.countProgramInstructions();
    const emu::RunOutcome outcome = emu::RunProgram(pass.plan, counted.spec());
    if (!outcome.error.empty() || outcome.result.exitCode != 0) {
      state.SkipWithError("the pass did not end with exit code 0");
      return;
    }
    state.counters["guest_instructions_per_key"] =
        static_cast<double>(counted.cpu().instructions()) / kCountedKeys;
  }
  for (auto _ : state) {
    emu::cpu::HandsetProgram program(*pass.exe, pass.exePath);
    const emu::RunOutcome outcome = emu::RunProgram(pass.plan, program.spec());
    if (!outcome.error.empty() || outcome.result.exitCode != 0) {
      state.SkipWithError("the pass did not end with exit code 0");
      break;
    }
    benchmark::DoNotOptimize(outcome.screen.pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * kCountedKeys);
}

void BM_VantorFullPassOnCpu(benchmark::State& state) {
  static const Pass pass = LoadPass("vantor", "vantor-full-pass.keys",
                                    {"--headless", "--foreign-window", "PLW_APP:Plenwick", "test"});
  RunOnCpu(state, pass);
}
BENCHMARK(BM_VantorFullPassOnCpu)->Unit(benchmark::kMillisecond);

void BM_Vantor1FullPassOnCpu(benchmark::State& state) {
  static const Pass pass =
      LoadPass("vantor1", "vantor1-full-pass.keys",
               {"--headless", "--profile",
                std::string(VANTOR_SOURCE_DIR) + "/profiles/loopback-requested.reg"});
  RunOnCpu(state, pass);
}
BENCHMARK(BM_Vantor1FullPassOnCpu)->Unit(benchmark::kMillisecond);

}  // namespace
