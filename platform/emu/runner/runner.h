// The command-line runner of the emulated handset: one executable per program, driven by options
// and a key script, writing a debug log, a JSON report and screenshots.
//
// The work is split in three steps so that it can be tested in-process:
//   ParseRunPlan  options, key script and .reg files -> RunPlan (throws UsageError; reads only,
//                 and checks every output before anything is written)
//   RunProgram    RunPlan + ProgramSpec -> RunOutcome (the program runs on an emu::Device)
//   WriteOutputs  the log file, the report, the JUnit file and the final screenshot
// RunnerMain strings them together, checks the script's expectations and maps the outcome to the
// exit status.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "harness/ascii.h"
#include "harness/platform_types.h"
#include "platform/cli/run_plan.h"
#include "platform/emu/device.h"
#include "platform/emu/pixels.h"
#include "platform/emu/runner/script_input.h"
#include "platform/emu/window/keymap.h"
#include "platform/runlayer/diagnostics.h"
#include "platform/runlayer/expectations.h"
#include "platform/runlayer/key_script.h"
#include "platform/runlayer/run_report.h"
#include "platform/runlayer/usage_error.h"

namespace emu {

struct ProgramSpec {
  const char* name;                         // "vantor", "vantor1"
  std::span<const std::uint8_t> resources;  // the program's .res bytes
  bool readsCommandLine;                    // vantor1 reads none
  // Runs the program on the platform already installed (harness::platform()); returns the exit
  // code. instance = Device::programInstance(); commandLine = UTF-16 command line.
  std::function<int(harness::Hinstance instance, const std::u16string& commandLine)> entry;
  // The program's final key table, read once the run is over (never during it), given the
  // debug output and the message boxes; empty for a program without one.
  std::function<runlayer::ProgramInspection(const runlayer::RunTrace& trace)> inspect;
  // A fault of the program's code that ended the run (a handset executable's CPU fault), as the
  // command line prints it; empty when none. Asked once the run is over; the outputs are written
  // as far as the run went and the exit status is cli::kExitGuestFault.
  std::function<std::string()> fault;
};

// The whole executable: returns the process's exit status.
int RunnerMain(int argc, char** argv, const ProgramSpec& program);

// The shared command line's names, as the emulator's runner uses them.
using cli::kExitExpectation;
using cli::kExitStopped;
using cli::kExitUsage;
using cli::kRegistryWaitMs;
using runlayer::ActionKind;
using runlayer::Expectation;
using runlayer::ExpectedValue;
using runlayer::ExpectKind;
using runlayer::KeyScript;
using runlayer::ParseKeyScript;
using runlayer::ScriptAction;
using runlayer::UsageError;

// The shared plan, with the window's keymap read (--keymap).
struct RunPlan : cli::RunPlan {
  std::optional<Keymap> keymap;  // --keymap; the default keymap without it
};

// args are the arguments after the executable's name.
RunPlan ParseRunPlan(const std::vector<std::string>& args, const ProgramSpec& program);
std::string UsageText(const ProgramSpec& program);

struct RunOutcome {
  std::string program;  // ProgramSpec::name
  RunResult result;
  bool stopped = false;  // stopped at --until-ms
  // A failure that makes the exit status 2 (the program's resources that cannot be read, a
  // script line that could not be carried out, the registry file that could not be written);
  // empty when none. The first fatal one of result.faults, or the runner's own.
  std::string error;
  std::string log;             // the debug output as UTF-8, exactly as written
  runlayer::RunRecord record;  // the device's record, as the run left it
  std::optional<WindowInfo> foreground;
  bool taskBarVisible = false;
  bool sipButtonVisible = false;
  Bitmap screen;
  std::string registryText;  // the registry at the end, as .reg text
  // The program's keys joined with the key events; empty for a program without an inspector.
  std::optional<runlayer::RecordedKeys> diagnostics;
  std::string recording;  // the key script of a window session (--record)
  // Why the outside world stopped the run ("stopped by SIGTERM", the window's display gone);
  // empty when it did not. Such a run ends with status 3 whatever its expect lines say.
  std::string interruption;
  // The script's expect lines checked once (CheckEachExpectation), for the JUnit file and the
  // exit status alike; empty until then.
  std::optional<std::vector<runlayer::ExpectationResult>> expectationResults;
};

// The front end of a run by name: "script" (the key script on the virtual clock) or "window"
// (the handset on the desktop); null with *problem set when it cannot be had.
std::unique_ptr<FrontEnd> MakeFrontEnd(std::string_view name, const RunPlan& plan,
                                       const ProgramSpec& program, std::string* problem);

// Runs the program. The debug output goes to logSink as it is written (UTF-8) when given, and is
// always collected in RunOutcome::log.
RunOutcome RunProgram(const RunPlan& plan, const ProgramSpec& program,
                      const std::function<void(std::string_view)>& logSink = {});

std::string ReportJson(const RunOutcome& outcome);

using cli::DeviceName;
// The run layer's results (platform/runlayer/results.h) of this run. JUnit XML: one testsuite
// named after the program and device, with a test case per key, the harness flags and the exit;
// for a script with expect lines, one per expect line, the scenario's own verdict.
std::string JunitXml(const RunPlan& plan, const RunOutcome& outcome);
// The one-screen text summary of --summary.
std::string SummaryText(const RunPlan& plan, const RunOutcome& outcome);
// The script's expect lines checked against the run: one message per failure, naming the
// script's line ("keys.txt:12: expect passed: ..."); empty when all hold.
std::vector<std::string> CheckExpectations(const KeyScript& script, const RunOutcome& outcome);
// Each expect line with why it does not hold (empty when it does), in script order.
using runlayer::ExpectationResult;
std::vector<ExpectationResult> CheckEachExpectation(const KeyScript& script,
                                                    const RunOutcome& outcome);
// Registry key paths and value names are equal without regard to ASCII case.
using harness::SameAsciiText;
// The run as the shared report and checks see it: the device's record with how the run ended.
runlayer::RunRecord ToRunRecord(const RunOutcome& outcome);

// Writes the log file (when --log was given), the report, the JUnit file and the final
// screenshot, each replaced atomically. Throws std::runtime_error naming the file that could not
// be written.
void WriteOutputs(const RunPlan& plan, const RunOutcome& outcome);

}  // namespace emu
