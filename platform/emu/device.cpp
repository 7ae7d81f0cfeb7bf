// The emulated handset: construction, running a program, virtual time, which waiting message
// comes next, input actions and hooks, observation, and the core library's hook entries.
#include "platform/emu/device.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "harness/ascii.h"
#include "harness/key_hook.h"
#include "platform/emu/device_constants.h"
#include "platform/emu/device_platform.h"
#include "platform/emu/device_state.h"
#include "platform/emu/font.h"

#ifndef VANTOR_FONT_FILE
#define VANTOR_FONT_FILE "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
#endif

namespace emu {

using namespace harness;

namespace {

// The hook operations are plain functions found by name, so they reach the emulator that runs
// the program through this pointer.
Device* g_running = nullptr;

class SteadyHostClock : public HostClock {
 public:
  std::uint64_t milliseconds() override {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
  }
  void sleepFor(std::uint32_t ms) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
};

HostClock* HostClockFor(const DeviceConfig& config) {
  static SteadyHostClock steady;
  if (config.clock != ClockMode::Host) return nullptr;
  return config.hostClock ? config.hostClock : &steady;
}

}  // namespace

// ---- Construction ----

Device::State::State(Device* owner, DeviceConfig c)
    : device(owner),
      config(std::move(c)),
      screen(config.screenWidth, config.screenHeight, 0),
      gdi(config.fontFile.empty() ? VANTOR_FONT_FILE : config.fontFile.c_str()),
      resources(config.resources),
      host(HostClockFor(config)),
      hostStart(host ? host->milliseconds() : 0),
      wm(*this, gdi, config.screenWidth, config.screenHeight),
      dialogs(*this, wm, gdi) {}

Device::Device(DeviceConfig config)
    : s_(std::make_unique<State>(this, std::move(config))),
      platform_(std::make_unique<DevicePlatform>(*s_)) {
  State& s = *s_;
  // A program whose resources are partly unreadable would run on a handset that is not the one
  // asked for: run() refuses it.
  if (!s.resources.error().empty()) {
    s.faults.push_back({{{}, 0, "program resources cannot be read: " + s.resources.error()}, true});
  }
  s.registry.setWriteObserver(
      [&s](std::u16string_view path, std::u16string_view name, const RegistryValue& value) {
        // Only the program's own writes count, not a profile merged before the run.
        if (!s.recording()) return;
        s.recorder.registryWrite(s.tick(), path, name, value);
      });
  // Room for a long run's key events and records up front, so recording one does not allocate.
  s.recorder.reserve(kRecordsReserved, kRecordTextReserved, kKeyEventsReserved);
  // A program may load a different image for every key it marks: each bitmap resource is
  // decoded now, so that loading one later makes no heap call (LoadBitmapW copies it into pooled
  // pixels). One that does not decode is left to LoadBitmapW, which refuses it.
  for (const ResourceEntry& e : s.resources.entries()) {
    const auto* type = std::get_if<std::uint16_t>(&e.type);
    if (!type || *type != RT_BITMAP) continue;
    if (std::optional<Bitmap> pixels = DecodeBitmapResource(e.data)) {
      s.decodedBitmaps.emplace(&e, std::move(*pixels));
    }
  }
  s.registry.reserveNew(kRegistryNewKeysReserved, kRegistryNewValuesReserved,
                        kRecordTextReserved / 2);
  s.wm.start(s.config.foreignWindows);
}

Device::~Device() {
  if (g_running == this) g_running = nullptr;
}

// ---- Running a program ----

harness::Platform& Device::platform() { return *platform_; }

void Device::setInstalledPlatform(harness::Platform* installed) { installed_ = installed; }

const std::vector<HostFault>& Device::faults() const { return s_->faults; }

harness::Hinstance Device::programInstance() const {
  return reinterpret_cast<Hinstance>(kProgramInstance);
}

void Device::setInputSource(InputSource* source) {
  s_->source = source;
  s_->sourceExhausted = false;
  s_->idleEnd.reset();
}

void Device::setIdleLimit(std::uint32_t ms) { s_->idleLimit = ms; }

void Device::setDebugSink(std::function<void(std::u16string_view line)> sink) {
  s_->debugSink = std::move(sink);
}

RunResult Device::run(const std::function<int()>& entry) {
  State& s = *s_;
  RunResult result;
  if (std::any_of(s.faults.begin(), s.faults.end(), [](const HostFault& f) { return f.fatal; })) {
    result.faults = s.faults;
    result.endTick = s.tick();
    return result;
  }
  g_running = this;
  SetPlatform(installed_ ? installed_ : platform_.get());
  s.running = true;
  try {
    const int code = entry();
    result.exited = true;
    result.exitCode = code;
  } catch (const RunStopped&) {
    s.stopped = true;
  }
  s.running = false;
  result.endTick = s.tick();
  const FontRenderer& font = s.gdi.font();
  if (!font.problem().empty()) {
    s.faults.push_back({{{},
                         0,
                         "emu: cannot load font \"" + font.file() + "\": " + font.problem() +
                             "; text will not be drawn"},
                        false});
  }
  // Changes the registry file missed make the run's end state a lie: a failure, not a finish.
  if (!s.registry.fileProblem().empty()) {
    s.faults.push_back({{{}, 0, s.registry.fileProblem()}, true});
  }
  result.faults = s.faults;
  return result;
}

std::optional<std::uint32_t> Device::nextDue() const {
  const State& s = *s_;
  // As when time passes: a timer already due but not retrievable now does not count.
  const std::optional<std::uint64_t> due = s.queue.nextDueAfter(s.now);
  if (!due) return std::nullopt;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(*due - s.now, UINT32_MAX));
}

