// The Windows executables' run: the shared command line, the registry prepared, the foreign
// windows, the program on this thread, the key script played on a second one, the outputs.
//
// The stop at --until-ms: the emulator freezes a program that waits for a message and writes
// what it saw; a desktop run does the same from the player's thread. It waits until the program
// waits in GetMessageW (or in a message box), writes every output from there, and ends the
// process. No program frame is unwound or re-entered: ending the program's message loops
// instead would run its exit path (flags written, "Return To PLWMain"), which a stopped run on
// the handset never does.
//
// A stop from outside (ctrl-c, ctrl-break, the console closed) is the same stop, made from the
// thread the desktop calls the console handler on, with the emulator's meaning for a signal:
// every output written, exit status 3 whatever the script expected.
#include "platform/win32/runner/runner.h"

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>
#include <thread>

#include "harness/handset_rules.h"
#include "harness/wide_text.h"
#include "platform/runlayer/expectations.h"
#include "platform/runlayer/faulting_platform.h"
#include "platform/runlayer/reg_text.h"
#include "platform/runlayer/results.h"
#include "platform/runlayer/run_report.h"
#include "platform/win32/desktop.h"
#include "platform/win32/hook_shims.h"
#include "platform/win32/input_injection.h"
#include "platform/win32/runner/screenshot.h"
#include "platform/win32/win32_platform.h"

#include <shellapi.h>

