// The key path allocates nothing: from the hook (or the dialog's key-down) to a counted slot and
// its posted check, on the recording platform (which allocates nothing there), and through the
// whole emulated handset.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "vantor1/tests/line_test_run.h"

#ifdef VANTOR1_KEY_PATH_ON_DEVICE
#include "platform/emu/runner/runner.h"
#include "vantor1_resources.h"
#endif

namespace {
bool g_counting = false;
long g_allocations = 0;
}  // namespace

void* operator new(std::size_t size) {
  if (g_counting) ++g_allocations;
  if (void* p = std::malloc(size != 0 ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// The first wait for a message plays every key through the hook and to the dialog, counting
// allocations meanwhile; the checks the keys post are dropped, so the run ends there.
TEST(KeyPath, AllocatesNothing) {
  harness::RecordingPlatform os;
  os.keepPosted = false;
  int pressedAfterKeys = -1;
  os.steps.push_back([&] {
    g_counting = true;
    for (std::uint32_t vk = 0; vk < 512; ++vk) {
      // Twice through every code: with the keyboard Enter's scan code, then with another.
      harness::KbdHookRecord record{vk % 256, vk < 256 ? 38u : 0u, 0, 0, 0};
      for (std::uint32_t m : {harness::WM_KEYDOWN, harness::WM_KEYUP}) {
        if (os.installedHook(0, m, reinterpret_cast<harness::Lparam>(&record)) == 0 &&
            m == harness::WM_KEYDOWN) {
          // Straight to the dialog: the dialog manager would end the run at Escape.
          const harness::Msg key{os.dialog, m, vk % 256, 1};
          os.DispatchMessageW(&key);
        }
      }
    }
    g_counting = false;
    pressedAfterKeys = vantor1::g_pLineTestDialog->m_nPressedCount;
  });
  vantor1_test::RunLineTest(os);
  EXPECT_EQ(pressedAfterKeys, 55);  // every markable slot, through both routes
  EXPECT_EQ(g_allocations, 0);
  EXPECT_FALSE(os.blits.empty());  // the keys were drawn, on the recording platform
}

#ifdef VANTOR1_KEY_PATH_ON_DEVICE
// Allocations of a whole headless run on the emulated handset, as the executable makes it: the
// runner plays the script, the device passes each key through the hook and on to the dialog,
// the program marks and draws its slot, the device records the event and the runner logs; after
// the run the report joins the events with the slots.
long RunAllocations(const std::string& script) {
  const emu::ProgramSpec program{
      "vantor1", vantor1ResourceBytes(), false,
      [](harness::Hinstance instance, const std::u16string&) {
        vantor1::g_keyHookBinding = {};
        vantor1::g_pLineTestDialog = nullptr;
        return vantor1::RunLineTestProgram(instance);
      },
      [](const runlayer::RunTrace&) {
        runlayer::ProgramInspection inspection;
        inspection.keys.resize(vantor1::FILLED_SLOT_COUNT);
        inspection.keysFor = [](const runlayer::RecordedKeyEvent& e, std::vector<int>& slots) {
          for (int i = 0; e.code != 0 && i < vantor1::FILLED_SLOT_COUNT; ++i) {
            if (vantor1::kSlotDefinitions[i].vkCode == static_cast<std::int32_t>(e.code))
              slots.push_back(i);
          }
        };
        return inspection;
      }};
  emu::RunPlan plan = *emu::ParseRunPlan({"--headless"}, program);
  plan.script = *emu::ParseKeyScript(script, "steady.keys");
  g_allocations = 0;
  g_counting = true;
  const emu::RunOutcome outcome = emu::RunProgram(plan, program);
  g_counting = false;
  EXPECT_TRUE(outcome.error.empty()) << outcome.error;
  EXPECT_TRUE(outcome.stopped);  // a few keys never reach the pass
  return g_allocations;
}

// Keys after the first ones cost nothing anywhere on the way, by the hook's route (Q) and by the
// dialog's (the navigation centre): twice as many presses allocate exactly as much as the same
// run with waits of the hold time in their place.
TEST(KeyPath, AllocatesNothingThroughTheEmulatedHandset) {
  const std::string keys = "press Q\nwait 100\npress RETURN\nwait 100\n";
  const std::string waits = "wait 50\nwait 100\nwait 50\nwait 100\n";
  std::string first = "wait 200\n";
  for (int i = 0; i < 10; ++i) first += keys;
  std::string pressed = first;
  std::string waited = first;
  for (int i = 0; i < 20; ++i) {
    pressed += keys;
    waited += waits;
  }
  EXPECT_EQ(RunAllocations(pressed), RunAllocations(waited));
}

// Marking a slot for the first time costs nothing either, though each slot loads an image of
// its own: the full pass's presses but the last (every slot marked once, no pass yet) allocate
// exactly as much as the same run with waits of the hold time in their place.
TEST(KeyPath, FirstMarkOfEverySlotAllocatesNothingThroughTheEmulatedHandset) {
  std::ifstream file(VANTOR_KEY_SCRIPTS "/vantor1-full-pass.keys");
  ASSERT_TRUE(file) << VANTOR_KEY_SCRIPTS "/vantor1-full-pass.keys";
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) {
    if (line.rfind("press ", 0) == 0 || line.rfind("wait ", 0) == 0) lines.push_back(line);
  }
  while (!lines.empty() && lines.back().rfind("press ", 0) != 0) lines.pop_back();
  ASSERT_FALSE(lines.empty());
  lines.pop_back();  // the last press would pass the test
  // Both runs deliver a key event that marks nothing (the digit 1 has no slot), so that what a
  // run with events costs once after it (the report's join) is in both.
  std::string pressed = "press 1\nwait 100\n";
  std::string waited = pressed;
  for (const std::string& line : lines) {
    pressed += line + "\n";
    waited += line.rfind("press ", 0) == 0 ? std::string("wait 50\n") : line + "\n";
  }
  EXPECT_EQ(RunAllocations(pressed), RunAllocations(waited));
}
#endif

}  // namespace
