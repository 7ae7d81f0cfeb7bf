// The 52-key pass of each program as a handset executable on the emulated CPU, beside the
// built-in program's (pass_bench.cpp): the same plan through the runner's RunProgram, from a
// fresh CPU to the program's end. Items are counted keys. Counted runs before the timed ones give
// the guest ARM instructions run in the program's own code:
//   guest_instructions_per_key        per counted key, the difference of two runs that differ
//                                     only in counted keys: the pass's first 51 presses against
//                                     its first 26 with the next 25 replaced by waits as long
//                                     as their hold, / 25. Both stop at the same moment without
//                                     a pass, so start-up, the pass and the end drop out.
//   guest_instructions_pass_per_key   the whole pass / 52, start-up and the pass's end included.
// Skipped without the handset executables (VANTOR_HANDSET_BIN_DIR, scripts/build-handset.sh).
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

// The two runs of the per-key difference: the pass's first kFewerKeys presses, then its first
// kMoreKeys (one short of the pass).
constexpr int kFewerKeys = 26;
constexpr int kMoreKeys = kCountedKeys - 1;

struct Pass {
  std::optional<emu::cpu::HandsetExecutable> exe;
  std::string exePath;
  emu::RunPlan plan;
  std::string error;
  std::string scriptPath;
  std::vector<std::string> lines;  // the pass's script without its screenshots
};

// The pass's script up to its press number upTo (1-based) and the waits after it, with only the
// first `pressed` of those presses kept and the others replaced by waits as long as their hold
// (50 ms unless hold= says), so that it lasts as long whatever `pressed` is.
std::string Presses(const std::vector<std::string>& lines, int pressed, int upTo) {
  std::ostringstream out;
  int presses = 0;
  for (const std::string& line : lines) {
    if (line.rfind("press ", 0) != 0) {
      if (line.rfind("answer", 0) != 0) out << line << "\n";
      continue;
    }
    if (++presses > upTo) break;
    if (presses <= pressed) {
      out << line << "\n";
      continue;
    }
    const std::size_t hold = line.find("hold=");
    out << "wait " << (hold == std::string::npos ? 50 : std::stoi(line.substr(hold + 5))) << "\n";
  }
  return out.str();
}

Pass LoadPass(const char* program, const char* script, const std::vector<std::string>& options) {
  Pass pass;
  pass.exePath = std::string(VANTOR_HANDSET_BIN_DIR) + "/" + program + ".exe";
  pass.exe = emu::cpu::HandsetExecutable::Read(pass.exePath, &pass.error);
  if (!pass.exe) return pass;
  const std::string path = std::string(VANTOR_SOURCE_DIR) + "/scripts/keys/" + script;
  std::ifstream in(path);
  std::ostringstream kept;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("screenshot", 0) != 0) {
      kept << line << "\n";
      pass.lines.push_back(line);
    }
  }
  const auto names = emu::cpu::HandsetProgram::Create(*pass.exe, pass.exePath);
  if (!names) {
    pass.exe.reset();
    pass.error = names.problem().message();
    return pass;
  }
  pass.plan = *emu::ParseRunPlan(options, (*names)->spec());
  pass.plan.script = *emu::ParseKeyScript(kept.str(), path);
  pass.scriptPath = path;
  return pass;
}

// The guest instructions of the program's own code in a run of plan; nullopt when the run failed
// or did not end as `passes` says (with exit code 0, or stopped still running).
std::optional<std::uint64_t> CountInstructions(const Pass& pass, const emu::RunPlan& plan,
                                               bool passes) {
  const auto program = emu::cpu::HandsetProgram::Create(*pass.exe, pass.exePath);
  if (!program) return std::nullopt;
  emu::cpu::HandsetProgram& counted = **program;
  counted.countProgramInstructions();
  const emu::RunOutcome outcome = emu::RunProgram(plan, counted.spec());
  const bool ended = passes ? !outcome.stopped && outcome.result.exitCode == 0 : outcome.stopped;
  if (!outcome.error.empty() || !ended) return std::nullopt;
  return counted.cpu().instructions();
}

void RunOnCpu(benchmark::State& state, const Pass& pass) {
  if (!pass.exe) {
    state.SkipWithError(pass.error.c_str());
    return;
  }
  const std::optional<std::uint64_t> whole = CountInstructions(pass, pass.plan, true);
  emu::RunPlan fewer = pass.plan, more = pass.plan;
  fewer.script = *emu::ParseKeyScript(Presses(pass.lines, kFewerKeys, kMoreKeys), pass.scriptPath);
  more.script = *emu::ParseKeyScript(Presses(pass.lines, kMoreKeys, kMoreKeys), pass.scriptPath);
  const std::optional<std::uint64_t> withFewer = CountInstructions(pass, fewer, false);
  const std::optional<std::uint64_t> withMore = CountInstructions(pass, more, false);
  if (!whole || !withFewer || !withMore) {
    state.SkipWithError("a counted run did not end as it should");
    return;
  }
  state.counters["guest_instructions_per_key"] =
      (static_cast<double>(*withMore) - static_cast<double>(*withFewer)) / (kMoreKeys - kFewerKeys);
  state.counters["guest_instructions_pass_per_key"] = static_cast<double>(*whole) / kCountedKeys;
  for (auto _ : state) {
    const auto program = emu::cpu::HandsetProgram::Create(*pass.exe, pass.exePath);
    if (!program) {
      state.SkipWithError(program.problem().message().c_str());
      break;
    }
    const emu::RunOutcome outcome = emu::RunProgram(pass.plan, (*program)->spec());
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