namespace win32 {

namespace {

constexpr cli::Backend kDesktop{"the desktop's window system", true};
// How long an `answer` line waits for the message box to be shown, and the stop for the
// program to wait for a message: the desktop runs in real time.
constexpr DWORD kSettleMs = 2000;

using Clock = std::chrono::steady_clock;

struct Run {
  const ProgramSpec* program = nullptr;
  cli::RunPlan plan;
  Win32Platform* backend = nullptr;
  PrivateRegistry* registry = nullptr;
  DWORD programThread = 0;
  std::uint32_t startTick = 0;  // the backend's tick when the program started
  std::vector<HWND> foreignWindows;
  HANDLE ended = nullptr;  // set when the program's entry has returned
  std::mutex logMutex;     // the log, and the outputs once the run is finishing
  std::string log;
  std::atomic<bool> finishing{false};
};

Run* g_run = nullptr;

void WriteLogLine(std::u16string_view line) {
  Run& run = *g_run;
  const std::lock_guard<std::mutex> lock(run.logMutex);
  const std::size_t start = run.log.size();
  harness::AppendUtf8(run.log, line);
  if (run.plan.logFile.empty()) {
    std::fwrite(run.log.data() + start, 1, run.log.size() - start, stderr);
    std::fflush(stderr);
  }
}

LRESULT CALLBACK ForeignWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return ::DefWindowProcW(window, message, wParam, lParam);
}

// Another program's top-level window, as the harness would have it on the handset. The
// handset's dialog class is the desktop's #32770, as FindWindowW translates it: another
// program's dialog (a first instance) is a real one.
HWND CreateForeignWindow(const cli::ForeignWindowOption& window) {
  const HINSTANCE module = ::GetModuleHandleW(nullptr);
  const wchar_t* title = reinterpret_cast<const wchar_t*>(window.title.c_str());
  if (window.className == u"Dialog") {
    return ::CreateWindowExW(0, L"#32770", title, WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 240,
                             160, nullptr, nullptr, module, nullptr);
  }
  const wchar_t* className = reinterpret_cast<const wchar_t*>(window.className.c_str());
  WNDCLASSW info{};
  if (!::GetClassInfoW(module, className, &info)) {
    info.lpfnWndProc = &ForeignWindowProc;
    info.hInstance = module;
    info.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
    info.lpszClassName = className;
    if (::RegisterClassW(&info) == 0) return nullptr;
  }
  return ::CreateWindowExW(0, className, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 240, 160,
                           nullptr, nullptr, module, nullptr);
}

// The arguments as UTF-8, whatever the desktop's code page (main's argv is in the latter).
std::vector<std::string> Arguments() {
  std::vector<std::string> args;
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return args;
  for (int i = 1; i < count; ++i) {
    args.push_back(harness::Utf16ToUtf8(reinterpret_cast<const char16_t*>(wide[i])));
  }
  ::LocalFree(wide);
  return args;
}

// The program's own top-level window: shown, unowned, not one of the run's foreign windows.
HWND ProgramWindow(const Run& run) {
  struct Search {
    const Run* run;
    HWND found;
  } search{&run, nullptr};
  ::EnumThreadWindows(
      run.programThread,
      [](HWND window, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        if (!::IsWindowVisible(window) || ::GetWindow(window, GW_OWNER) != nullptr) return TRUE;
        for (HWND foreign : s->run->foreignWindows) {
          if (foreign == window) return TRUE;
        }
        s->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// A window's class and title without a message to its thread (the program may be stopped); the
// desktop's dialog class answers to the handset's name.
std::pair<std::u16string, std::u16string> WindowNames(HWND window) {
  wchar_t name[256] = {};
  ::GetClassNameW(window, name, 256);
  std::u16string className(reinterpret_cast<const char16_t*>(name));
  if (className == u"#32770") className = u"Dialog";
  wchar_t title[512] = {};
  ::InternalGetWindowText(window, title, 512);
  return {className, std::u16string(reinterpret_cast<const char16_t*>(title))};
}

runlayer::RunRecord Record(const Run& run, bool stopped, std::optional<int> exitCode) {
  runlayer::RunRecord record = run.backend->recordSnapshot();
  record.exited = !stopped;
  record.exitCode = exitCode;
  record.stopped = stopped;
  record.endTick = run.backend->GetTickCount();
  if (const HWND foreground = ::GetForegroundWindow(); foreground != nullptr) {
    record.foreground = WindowNames(foreground);
  }
  // The desktop tells of no window's end: the one that hid the task bar is looked for now.
  harness::ShellState shell = run.backend->shellSnapshot();
  if (shell.taskBarHiddenBy != 0 && !::IsWindow(reinterpret_cast<HWND>(shell.taskBarHiddenBy))) {
    harness::TopLevelDestroyed(shell, shell.taskBarHiddenBy);
  }
  record.taskBarVisible = shell.taskBarVisible;
  record.sipButtonVisible = shell.sipButtonVisible;
  if (run.program->inspect) {
    record.keys = runlayer::Diagnose(run.program->inspect({run.log, record.messageBoxes}),
                                     record.keyEvents, run.plan.chatterMs);
  }
  return record;
}

// A value of the desktop's registry at the end, for the script's expect lines.
runlayer::RegistryValueRead FinalValue(const std::u16string& key, const std::u16string& name) {
  const std::size_t slash = key.find(u'\\');
  const harness::Hkey handsetRoot = RootKeyNamed(std::u16string_view(key).substr(0, slash));
  if (handsetRoot == nullptr) return std::nullopt;
  const HKEY root = ToDesktopKey(handsetRoot);
  const std::u16string subKey = slash == std::u16string::npos ? u"" : key.substr(slash + 1);
  HKEY opened = nullptr;
  if (::RegOpenKeyExW(root, reinterpret_cast<const wchar_t*>(subKey.c_str()), 0, KEY_QUERY_VALUE,
                      &opened) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  DWORD type = 0;
  DWORD size = 0;
  std::vector<BYTE> data;
  LONG status = ::RegQueryValueExW(opened, reinterpret_cast<const wchar_t*>(name.c_str()), nullptr,
                                   &type, nullptr, &size);
  if (status == ERROR_SUCCESS) {
    data.resize(size);
    status = ::RegQueryValueExW(opened, reinterpret_cast<const wchar_t*>(name.c_str()), nullptr,
                                &type, data.data(), &size);
  }
  ::RegCloseKey(opened);
  if (status != ERROR_SUCCESS) return std::nullopt;
  if (type == REG_DWORD && size == 4) {
    return harness::LittleEndianDword(data.data());
  }
  if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
  std::u16string text;
  harness::DecodeRegistryText(data.data(), size, text);
  return text;
}

// Writes the outputs once the run is over (stopped or ended) and checks the script's expect
// lines; returns the exit status. Called with the log locked, so that no line joins the log
// after it is written. interrupted: stopped from outside, status 3 once all is written.
int WriteOutputs(Run& run, bool stopped, std::optional<int> exitCode, bool interrupted) {
  const cli::RunPlan& plan = run.plan;
  const std::string self = run.program->name;
  const runlayer::RunRecord record = Record(run, stopped, exitCode);
  // The expect lines checked once, for the JUnit file and the status alike.
  std::optional<std::vector<runlayer::ExpectationResult>> checked;
  if (!plan.script.expectations.empty()) {
    checked = runlayer::CheckEachExpectation(plan.script, {record, run.log, &FinalValue});
  }
  const runlayer::RunDescription described{self,           cli::DeviceName(plan),
                                           plan.chatterMs, plan.script.file,
                                           run.startTick,  checked ? &*checked : nullptr};
  std::string problem;
  const auto write = [&](const std::string& file, const std::string& bytes) {
    if (ReplaceOutputFile(file, bytes, &problem)) return true;
    std::fprintf(stderr, "%s: %s: %s\n", self.c_str(), file.c_str(), problem.c_str());
    return false;
  };
  if (!plan.logFile.empty() && !write(plan.logFile, run.log)) return kExitUsage;
  if (!plan.reportFile.empty() && !write(plan.reportFile, runlayer::ReportJson(record))) {
    return kExitUsage;
  }
  if (!plan.junitFile.empty() &&
      !write(plan.junitFile, runlayer::JunitXml(described, record, DesktopHostInfoOf()))) {
    return kExitUsage;
  }
  if (!plan.registryFile.empty() && !write(plan.registryFile, ExportProgramKeys())) {
    return kExitUsage;
  }
  if (!plan.screenshotFile.empty() &&
      !WriteScreenshot(ProgramWindow(run), plan.screenWidth, plan.screenHeight, plan.screenshotFile,
                       &problem)) {
    std::fprintf(stderr, "%s: %s: %s\n", self.c_str(), plan.screenshotFile.c_str(),
                 problem.c_str());
    return kExitUsage;
  }
  if (plan.summary) std::fputs(runlayer::SummaryText(described, record).c_str(), stdout);
  // A run stopped from outside did not get as far as its expect lines were written for.
  if (interrupted) return kExitStopped;
  // A script that says what to expect decides the status: 0 when it all held, 1 when not.
  if (checked) {
    bool held = true;
    for (const runlayer::ExpectationResult& r : *checked) {
      if (r.problem.empty()) continue;
      std::fprintf(stderr, "%s\n", r.problem.c_str());
      held = false;
    }
    return held ? 0 : cli::kExitExpectation;
  }
  if (stopped) return kExitStopped;
  return exitCode.value_or(0);
}

// What the user was to read on standard output or error must have reached it, as on the
// emulator: a summary to a full disk or a closed standard output, the debug output to a closed
// standard error, fails the run.
int CheckStandardStreams(const char* self, int status) {
  const bool outFailed = std::fflush(stdout) != 0 || std::ferror(stdout);
  const int outError = errno;
  if (outFailed) {
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", self,
                 std::strerror(outError));
  }
  const bool errFailed = std::fflush(stderr) != 0 || std::ferror(stderr);
  return outFailed || errFailed ? kExitUsage : status;
}

// Polls a condition about the program; false when the program ended or timeoutMs passed.
template <class Condition>
bool WaitFor(const Run& run, Condition condition, DWORD timeoutMs) {
  const Clock::time_point start = Clock::now();
  while (!condition()) {
    if (::WaitForSingleObject(run.ended, 1) == WAIT_OBJECT_0) return false;
    if (timeoutMs != INFINITE && Clock::now() - start > std::chrono::milliseconds(timeoutMs)) {
      return false;
    }
  }
  return ::WaitForSingleObject(run.ended, 0) != WAIT_OBJECT_0;
}

// Ends the run from a thread other than the program's: once the program waits (or the settle
// time has passed), the outputs are written (not after a failed script line: status 2, nothing
// written, as the emulator) and the process ends. Returns only when the program ended first (its
// thread finishes the run) or another thread is already ending it.
void EndRun(Run& run, const std::string& problem, bool interrupted) {
  WaitFor(
      run, [&] { return run.backend->programWaiting() || run.backend->messageBoxShown(); },
      kSettleMs);
  if (::WaitForSingleObject(run.ended, 0) == WAIT_OBJECT_0) return;
  if (run.finishing.exchange(true)) return;
  run.logMutex.lock();  // held until the process ends: the log is complete as written
  int status = kExitUsage;
  if (problem.empty()) {
    status = WriteOutputs(run, true, std::nullopt, interrupted);
  } else {
    std::fprintf(stderr, "%s\n", problem.c_str());
  }
  status = CheckStandardStreams(run.program->name, status);
  run.registry->close();
  ::ExitProcess(static_cast<UINT>(status));
}

// The console's stop events. The desktop calls this on a thread of its own; returning would
// end the process at once for a closed console, so it never returns once the run has begun: the
// run ends the process with its outputs written.
BOOL WINAPI ConsoleStop(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      break;
    default:
      return FALSE;
  }
  if (g_run == nullptr) return FALSE;
  EndRun(*g_run, std::string(), true);
  for (;;) ::Sleep(INFINITE);
}

// ---- The key script, played on its own thread in real time ----

class Player {
 public:
  explicit Player(Run& run) : run_(run) {}

  void operator()() {
    // Actions start once the program waits for input, as on the handset.
    if (!waitFor([&] { return run_.backend->programWaiting(); }, INFINITE)) return;
    Clock::time_point due = Clock::now();
    for (const runlayer::ScriptAction& a : run_.plan.script.actions) {
      if (!perform(a, due)) return;
    }
    // --until-ms after the last action (with a script 5000 unless given); without a script only
    // when given.
    if (run_.plan.script.actions.empty() && !run_.plan.untilMsGiven) return;
    due = Clock::now() + std::chrono::milliseconds(run_.plan.untilMs);
    if (!sleepUntil(due)) return;
    stop(std::string());
  }

 private:
  // Waits until due, handling the messages of this thread's own window (activate-other's);
  // false when the program ended first.
  bool sleepUntil(Clock::time_point due) {
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()).count();
      const DWORD wait = ::MsgWaitForMultipleObjects(
          1, &run_.ended, FALSE, left > 0 ? static_cast<DWORD>(left) : 0, QS_ALLINPUT);
      if (wait == WAIT_OBJECT_0) return false;
      MSG msg;
      while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
      if (left <= 0) return true;
    }
  }

  template <class Condition>
  bool waitFor(Condition condition, DWORD timeoutMs) {
    return WaitFor(run_, condition, timeoutMs);
  }

  bool key(const runlayer::ScriptAction& a, bool up) {
    KeyStroke stroke;
    stroke.vk = a.vk;
    stroke.scan = a.scan;
    stroke.up = up;
    stroke.repeat = a.repeat;
    return InjectKey(stroke);
  }

  // Carries out one action; false when the run is over (the program ended, or a line failed).
  bool perform(const runlayer::ScriptAction& a, Clock::time_point& due) {
    const std::string where = run_.plan.script.file + ":" + std::to_string(a.line) + ": ";
    switch (a.kind) {
      case runlayer::ActionKind::Wait:
        due += std::chrono::milliseconds(a.ms);
        return sleepUntil(due);
      case runlayer::ActionKind::Down:
      case runlayer::ActionKind::Up:
        if (!key(a, a.kind == runlayer::ActionKind::Up))
          return fail(where + "the key was not taken");
        break;
      case runlayer::ActionKind::Press:
        if (!key(a, false)) return fail(where + "the key was not taken");
        due += std::chrono::milliseconds(a.ms);
        if (!sleepUntil(due)) return false;
        if (!key(a, true)) return fail(where + "the key was not taken");
        break;
      case runlayer::ActionKind::Tap: {
        const HWND window = ProgramWindow(run_);
        // The handset's screen is the desktop's top left corner, where the program puts itself.
        POINT point{a.x, a.y};
        if (window == nullptr || !::ScreenToClient(window, &point) ||
            !ClickAt(FromHwnd(window), point.x, point.y)) {
          return fail(where + "tap: the program has no window to tap");
        }
        break;
      }
      case runlayer::ActionKind::ActivateOther:
        if (ActivateOtherWindow() == nullptr) {
          return fail(where + "activate-other: the window could not be made");
        }
        break;
      case runlayer::ActionKind::Repaint:
        ::EnumThreadWindows(
            run_.programThread,
            [](HWND window, LPARAM) -> BOOL {
              ::RedrawWindow(window, nullptr, nullptr,
                             RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
              return TRUE;
            },
            0);
        break;
      case runlayer::ActionKind::Screenshot: {
        // What the program has drawn once it waits again.
        if (!waitFor([&] { return run_.backend->programWaiting(); }, kSettleMs)) {
          if (::WaitForSingleObject(run_.ended, 0) == WAIT_OBJECT_0) return false;
        }
        std::string problem;
        if (!WriteScreenshot(ProgramWindow(run_), run_.plan.screenWidth, run_.plan.screenHeight,
                             a.path, &problem)) {
          return fail(where + "screenshot " + a.path + ": " + problem);
        }
        break;
      }
      case runlayer::ActionKind::Answer: {
        if (!waitFor([&] { return run_.backend->shownMessageBox() != nullptr; }, kSettleMs)) {
          if (::WaitForSingleObject(run_.ended, 0) == WAIT_OBJECT_0) return false;
          return fail(where + "answer: no message box is shown");
        }
        // Posted, so that this thread never waits on the program's.
        if (!::PostMessageW(ToHwnd(run_.backend->shownMessageBox()), WM_COMMAND,
                            MAKEWPARAM(a.answer == 1 ? IDOK : IDCANCEL, BN_CLICKED), 0)) {
          return fail(where + "answer: the message box could not be answered");
        }
        break;
      }
    }
    return true;
  }

  bool fail(const std::string& problem) {
    stop(problem);
    return false;
  }

  // Ends the run from this thread (EndRun); returns only when the program ended first.
  void stop(const std::string& problem) { EndRun(run_, problem, false); }

  Run& run_;
};

}  // namespace

std::string UsageText(const ProgramSpec& program) {
  return cli::UsageText({program.name, program.readsCommandLine}, kDesktop);
}

cli::RunPlan ParseRunPlan(const std::vector<std::string>& args, const ProgramSpec& program) {
  DesktopFiles files;
  return cli::ParseRunPlan(args, {program.name, program.readsCommandLine}, kDesktop, files);
}

namespace {

int RunAndReport(const ProgramSpec& program) {
  static Run run;
  run.program = &program;
  try {
    run.plan = ParseRunPlan(Arguments(), program);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return kExitUsage;
  }
  const cli::RunPlan& plan = run.plan;
  if (plan.help) {
    std::fputs(UsageText(program).c_str(), stdout);
    return 0;
  }
  // The stored registry first, then the device's settings over it, as the emulator merges them,
  // into the run's own registry.
  // One run at a time per registry file; what the other run left is read afresh.
  std::optional<std::string> registryText = plan.registryText;
  static std::unique_ptr<DesktopLockedFile> registryLock;  // held until the process ends
  if (!plan.registryFile.empty()) {
    std::string problem;
    registryLock = DesktopLockedFile::Lock(plan.registryFile, plan.registryWaitMs, &problem);
    if (!registryLock && problem == "in use") {
      std::fprintf(stderr, "%s: registry file in use: %s (another run kept it for %u ms)\n",
                   program.name, plan.registryFile.c_str(),
                   static_cast<unsigned>(plan.registryWaitMs));
      return kExitUsage;
    }
    if (!registryLock) {
      std::fprintf(stderr, "registry file %s\n", problem.c_str());
      return kExitUsage;
    }
    registryText = registryLock->read(runlayer::kMaxInputBytes, &problem);
    if (!registryText) {
      std::fprintf(stderr, "%s: %s\n", plan.registryFile.c_str(), problem.c_str());
      return kExitUsage;
    }
  }
  std::optional<PrivateRegistry> registry;
  try {
    registry.emplace();
    run.registry = &*registry;
    // An empty file (made by the lock, or by hand) is an empty registry.
    if (registryText && !registryText->empty()) {
      ApplyRegText(*registryText, plan.registryFile);
    }
    if (!plan.profileFile.empty()) ApplyRegText(plan.profileText, plan.profileFile);
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "%s: %s\n", program.name, e.what());
    return kExitUsage;
  }
  for (const cli::ForeignWindowOption& window : plan.foreignWindows) {
    const HWND created = CreateForeignWindow(window);
    if (created == nullptr) {
      std::fprintf(stderr, "%s: --foreign-window %s: the window could not be created\n",
                   program.name, harness::Utf16ToUtf8(window.className).c_str());
      return kExitUsage;
    }
    run.foreignWindows.push_back(created);
  }

