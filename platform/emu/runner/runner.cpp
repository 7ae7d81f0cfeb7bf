#include "platform/emu/runner/runner.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>

#include "harness/wide_text.h"
#include "platform/emu/host_files.h"
#include "platform/emu/png.h"
#include "platform/emu/runner/window_module.h"
#include "platform/emu/stop_request.h"
#include "platform/emu/window/window_front_end.h"
#include "platform/runlayer/faulting_platform.h"

namespace emu {

namespace {

runlayer::Result<void> WriteFile(const std::string& file, const std::string& bytes) {
  return ReplaceFile(file, bytes);
}

}  // namespace

std::unique_ptr<FrontEnd> MakeFrontEnd(std::string_view name, const RunPlan& plan,
                                       const ProgramSpec& program, std::string* problem) {
  if (name == "script") return std::make_unique<ScriptInput>(plan.script);
  if (name == "window") {
    WindowSetup setup;
    setup.title = program.name;
    setup.screenWidth = plan.screenWidth;
    setup.screenHeight = plan.screenHeight;
    setup.scale = plan.scale;
    setup.script = &plan.script;
    if (plan.untilMsGiven) setup.untilMs = plan.untilMs;
    setup.startTick = plan.startTick;
    // The module first: the default keymap's key names are read through it too.
    const WindowModule* module = WindowModuleFor(problem);
    std::unique_ptr<FrontEnd> window;
    if (module) {
      setup.keymap = plan.keymap ? &*plan.keymap : &DefaultKeymap();
      window = module->open(setup, problem);
    }
    if (!window) *problem = std::string(program.name) + ": " + *problem;
    return window;
  }
  *problem = std::string(program.name) + ": no front end named '" + std::string(name) + "'";
  return nullptr;
}

RunOutcome RunProgram(const RunPlan& plan, const ProgramSpec& program,
                      const std::function<void(std::string_view)>& logSink) {
  RunOutcome outcome;
  outcome.program = program.name;
  // One run at a time per registry file; what the other run left is read afresh.
  std::unique_ptr<LockedFile> registryFile;
  const auto lockRegistry = [&] {
    runlayer::Result<std::unique_ptr<LockedFile>> locked =
        LockedFile::Lock(plan.registryFile, plan.registryWaitMs);
    if (locked) {
      registryFile = std::move(*locked);
    } else if (locked.problem().what == "in use") {
      outcome.error = std::string(program.name) + ": registry file in use: " + plan.registryFile +
                      " (another run kept it for " + std::to_string(plan.registryWaitMs) + " ms)";
    } else {
      outcome.error = "registry file " + locked.problem().what;
    }
    return registryFile != nullptr;
  };
  // A registry file that is there is waited for before the window opens, so that a run that
  // cannot have it shows no window; a missing one is made (by the lock) only once the window is
  // open, so that a run without a display leaves nothing behind.
  std::error_code ec;
  const bool lockFirst =
      !plan.registryFile.empty() && std::filesystem::exists(plan.registryFile, ec);
  if (lockFirst && !lockRegistry()) return outcome;
  // The window next: without a display the run ends before anything is touched.
  std::unique_ptr<FrontEnd> frontEnd =
      MakeFrontEnd(plan.headless ? "script" : "window", plan, program, &outcome.error);
  if (!frontEnd) return outcome;
  DeviceConfig config;
  config.screenWidth = plan.screenWidth;
  config.screenHeight = plan.screenHeight;
  // Both front ends drive the virtual clock: the window lets the host's time pass on it as
  // events arrive, so that a window session replays headless tick for tick.
  config.clock = ClockMode::Virtual;
  config.startTick = plan.startTick;
  for (const cli::ForeignWindowOption& w : plan.foreignWindows) {
    config.foreignWindows.push_back({w.className, w.title});
  }
  config.resources = program.resources;
  Device device(config);
  // The plan's faults, around the device's platform as around every backend's.
  runlayer::FaultingPlatform faulting(device.platform(), plan.faults);
  device.setInstalledPlatform(&faulting);
  // A device that cannot hold the program is refused before any file is touched.
  for (const HostFault& fault : device.faults()) {
    if (fault.fatal) {
      outcome.error = std::string(program.name) + ": " + fault.message();
      return outcome;
    }
  }

  // The stored registry first, then the device's settings over it; neither counts as a write
  // of the program's.
  Registry& registry = device.registry();
  std::optional<std::string> registryText = plan.registryText;
  if (!plan.registryFile.empty()) {
    if (!registryFile && !lockRegistry()) return outcome;
    runlayer::Result<std::string> stored = registryFile->read(kMaxInputBytes);
    if (!stored) {
      // Named as the command line gave it, not by the link's target.
      outcome.error = runlayer::Problem{plan.registryFile, 0, stored.problem().what}.message();
      return outcome;
    }
    registryText = std::move(*stored);
  }
  // An empty file (made by a lock, or by hand) is an empty registry.
  runlayer::Result<void> merged;
  if (registryText && !registryText->empty()) {
    merged = registry.mergeText(*registryText, plan.registryFile);
  }
  if (merged && !plan.profileFile.empty()) {
    merged = registry.mergeText(plan.profileText, plan.profileFile);
  }
  if (!merged) {
    outcome.error = merged.problem().message();
    return outcome;
  }
  if (registryFile && !registry.attachFile(std::move(registryFile), &outcome.error)) {
    return outcome;
  }

  device.setInputSource(frontEnd.get());
  device.setScreenObserver([&](const Rect& changed) { frontEnd->screenChanged(changed); });
  device.setIdleLimit(plan.untilMs);
  // Lines are converted straight onto the end of the log, whose storage is reserved, so a line
  // (a key label outside ASCII too) costs no allocation.
  outcome.log.reserve(64 * 1024);
  device.setDebugSink([&](std::u16string_view line) {
    const std::size_t start = outcome.log.size();
    harness::AppendUtf8(outcome.log, line);
    if (logSink) logSink(std::string_view(outcome.log).substr(start));
  });
  const harness::Hinstance instance = device.programInstance();
  outcome.result = device.run([&] { return program.entry(instance, plan.commandLine); });
  // The front end's failed step first: it is what ended the run.
  if (!frontEnd->error().empty()) {
    outcome.result.faults.insert(outcome.result.faults.begin(),
                                 {runlayer::Problem{{}, 0, frontEnd->error()}, true});
  }
  for (const HostFault& fault : outcome.result.faults) {
    if (fault.fatal) {
      outcome.error = fault.message();
      break;
    }
  }
  if (const std::string* recording = frontEnd->recording()) outcome.recording = *recording;
  outcome.stopped = !outcome.result.exited;
  if (outcome.stopped) {
    if (const int signal = StopSignal(); signal != 0) {
      outcome.interruption = std::string("stopped by ") + StopSignalName(signal);
    } else {
      outcome.interruption = frontEnd->interruption();
    }
  }
  outcome.record = device.takeRecord();
  outcome.foreground = device.foreground();
  outcome.taskBarVisible = device.taskBarVisible();
  outcome.sipButtonVisible = device.sipButtonVisible();
  outcome.screen = device.screen();
  outcome.registryText = registry.toRegText();
  if (program.inspect) {
    outcome.diagnostics =
        runlayer::Diagnose(program.inspect({outcome.log, outcome.record.messageBoxes}),
                           outcome.record.keyEvents, plan.chatterMs);
  }
  return outcome;
}

runlayer::Result<void> WriteOutputs(const RunPlan& plan, const RunOutcome& outcome) {
  if (!plan.logFile.empty()) {
    if (runlayer::Result<void> written = WriteFile(plan.logFile, outcome.log); !written) {
      return written;
    }
  }
  if (!plan.reportFile.empty()) {
    // Written as it is made: a long run's key events would otherwise be held twice over.
    const runlayer::RunRecord record = ToRunRecord(outcome);
    const auto content = [&](const std::function<void(std::string_view)>& write) {
      runlayer::WriteReportJson(record, write);
    };
    if (runlayer::Result<void> written = ReplaceFileWith(plan.reportFile, content); !written) {
      return written;
    }
  }
  if (!plan.junitFile.empty()) {
    if (runlayer::Result<void> written = WriteFile(plan.junitFile, JunitXml(plan, outcome));
        !written) {
      return written;
    }
  }
  if (!plan.recordFile.empty()) {
    if (runlayer::Result<void> written = WriteFile(plan.recordFile, outcome.recording); !written) {
      return written;
    }
  }
  if (!plan.screenshotFile.empty()) {
    if (runlayer::Result<void> written = WritePng(plan.screenshotFile, outcome.screen); !written) {
      return written;
    }
  }
  return {};
}

namespace {

// A standard stream the caller closed would otherwise be the next file opened (the locked
// registry file, say), and the debug output or the summary would go into it. A closed one gets
// a descriptor that refuses writes, so that writing to it fails as it should.
void KeepStandardStreamsApart() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      const int null = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
      if (null >= 0 && null != fd) {
        ::dup2(null, fd);
        ::close(null);
      }
    }
  }
}

