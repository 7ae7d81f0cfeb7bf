// The layout-aware test's hot paths: one key release through OnKeyUp (lookup, repeat filter,
// count, log line, pass check) and one full paint of the 52-key keyboard into a window over the
// whole screen of the emulated handset.
#include <benchmark/benchmark.h>

#include "harness/platform_constants.h"
#include "harness/testing/recording_platform.h"
#include "platform/emu/device.h"
#include "vantor/key_events.h"
#include "vantor/key_layouts.h"
#include "vantor/keyboard_render.h"
#include "vantor/test_state.h"

namespace {

void BM_VantorKeyRelease(benchmark::State& state) {
  harness::RecordingPlatform device(harness::RecordingPlatform::Record::Off);
  vantor::resetTestState();
  vantor::addLayoutKeys(vantor::testState.keyTable, 320, 320, 0);
  // Q alternates between 1 and 2 while the other keys stay at 0, so the test never passes.
  for (auto _ : state) {
    device.tick += 200;
    vantor::OnKeyUp(81, 1, 16);
  }
  benchmark::DoNotOptimize(vantor::testState.keyTable.keyAt(15).pressCount);
  harness::SetPlatform(nullptr);
}
BENCHMARK(BM_VantorKeyRelease);

void BM_VantorPaintKeyboard(benchmark::State& state) {
  emu::Device device{emu::DeviceConfig{}};
  harness::Platform& os = device.platform();
  harness::SetPlatform(&os);
  const harness::Hwnd window =
      os.CreateWindowExW(0, u"static", u"", harness::WS_POPUP | harness::WS_VISIBLE, 0, 0, 320, 320,
                         nullptr, 0, nullptr, nullptr);
  vantor::resetTestState();
  vantor::testState.screenWidth = 320;
  vantor::testState.screenHeight = 320;
  vantor::addLayoutKeys(vantor::testState.keyTable, 320, 320, 11);
  for (std::uint32_t i = 0; i < vantor::testState.keyTable.keyCount(); ++i) {
    vantor::testState.keyTable.keyAt(i).pressCount = i % 3;
  }
  harness::Hdc surface = os.GetDC(window);
  for (auto _ : state) vantor::paintKeyboard(window, surface);
  os.ReleaseDC(window, surface);
  benchmark::DoNotOptimize(device.screen().pixels.data());
  harness::SetPlatform(nullptr);
}
BENCHMARK(BM_VantorPaintKeyboard);

}  // namespace
