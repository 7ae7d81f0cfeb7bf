// The window end to end, under a virtual X server (Xvfb) driven by xdotool: each program opened
// in its window, keys typed, handset buttons and the screen clicked, the window closed; then
// the recorded session replayed headless must give the same log, report and screenshot.
// Built only when the configure found both (tests/CMakeLists.txt), and not in the sanitizer build.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e_support.h"

namespace {

namespace fs = std::filesystem;
using e2e::ReadFile;
using e2e::ShellQuoted;

int Shell(const std::string& command) {
  const int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

std::string Output(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
    ::pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// Polls until ready() holds, for at most `seconds`.
template <typename F>
bool WaitFor(F ready, int seconds = 10) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  return true;
}

class WindowE2E : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = std::make_unique<e2e::ScratchDir>("window_e2e_x");
    display_ = StartServer(server_->path());
  }
  // Starts an X server writing its process id to dir/pid; returns its display (":N"), empty
  // when it does not serve.
  static std::string StartServer(const fs::path& dir) {
    // The server picks a free display number and writes it to the file; -noreset keeps it
    // serving while one client leaves and the next connects.
    const fs::path number = dir / "display";
    Shell("Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>" +
          ShellQuoted(number.string()) + " >/dev/null 2>&1 & echo $! >" +
          ShellQuoted((dir / "pid").string()));
    if (WaitFor([&] { return !ReadFile(number).empty() && ReadFile(number).back() == '\n'; })) {
      const std::string display = ":" + Output("cat " + ShellQuoted(number.string()));
      // Serving, not only listening.
      if (WaitFor([&] {
            return Shell("DISPLAY=" + display + " xdotool getdisplaygeometry >/dev/null 2>&1") == 0;
          })) {
        return display;
      }
    }
    return {};
  }
  static void TearDownTestSuite() {
    // Gone before the next suite's server may take the same display number.
    if (server_) {
      const std::string pid = Output("cat " + ShellQuoted((server_->path() / "pid").string()));
      Shell("kill " + pid + " 2>/dev/null");
      WaitFor([&] { return Shell("kill -0 " + pid + " 2>/dev/null") != 0; });
    }
    server_.reset();
  }

  void SetUp() override {
    // The configure requires both (tests/CMakeLists.txt): a server that does not serve fails.
    ASSERT_FALSE(display_.empty()) << "Xvfb did not start, or xdotool cannot reach it";
  }
  void TearDown() override {
    if (!pid_.empty()) Shell("kill -TERM " + pid_ + " 2>/dev/null");
  }

  const fs::path& dir() const { return dir_.path(); }
  std::string X(const std::string& xdotool) {
    return Output("DISPLAY=" + display_ + " xdotool " + xdotool + " 2>/dev/null");
  }

  // Starts the program for its window (env: variables set for it; display: another server's).
  void Start(const std::string& program, const std::vector<std::string>& args,
             const std::string& env = "", const std::string& display = "") {
    fs::remove(dir() / "status.txt");
    fs::remove(dir() / "pid.txt");
    std::string command = "cd " + ShellQuoted(dir().string()) +
                          " && (DISPLAY=" + (display.empty() ? display_ : display) + " " + env +
                          " " + ShellQuoted(std::string(VANTOR_BIN_DIR) + "/" + program);
    for (const std::string& a : args) command += " " + ShellQuoted(a);
    command += " 2>stderr.txt & echo $! >pid.txt; wait $!; echo $? >status.txt) &";
    Shell(command);
    WaitFor([&] { return !ReadFile(dir() / "pid.txt").empty(); });
    pid_ = Output("cat " + ShellQuoted((dir() / "pid.txt").string()));
  }
  // The program's shown window, waited for; empty when there is none.
  std::string Window(const std::string& program, const std::string& display = "",
                     int seconds = 10) {
    const std::string on = display.empty() ? display_ : display;
    std::string window;
    WaitFor(
        [&] {
          window = Output("DISPLAY=" + on + " xdotool search --onlyvisible --name " +
                          ShellQuoted("^" + program + "$") + " 2>/dev/null");
          return !window.empty();
        },
        seconds);
    return window;
  }
  // Starts the program in its window and waits until it is shown; returns its window id.
  std::string Open(const std::string& program, const std::vector<std::string>& args) {
    Start(program, args);
    const std::string window = Window(program);
    EXPECT_FALSE(window.empty()) << ReadFile(dir() / "stderr.txt");
    X("windowfocus --sync " + window);
    return window;
  }
  // Clicks at a point of the window (scale 1: window pixels).
  void Click(const std::string& window, int x, int y) {
    X("mousemove --sync --window " + window + " " + std::to_string(x) + " " + std::to_string(y) +
      " sleep 0.1 click 1");
  }
  // Ending the run from outside: SIGTERM stops it as closing the window does.
  void Close() {
    Shell("kill -TERM " + pid_);
    pid_.clear();
  }
  int Status() {
    EXPECT_TRUE(WaitFor([&] { return !ReadFile(dir() / "status.txt").empty(); }));
    return std::stoi("0" + ReadFile(dir() / "status.txt"));
  }