void Device::setScreenObserver(std::function<void(const Rect& changed)> observer) {
  s_->screenObserver = std::move(observer);
}

Hdc Device::State::screenSurface(Point origin, const Region& clip) {
  if (screenObserver && !clip.empty()) screenObserver(Bounds(clip));
  return gdi.createWindowSurface(&screen, origin, clip);
}

// ---- The queue ----

std::optional<Msg> Device::State::take(Hwnd filter, std::uint32_t min, std::uint32_t max,
                                       bool remove) {
  syncClock();
  return retrieval.take(filter, min, max, remove, tick(), now);
}

void Device::State::syncClock() {
  if (host) now = std::max(now, host->milliseconds() - hostStart);
}

void Device::State::passTo(std::uint64_t until) {
  if (host) {
    for (syncClock(); now < until; syncClock()) {
      host->sleepFor(static_cast<std::uint32_t>(std::min<std::uint64_t>(until - now, 1000)));
    }
  }
  now = std::max(now, until);
}

void RaiseStop() { throw RunStopped{}; }

void Device::State::raiseStop() { RaiseStop(); }

void Device::State::advance() {
  if (stopped) raiseStop();
  syncClock();
  const std::optional<std::uint64_t> nextDue = queue.nextDueAfter(now);
  if (waitEnd) {
    if (nextDue && *nextDue <= *waitEnd) {
      passTo(*nextDue);
      return;
    }
    passTo(*waitEnd);
    waitEnd.reset();
    return;
  }
  if (source && !sourceExhausted) {
    const InputStep step = source->next(*device);
    if (step == InputStep::StopRun) {
      stop();  // the source ended the run (a failed script line, say): the same moment frozen
      raiseStop();
    }
    if (step == InputStep::Exhausted) sourceExhausted = true;
    return;
  }
  if (!idleEnd) idleEnd = now + idleLimit;
  if (nextDue && *nextDue <= *idleEnd) {
    passTo(*nextDue);
    return;
  }
  passTo(*idleEnd);
  stop();
  raiseStop();
}

void Device::State::stop() {
  stopped = true;
  // What the handset shows now: unwinding the program destroys its windows afterwards.
  atStop =
      StopSnapshot{screen, device->foreground(), wm.taskBar()->visible, wm.sipButton()->visible};
}

// ---- Actions ----

namespace {

// Recorded before the hooks run, so that the record keeps delivery order even when a hook runs
// a nested message loop; whether a hook consumed the event is filled in after. Returns the
// entry's index, or SIZE_MAX when the run is not recording.
std::size_t RecordKeyEvent(Device::State& s, const KbdHookRecord& record, bool down) {
  if (!s.recording()) return SIZE_MAX;
  return s.recorder.keyEvent(record.time, record.vkCode, record.scanCode, down);
}

// Sends the event through the hooks and notes in its record whether one consumed it.
bool DeliverToHooks(Device::State& s, Wparam message, KbdHookRecord& record) {
  const std::size_t index = RecordKeyEvent(s, record, message == WM_KEYDOWN);
  const bool consumed = s.kernel.callHooks(message, &record);
  if (consumed && index != SIZE_MAX) s.recorder.keyConsumed(index);
  return consumed;
}

}  // namespace

void Device::keyDown(std::uint32_t vk, std::uint32_t scan, std::uint32_t repeat) {
  State& s = *s_;
  if (s.stopped) return;
  KbdHookRecord record{vk, scan, 0, s.tick(), 0};
  if (DeliverToHooks(s, WM_KEYDOWN, record)) return;
  const bool wasDown = s.keyDown[vk & 0xFF];
  s.keyDown[vk & 0xFF] = true;
  const std::uint32_t lParam =
      (repeat & 0xFFFF) | ((scan & 0xFF) << 16) | (wasDown ? (1u << 30) : 0u);
  s.queue.pushInput(InputEvent{true, WM_KEYDOWN, vk, static_cast<Lparam>(lParam), {}, s.tick()});
}

void Device::keyUp(std::uint32_t vk, std::uint32_t scan, std::uint32_t repeat) {
  State& s = *s_;
  if (s.stopped) return;
  KbdHookRecord record{vk, scan, LLKHF_UP, s.tick(), 0};
  if (DeliverToHooks(s, WM_KEYUP, record)) return;
  s.keyDown[vk & 0xFF] = false;
  const std::uint32_t lParam = (repeat & 0xFFFF) | ((scan & 0xFF) << 16) | (1u << 30) | (1u << 31);
  s.queue.pushInput(InputEvent{true, WM_KEYUP, vk, static_cast<Lparam>(lParam), {}, s.tick()});
}