  Win32Config config;
  config.screenWidth = plan.screenWidth;
  config.screenHeight = plan.screenHeight;
  config.debugSink = &WriteLogLine;
  if (plan.startTickGiven) config.startTick = plan.startTick;
  Win32Platform backend(config);
  run.backend = &backend;
  RecordKeyEvents([&backend] { return backend.GetTickCount(); }, &backend.recorder());
  run.programThread = ::GetCurrentThreadId();
  run.startTick = backend.GetTickCount();
  run.ended = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  g_run = &run;
  // From here a stop from the console ends the run with its outputs written.
  ::SetConsoleCtrlHandler(&ConsoleStop, TRUE);
  // The plan's faults, around the desktop's platform as around every backend's.
  runlayer::FaultingPlatform faulting(backend, plan.faults);
  harness::SetPlatform(&faulting);

  std::thread player;
  if (!plan.script.actions.empty() || plan.untilMsGiven) player = std::thread(Player(run));
  const int exitCode = program.entry(Win32Platform::programInstance(), plan.commandLine);
  ::SetEvent(run.ended);
  if (run.finishing.exchange(true)) {
    // The player is ending the run (it saw the program waiting just before it returned).
    for (;;) ::Sleep(INFINITE);
  }
  if (player.joinable()) player.join();
  int status = 0;
  {
    const std::lock_guard<std::mutex> lock(run.logMutex);
    status = WriteOutputs(run, false, exitCode, false);
  }
  harness::SetPlatform(nullptr);
  return status;
}

}  // namespace

int RunnerMain(int, char**, const ProgramSpec& program) {
  // Debug lines and the summary carry their own line ends: no translation on the way out.
  // (A closed stream has no descriptor: its writes fail, and the status says so.)
  for (FILE* stream : {stderr, stdout}) {
    if (_fileno(stream) >= 0) _setmode(_fileno(stream), _O_BINARY);
  }
  return CheckStandardStreams(program.name, RunAndReport(program));
}

}  // namespace win32
