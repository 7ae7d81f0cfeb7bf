// The emulated handset: run control, the clock, input and what a run shows, over a deterministic
// window manager (one thread, one queue), the registry, the drawing layer and the shell windows.
//
// A program runs inside run(): the device installs its platform (platform(), a DevicePlatform, or
// a decorator around it given to setInstalledPlatform, such as the run layer's faults) as the
// process's and calls the program's entry. Input comes from an InputSource, asked for its
// next action whenever the program waits for a message and nothing is queued (posted messages,
// input, paint, due timers). Time is virtual by default: it advances only while the program waits
// (Device::wait, called by an input source's next(), or after the source is exhausted, up to the
// idle limit); with ClockMode::Host the same waits pass in real time. When the limit passes
// with the program still running, the run is stopped: the waiting GetMessageW unwinds with
// RunStopped, caught by run(), and from then on nothing the program does is recorded: screen(),
// foreground() and the shell's state show the handset as it was at that moment, not after the
// program's windows unwound.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "harness/platform.h"
#include "platform/emu/pixels.h"
#include "platform/emu/registry.h"
#include "platform/runlayer/run_report.h"

namespace emu {

struct ForeignWindow {
  std::u16string className;
  std::u16string title;
};

// The host's monotonic clock, for runs in real time; tests pass their own.
class HostClock {
 public:
  virtual ~HostClock() = default;
  virtual std::uint64_t milliseconds() = 0;
  virtual void sleepFor(std::uint32_t ms) = 0;
};

enum class ClockMode {
  Virtual,  // deterministic: starts at startTick, moves only while the program waits
  Host,     // the host's monotonic milliseconds (32 bits, wrapping); waits take real time
};

struct DeviceConfig {
  int screenWidth = 320;
  int screenHeight = 320;
  ClockMode clock = ClockMode::Virtual;
  std::uint32_t startTick = 100000;  // the virtual clock only
  HostClock* hostClock = nullptr;    // ClockMode::Host; null: the process's steady clock
  // Top-level windows of other programs present at start, bottom to top (the last is in front).
  std::vector<ForeignWindow> foreignWindows;
  // The program's compiled resources (.res bytes); must outlive the emulator.
  std::span<const std::uint8_t> resources;
  // The font for all text; defaults to the build's configured font.
  std::string fontFile;
};

struct WindowInfo {
  std::u16string className;
  std::u16string title;
};

class Device;

// What an input source did when asked for input.
enum class InputStep {
  Acted,      // one action on the device (keyDown, wait, tap, ...)
  Exhausted,  // it has no action left: the idle limit runs from here
  StopRun,    // the run ends here, as a stop (a failed script line, a closed window)
};

// A scripted source of input. next() is called when the program waits and nothing is queued.
class InputSource {
 public:
  virtual ~InputSource() = default;
  virtual InputStep next(Device& device) = 0;
};

// The stop of a run: the one exception that crosses the program's frames. It is raised in one
// place, RaiseStop: by the device (Device::State::raiseStop), out of the program's waiting
// GetMessageW, and by the emulated CPU when a handset executable faults, so that the program
// unwinds back to run(), which catches it. Nothing else throws through program code, and
// program code catches nothing.
struct RunStopped {};
[[noreturn]] void RaiseStop();

// A problem of the host the handset runs on (the program's resources, the font, the registry
// file, a step of the input), kept as a value: the device carries on where it can and the
// command line decides how to tell it.
struct HostFault {
  runlayer::Problem problem;  // problem.message() is what the command line prints
  bool fatal = false;         // the run is not what was asked for (the command line exits 2)
  std::string message() const { return problem.message(); }
  friend bool operator==(const HostFault&, const HostFault&) = default;
};

struct RunResult {
  bool exited = false;          // the program's entry returned
  std::optional<int> exitCode;  // its result when it returned
  std::uint32_t endTick = 0;
  // In the order they were noticed. A fatal one found before the start (resources that cannot
  // be read) means the program's entry was never called.
  std::vector<HostFault> faults;
};

class DevicePlatform;

class Device {
 public:
  explicit Device(DeviceConfig config);
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // ---- Running a program ----
  harness::Hinstance programInstance() const;
  void setInputSource(InputSource* source);
  // After the source is exhausted, at most this many virtual ms pass before the run is stopped.
  void setIdleLimit(std::uint32_t ms);
  // Debug output lines as the program writes them (UTF-16, with their CR LF).
  void setDebugSink(std::function<void(std::u16string_view line)> sink);
  // Runs the program's entry, unless a fatal fault is already known (DeviceConfig::resources
  // malformed): then the result has it and nothing ran.
  RunResult run(const std::function<int()>& entry);
  // The host faults noticed so far (RunResult::faults once a run is over).
  const std::vector<HostFault>& faults() const;
  // Milliseconds until the next timer falls due, nullopt when none is waiting to: an input
  // source may wait this long for input before time has to pass.
  std::optional<std::uint32_t> nextDue() const;
  // Told of each screen rectangle that drawing may change before the program next waits.
  void setScreenObserver(std::function<void(const Rect& changed)> observer);