int RunAndReport(int argc, char** argv, const ProgramSpec& program) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  runlayer::Result<RunPlan> parsed = ParseRunPlan(args, program);
  if (!parsed) {
    std::cerr << parsed.problem().message() << "\n";
    return kExitUsage;
  }
  const RunPlan& plan = *parsed;
  if (plan.help) {
    std::cout << UsageText(program);
    return 0;
  }

  // Without --log the debug output goes to standard error as it is written.
  std::function<void(std::string_view)> sink;
  if (plan.logFile.empty()) {
    sink = [](std::string_view text) {
      std::fwrite(text.data(), 1, text.size(), stderr);
      std::fflush(stderr);
    };
  }
  // From here a signal stops the run instead of ending the process, and the outputs are written.
  CatchStopSignals();
  RunOutcome outcome = RunProgram(plan, program, sink);
  // The device reports host problems as values; telling them is the command line's job.
  for (const HostFault& fault : outcome.result.faults) {
    if (!fault.fatal) std::cerr << fault.message() << "\n";
  }
  if (!outcome.error.empty()) {
    std::cerr << outcome.error << "\n";
    return kExitUsage;
  }
  // A run stopped from outside says why, unless a signal did it: whoever sent it knows.
  if (!outcome.interruption.empty() && StopSignal() == 0) {
    std::cerr << program.name << ": " << outcome.interruption << "\n";
  }
  if (!plan.script.expectations.empty()) {
    outcome.expectationResults = CheckEachExpectation(plan.script, outcome);
  }
  if (const runlayer::Result<void> written = WriteOutputs(plan, outcome); !written) {
    std::cerr << program.name << ": " << written.problem().message() << "\n";
    return kExitUsage;
  }
  if (plan.summary) std::cout << SummaryText(plan, outcome) << std::flush;
  // A fault of the program's own code outranks what the script expected.
  if (program.fault) {
    const std::string fault = program.fault();
    if (!fault.empty()) {
      std::cerr << fault << "\n";
      return cli::kExitGuestFault;
    }
  }
  // A run stopped from outside did not get as far as its expect lines were written for.
  if (!outcome.interruption.empty()) return kExitStopped;
  // A script that says what to expect decides the status: 0 when it all held, 1 when not.
  if (outcome.expectationResults) {
    bool held = true;
    for (const ExpectationResult& r : *outcome.expectationResults) {
      if (r.problem.empty()) continue;
      std::cerr << r.problem << "\n";
      held = false;
    }
    return held ? 0 : kExitExpectation;
  }
  if (outcome.stopped) return kExitStopped;
  return outcome.result.exitCode.value_or(0);
}

}  // namespace

int RunnerMain(int argc, char** argv, const ProgramSpec& program) {
  KeepStandardStreamsApart();
  const int status = RunAndReport(argc, argv, program);
  // What the user was to read on standard output or error must have reached it: a summary to
  // a full disk, or the debug output to a closed standard error, fails the run.
  const bool outFailed = std::fflush(stdout) != 0 || std::ferror(stdout) || !std::cout;
  const int outError = errno;
  if (outFailed) {
    std::cerr << program.name << ": cannot write to standard output: " << std::strerror(outError)
              << "\n";
  }
  const bool errFailed = std::fflush(stderr) != 0 || std::ferror(stderr) || !std::cerr;
  return outFailed || errFailed ? kExitUsage : status;
}

}  // namespace emu
