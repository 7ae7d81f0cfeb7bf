// Line test: the cost of marking a key (draw its pressed image, count it, post the check),
// on the recording platform with its record off, so what is measured is the program's own work.
#include <benchmark/benchmark.h>

#include "vantor1/tests/line_test_run.h"

namespace {

// The first wait for a message runs the measured loop; the checks it posts are dropped, so the
// run ends there.
void BM_Vantor1MarkKey(benchmark::State& state) {
  harness::RecordingPlatform os(harness::RecordingPlatform::Record::Off);
  os.keepPosted = false;
  os.steps.push_back([&state] {
    vantor1::LineTestDialog& dialog = *vantor1::g_pLineTestDialog;
    int slot = 0;
    for (auto _ : state) {
      dialog.MarkKey(dialog.m_keySlots[slot]);
      slot = (slot + 1) % vantor1::FILLED_SLOT_COUNT;
    }
    benchmark::DoNotOptimize(dialog.m_nPressedCount);
  });
  vantor1_test::RunLineTest(os);
}
BENCHMARK(BM_Vantor1MarkKey);

}  // namespace