  // The debug output as the program writes it (the window runs without --log).
  std::string Log() { return ReadFile(dir() / "stderr.txt"); }
  std::size_t Count(const std::string& text) {
    const std::string log = Log();
    std::size_t n = 0;
    for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }

  // Replays the recording headless: the same log, report and final screen.
  void ExpectReplayIsTheSame(const std::string& program, int status,
                             const std::vector<std::string>& words) {
    std::vector<std::string> args = {"--headless",  "--keys",       "rec.keys",   "--until-ms",
                                     "0",           "--log",        "replay.log", "--report",
                                     "replay.json", "--screenshot", "replay.png"};
    args.insert(args.end(), words.begin(), words.end());
    const std::string log = Log();
    EXPECT_EQ(e2e::RunProgram(dir(), program, args), status) << Log();
    EXPECT_EQ(ReadFile(dir() / "replay.log"), log);
    EXPECT_EQ(ReadFile(dir() / "replay.json"), ReadFile(dir() / "run.json"));
    EXPECT_EQ(ReadFile(dir() / "replay.png"), ReadFile(dir() / "end.png"));
  }

  static std::vector<std::string> Outputs(std::vector<std::string> words = {}) {
    std::vector<std::string> args = {"--scale",  "1",        "--record",     "rec.keys",
                                     "--report", "run.json", "--screenshot", "end.png"};
    args.insert(args.end(), words.begin(), words.end());
    return args;
  }

  static inline std::unique_ptr<e2e::ScratchDir> server_;
  static inline std::string display_;
  e2e::ScratchDir dir_{"window_e2e"};
  std::string pid_;
};

// Window pixels at scale 1 of a 320x320 screen: the screen's top-left, the "Vol +" button.
constexpr int kScreenX = 72;
constexpr int kScreenY = 36;
constexpr int kVolUpX = 20;
constexpr int kVolUpY = 70;

