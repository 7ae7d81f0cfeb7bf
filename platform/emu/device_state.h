// The device's inner state, shared by its implementation files (not part of the public API): run
// control and the clock, the record of the run, and the parts (window manager, message queue,
// kernel objects, drawing, registry, resources) that the platform operations reach.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "harness/platform_constants.h"
#include "platform/emu/device.h"
#include "platform/emu/dialog_manager.h"
#include "platform/emu/gdi.h"
#include "platform/emu/kernel_objects.h"
#include "platform/emu/message_queue.h"
#include "platform/emu/message_retrieval.h"
#include "platform/emu/pixels.h"
#include "platform/emu/region.h"
#include "platform/emu/registry.h"
#include "platform/emu/resources.h"
#include "platform/emu/window_manager.h"
#include "platform/runlayer/recorder.h"

namespace emu {

using harness::Hwnd;
using harness::Lparam;
using harness::Lresult;
using harness::Msg;
using harness::Wchar;
using harness::Wparam;

// The screen and shell as they were when the run was stopped.
struct StopSnapshot {
  Bitmap screen;
  std::optional<WindowInfo> foreground;
  bool taskBarVisible = false;
  bool sipButtonVisible = false;
};

struct Device::State final : WindowManager::Host, DialogManager::Host {
  State(Device* owner, DeviceConfig c);

  Device* device;
  DeviceConfig config;
  Bitmap screen;
  Gdi gdi;
  Registry registry;
  std::u16string registryPath;  // a registry call's joined key path; its storage is reused
  ResourceFile resources;
  // The run's record, with room made up front (kRecordsReserved, kKeyEventsReserved) so that
  // recording makes no heap call while it lasts.
  runlayer::RunRecorder recorder;
  std::vector<HostFault> faults;  // noticed so far, in order

  // Run control.
  InputSource* source = nullptr;
  bool sourceExhausted = false;
  std::uint32_t idleLimit = 5000;
  std::optional<std::uint64_t> idleEnd;
  std::optional<std::uint64_t> waitEnd;
  std::uint64_t now = 0;        // ms since start
  HostClock* host = nullptr;    // set in ClockMode::Host
  std::uint64_t hostStart = 0;  // its reading at start
  bool running = false;
  bool stopped = false;
  std::optional<StopSnapshot> atStop;  // taken by stop()
  std::function<void(std::u16string_view)> debugSink;
  std::function<void(const Rect&)> screenObserver;

  // Windows, and the shell's state beside them.
  WindowManager wm;
  DialogManager dialogs;
  Window* otherApp = nullptr;

  // The queue, and retrieval from it (which also knows the keys as of the messages retrieved).
  MessageQueue queue;
  MessageRetrieval retrieval{queue, wm};

  // Keyboard, as the key events happened (previous-state bit).
  std::array<bool, 256> keyDown{};

  // Hooks, the core library, events, icons, accelerator tables, open registry keys.
  KernelObjects kernel;
  std::map<const ResourceEntry*, Bitmap> decodedBitmaps;  // each bitmap resource decoded once

  // Messages to window procedures: the built-in classes' are the dialog manager's.
  Lresult send(Window* w, std::uint32_t message, Wparam wParam, Lparam lParam) override {
    return dialogs.send(w, message, wParam, lParam);
  }

  // The message loop (message_loop.cpp).
  int getMessage(Msg* msg, Hwnd window, std::uint32_t filterMin, std::uint32_t filterMax);
  int peekMessage(Msg* msg, Hwnd window, std::uint32_t filterMin, std::uint32_t filterMax,
                  std::uint32_t removeFlags);
  Lresult dispatch(const Msg* msg) override;
  int translateAccelerator(Hwnd window, harness::Haccel table, Msg* msg);
  int post(Hwnd window, std::uint32_t message, Wparam wParam, Lparam lParam) override;
  std::uintptr_t setTimer(Hwnd window, std::uintptr_t id, std::uint32_t elapseMs,
                          harness::TimerProc proc);
  int killTimer(Hwnd window, std::uintptr_t id);

  // The dialog manager's view of the loop, the keys and the record.
  int getMessage(Msg* msg) override { return getMessage(msg, nullptr, 0, 0); }
  void postQuit(int exitCode) override { queue.postQuit(exitCode); }
  bool threadKeyDown(std::uint8_t vk) const override { return retrieval.keyDown(vk); }
  std::size_t boxShown(const std::u16string& caption, const std::u16string& text) override;
  void boxAnswered(std::size_t index, int answer) override;

  // Run control (device.cpp): retrieval on the clock's time.
  std::optional<Msg> take(Hwnd filter, std::uint32_t min, std::uint32_t max, bool remove);
  void advance();                    // nothing to retrieve: run the input source or let time pass
  void stop();                       // the idle limit has passed: freeze what the run shows
  [[noreturn]] void raiseStop();     // the one place that throws RunStopped
  void syncClock();                  // host clock: now catches up with real time
  void passTo(std::uint64_t until);  // time passes up to until (host clock: sleeping)
  // A surface drawing onto the screen; the observer learns which part may change.
  harness::Hdc screenSurface(Point origin, const Region& clip) override;
  void windowGone(const Window* w) override {
    queue.killTimersOf(w);
    dialogs.windowGone(w);
  }
  bool recording() const { return running && !stopped; }
  std::uint32_t tick() const {
    if (host) return static_cast<std::uint32_t>(host->milliseconds());
    return config.startTick + static_cast<std::uint32_t>(now);
  }
};

}  // namespace emu