void Device::wait(std::uint32_t ms) {
  State& s = *s_;
  s.syncClock();
  s.waitEnd = (s.waitEnd ? *s.waitEnd : s.now) + ms;
}

void Device::tap(int x, int y) {
  State& s = *s_;
  if (s.stopped) return;
  const Point p{x, y};
  s.queue.pushInput(InputEvent{false, WM_LBUTTONDOWN, 1, 0, p, s.tick()});
  s.queue.pushInput(InputEvent{false, WM_LBUTTONUP, 0, 0, p, s.tick()});
}

void Device::activateOther() {
  State& s = *s_;
  if (s.stopped) return;
  if (!s.otherApp || !s.otherApp->alive) {
    s.otherApp = s.wm.newWindow(WindowKind::Foreign, u"OtherApp", u"Other", WS_POPUP, WS_EX_TOPMOST,
                                nullptr, nullptr, 0, Rect{0, 0, s.screen.width, s.screen.height});
  }
  s.otherApp->topmost = true;
  s.wm.show(s.otherApp, false);
  s.wm.raise(s.otherApp);
  s.wm.setActive(s.otherApp);
}

bool Device::answerMessageBox(int answer) { return s_->dialogs.answerMessageBox(answer); }

void Device::repaintAll() {
  State& s = *s_;
  s.wm.repaintAll();
}

// ---- Observation ----

Registry& Device::registry() { return s_->registry; }
const runlayer::RunRecord& Device::record() const { return s_->recorder.record(); }

runlayer::RunRecord Device::takeRecord() { return s_->recorder.take(); }
const Bitmap& Device::screen() const { return s_->atStop ? s_->atStop->screen : s_->screen; }
std::uint32_t Device::tick() const { return s_->tick(); }

std::optional<WindowInfo> Device::foreground() const {
  if (s_->atStop) return s_->atStop->foreground;
  const Window* a = s_->wm.active();
  if (!a || !a->alive) return std::nullopt;
  return WindowInfo{a->className, a->title};
}

bool Device::messageBoxShown() const { return s_->dialogs.messageBoxShown(); }

bool Device::taskBarVisible() const {
  return s_->atStop ? s_->atStop->taskBarVisible : s_->wm.taskBar()->visible;
}
bool Device::sipButtonVisible() const {
  return s_->atStop ? s_->atStop->sipButtonVisible : s_->wm.sipButton()->visible;
}
std::size_t Device::liveGdiObjects() const { return s_->gdi.liveObjectCount(); }
int Device::loadedLibraries() const { return s_->kernel.libraryRefs(); }
std::optional<std::uint32_t> Device::lastFullScreenRequest() const {
  return s_->wm.lastFullScreenRequest();
}

// ---- Core library and hooks ----

namespace {

Hhook SetHookEntry(int idHook, HookProc proc, Hinstance, std::uint32_t) {
  if (!g_running) return nullptr;
  return g_running->installHook(idHook, proc);
}

int UnhookEntry(Hhook hook) {
  if (!g_running) return 0;
  return g_running->removeHook(hook);
}

}  // namespace

Hhook Device::installHook(int idHook, HookProc proc) {
  State& s = *s_;
  if (idHook != WH_KEYBOARD_LL || !proc) return nullptr;
  return s.kernel.installHook(proc);
}

int Device::removeHook(Hhook hook) { return s_->kernel.removeHook(hook) ? 1 : 0; }

std::size_t Device::installedHooks() const { return s_->kernel.hookCount(); }

Hmodule DevicePlatform::LoadLibraryW(const Wchar* name) {
  if (!name || !harness::SameAsciiText(name, harness::kCoreLibrary)) return nullptr;
  // The hook entries find the emulator through this, also outside run().
  if (!g_running) g_running = s_->device;
  s_->kernel.loadLibrary();
  return reinterpret_cast<Hmodule>(kCoreLibrary);
}

FarProc DevicePlatform::GetProcAddressW(Hmodule module, const Wchar* procName) {
  if (reinterpret_cast<std::uintptr_t>(module) != kCoreLibrary || s_->kernel.libraryRefs() == 0) {
    return nullptr;
  }
  if (!procName || IsIntResource(procName)) return nullptr;
  const std::u16string_view name(procName);
  if (name == u"SetWindowsHookExW") {
    return reinterpret_cast<FarProc>(static_cast<SetWindowsHookExFn>(&SetHookEntry));
  }
  if (name == u"UnhookWindowsHookEx") {
    return reinterpret_cast<FarProc>(static_cast<UnhookWindowsHookExFn>(&UnhookEntry));
  }
  return nullptr;
}

int DevicePlatform::FreeLibrary(Hmodule module) {
  if (reinterpret_cast<std::uintptr_t>(module) != kCoreLibrary) return 0;
  return s_->kernel.freeLibrary() ? 1 : 0;
}

}  // namespace emu