TEST_F(WindowE2E, VantorKeysButtonResetAndClose) {
  const std::string window = Open("vantor", Outputs({"test"}));
  X("key --delay 40 q w");
  Click(window, kVolUpX, kVolUpY);
  Click(window, kScreenX + 160, kScreenY + 285);  // RESET
  X("key q");
  // After RESET the Q counts as a first press again.
  ASSERT_TRUE(WaitFor([&] { return Count("[Q:1]\r\n") == 2; })) << Log();
  Close();
  EXPECT_EQ(Status(), 3) << Log();

  const std::string log = Log();
  EXPECT_NE(log.find("OnKeyUp char[0x0057:0x00][01][W:1]\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("OnKeyUp char[0x0075:0x00][01][Vol Up:1]\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("[Q:2]"), std::string::npos) << log;
  EXPECT_NE(ReadFile(dir() / "run.json").find("\"stopped\": true"), std::string::npos);
  EXPECT_EQ(ReadFile(dir() / "end.png").substr(0, 4), "\x89PNG");
  EXPECT_EQ(ReadFile(dir() / "rec.keys").substr(0, 18), "start-tick 100000\n");
  ExpectReplayIsTheSame("vantor", 3, {"test"});
}

TEST_F(WindowE2E, Vantor1PassMessageAnsweredWithEnter) {
  const std::string window = Open("vantor1", Outputs());
  // 51 keys from the PC keyboard and Volume Up from the handset's own button: 52 keys.
  X("key --delay 20 q w e r t z u i o p a s d f g h j k l y x c v b n m minus BackSpace "
    "Shift_R Delete equal space period Alt_L Insert End Home Return F7 F1 F2 F9 F3 F4 Up Down "
    "Left Right KP_Enter F5 F8");
  Click(window, kVolUpX, kVolUpY);
  // Enter answers the pass message once it is shown; before, it is a key already counted.
  EXPECT_TRUE(WaitFor([&] {
    X("key Return");
    return WaitFor([&] { return !ReadFile(dir() / "status.txt").empty(); }, 1);
  }));
  EXPECT_EQ(Status(), 0) << Log();
  pid_.clear();

  const std::string report = ReadFile(dir() / "run.json");
  const e2e::Json parsed = e2e::ParseReport(report);
  ASSERT_TRUE(parsed.is_object()) << report;
  ASSERT_FALSE(parsed["message_boxes"].empty()) << report;
  EXPECT_EQ(parsed["message_boxes"][0]["text"], "You've just passed the test") << report;
  EXPECT_EQ(parsed["message_boxes"][0]["answer"], "ok") << report;
  const auto writes = e2e::FlagWrites(report);
  EXPECT_NE(std::find(writes.begin(), writes.end(), e2e::FlagWrite{"Plenwick", "SimpleTest", 2}),
            writes.end())
      << report;
  ExpectReplayIsTheSame("vantor1", 0, {});
}

// Stopped from outside, a window run keeps every output as a closed window does: the signals
// that stop a run, the window killed through the display (its connection cut) and the display
// server gone.
TEST_F(WindowE2E, StoppedFromOutsideWithEveryOutput) {
  e2e::ScratchDir other("window_e2e_other_x");
  const std::string otherDisplay = StartServer(other.path());
  ASSERT_FALSE(otherDisplay.empty());
  struct Case {
    const char* how;
    std::string display;
    std::function<void(const std::string& window)> stop;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"SIGHUP", "", [&](const std::string&) { Shell("kill -HUP " + pid_); }, ""},
      {"SIGQUIT", "", [&](const std::string&) { Shell("kill -QUIT " + pid_); }, ""},
      // Either the window's next request fails or the connection is found cut: both stop.
      {"window killed", "", [&](const std::string& w) { X("windowkill " + w); }, "vantor: the "},
      {"server gone", otherDisplay,
       [&](const std::string&) {
         const std::string pid = Output("cat " + ShellQuoted((other.path() / "pid").string()));
         Shell("kill " + pid);
       },
       "vantor: the connection to the display was lost; the run is stopped\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    for (const char* f : {"run.log", "run.json", "end.png", "rec.keys"}) fs::remove(dir() / f);
    Start("vantor", Outputs({"--log", "run.log", "test"}), "", c.display);
    const std::string window = Window("vantor", c.display);
    ASSERT_FALSE(window.empty()) << ReadFile(dir() / "stderr.txt");
    c.stop(window);
    EXPECT_EQ(Status(), 3) << ReadFile(dir() / "stderr.txt");
    pid_.clear();
    const std::string said = ReadFile(dir() / "stderr.txt");
    EXPECT_TRUE(said.starts_with(c.message) &&
                said.ends_with(c.message[0] ? "; the run is stopped\n" : ""))
        << said;
    EXPECT_NE(ReadFile(dir() / "run.log").find("[Vantor] - V["), std::string::npos);
    EXPECT_NE(ReadFile(dir() / "run.json").find("\"stopped\": true"), std::string::npos);
    EXPECT_EQ(ReadFile(dir() / "end.png").substr(0, 4), "\x89PNG");
    EXPECT_EQ(ReadFile(dir() / "rec.keys").substr(0, 18), "start-tick 100000\n");
  }
}

// A registry file held by another run is waited for with no window shown; the window opens
// once it is free.
TEST_F(WindowE2E, RegistryFileInUseIsWaitedForBeforeTheWindowOpens) {
  const fs::path registry = dir() / "registry.reg";
  std::ofstream(registry) << "Windows Registry Editor Version 5.00\r\n";
  // Not inherited by the program's shell, which would hold the lock on.
  const int held = ::open(registry.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  Start("vantor", {"--scale", "1", "--registry", "registry.reg", "--log", "run.log", "test"});
  EXPECT_EQ(Window("vantor", "", 2), "");
  ::close(held);
  EXPECT_NE(Window("vantor"), "");
  Close();
  EXPECT_EQ(Status(), 3) << ReadFile(dir() / "stderr.txt");
}

// The window system's complaints while the window opens are kept off standard error (here the
// Wayland library's about a missing XDG_RUNTIME_DIR, on an X display).
TEST_F(WindowE2E, WindowSystemNoiseKeptOffStandardError) {
  Start("vantor", {"--scale", "1", "--log", "run.log", "test"},
        "XDG_RUNTIME_DIR=" + (dir() / "missing").string());
  EXPECT_NE(Window("vantor"), "");
  Close();
  EXPECT_EQ(Status(), 3);
  EXPECT_EQ(ReadFile(dir() / "stderr.txt"), "");
}

// A scale too large for the window system names the largest one that opens.
TEST_F(WindowE2E, ScaleTooLargeNamesTheLargestThatOpens) {
  Start("vantor", {"--scale", "8", "--screen", "4096x4096", "--log", "run.log", "test"});
  EXPECT_EQ(Status(), 2);
  pid_.clear();
  const std::string error = ReadFile(dir() / "stderr.txt");
  EXPECT_NE(error.find("vantor: the window could not be opened at --scale 8"), std::string::npos)
      << error;
  EXPECT_NE(error.find("the largest scale that opens is --scale 3 (larger than the 1280x1024 "
                       "desktop)\n"),
            std::string::npos)
      << error;
}

}  // namespace
