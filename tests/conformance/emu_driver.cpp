// The conformance driver on the emulated handset. Its time is the host clock's kind (so that
// the program can be busy while time passes) but kept by the driver, so runs are deterministic.
#include "conformance_resources.h"
#include "platform/emu/device.h"
#include "tests/conformance/conformance_driver.h"

namespace conformance {
namespace {

class DriverClock : public emu::HostClock {
 public:
  std::uint64_t milliseconds() override { return ms_; }
  void sleepFor(std::uint32_t ms) override { ms_ += ms; }

 private:
  std::uint64_t ms_ = 100000;
};

// Lets time pass up to the next due timer whenever the program waits with nothing to handle;
// with no timer running, nothing more can happen and the run stops at the idle limit.
class TimePasses : public emu::InputSource {
 public:
  emu::InputStep next(emu::Device& device) override {
    const auto due = device.nextDue();
    if (!due) return emu::InputStep::Exhausted;
    device.wait(*due);
    return emu::InputStep::Acted;
  }
};

class EmulatorDriver : public ConformanceDriver {
 public:
  EmulatorDriver() : device_(Config(clock_)) {
    device_.setIdleLimit(1000);
    harness::SetPlatform(&device_.platform());
  }

  Backend backend() const override { return Backend::Emulator; }
  harness::Platform& platform() override { return device_.platform(); }
  harness::Hinstance instance() override { return device_.programInstance(); }
  bool run(const std::function<void()>& body) override {
    device_.setInputSource(&source_);
    return device_
        .run([&] {
          body();
          return 0;
        })
        .exited;
  }
  void keyDown(std::uint32_t vk, std::uint32_t scan, std::uint32_t repeat) override {
    device_.keyDown(vk, scan, repeat);
  }
  void keyUp(std::uint32_t vk, std::uint32_t scan) override { device_.keyUp(vk, scan); }
  void tap(harness::Hwnd window, int x, int y) override {
    // Handset windows have no frame: the client area starts at the window's corner.
    harness::Rect r;
    device_.platform().GetWindowRect(window, &r);
    device_.tap(r.left + x, r.top + y);
  }
  void activateOther() override { device_.activateOther(); }
  void busy(std::uint32_t ms) override { clock_.sleepFor(ms); }
  bool answerMessageBox(int answer) override { return device_.answerMessageBox(answer); }

 private:
  static emu::DeviceConfig Config(DriverClock& clock) {
    emu::DeviceConfig c;
    c.clock = emu::ClockMode::Host;
    c.hostClock = &clock;
    c.resources = conformanceResourceBytes();
    return c;
  }

  DriverClock clock_;
  TimePasses source_;
  emu::Device device_;
};

}  // namespace

std::unique_ptr<ConformanceDriver> MakeDriver() { return std::make_unique<EmulatorDriver>(); }

}  // namespace conformance