  // ---- Actions (for input sources and tests); they take effect in the emulator at once, the
  // program sees them when it next waits ----
  // The key event passes the low-level hooks first (on the program's thread), then goes to the
  // focused window's queue unless a hook consumed it. The emulator tracks key state (Control,
  // Shift for accelerators).
  void keyDown(std::uint32_t vk, std::uint32_t scan = 0, std::uint32_t repeat = 1);
  void keyUp(std::uint32_t vk, std::uint32_t scan = 0, std::uint32_t repeat = 1);
  // Lets ms virtual milliseconds pass while the program waits; due timers fire at their ticks.
  void wait(std::uint32_t ms);
  // A tap (press and release) at screen pixel (x, y).
  void tap(int x, int y);
  // Another program's window is activated over everything.
  void activateOther();
  // Every window invalidated, background erased, as when a window that never took the focus
  // goes away.
  void repaintAll();
  // Answers the message box shown on top (1 OK, 2 Cancel); false when none is shown.
  bool answerMessageBox(int answer);
  bool messageBoxShown() const;

  // ---- Observation ----
  Registry& registry();
  // What the run observed (registry writes, processes started, sounds, activity pulses, the
  // shell switches, message boxes and every key event delivered), filled as it happens.
  const runlayer::RunRecord& record() const;
  // Hands the record over after a run, without copying it; the device's record is empty after.
  runlayer::RunRecord takeRecord();
  const Bitmap& screen() const;
  std::uint32_t tick() const;
  std::optional<WindowInfo> foreground() const;
  bool taskBarVisible() const;
  bool sipButtonVisible() const;
  // Drawing objects currently alive (see Gdi::liveObjectCount).
  std::size_t liveGdiObjects() const;
  // Loads of the core library not yet released, and low-level hooks installed.
  int loadedLibraries() const;
  std::size_t installedHooks() const;
  // The flags of the last SHFullScreen call, if any.
  std::optional<std::uint32_t> lastFullScreenRequest() const;

  // The hook operations found through GetProcAddressW land here.
  harness::Hhook installHook(int idHook, harness::HookProc proc);
  int removeHook(harness::Hhook hook);

  // The platform the program reaches the handset through (run() installs it; tests may too).
  harness::Platform& platform();
  // What run() installs instead: a decorator around platform() that outlives the run; null
  // for platform() itself.
  void setInstalledPlatform(harness::Platform* installed);

  // The implementation's state, shared by the handset's parts (opaque to users).
  struct State;

 private:
  std::unique_ptr<State> s_;
  std::unique_ptr<DevicePlatform> platform_;
  harness::Platform* installed_ = nullptr;
};

}  // namespace emu
