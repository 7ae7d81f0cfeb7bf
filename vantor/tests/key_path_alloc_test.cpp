// The key path allocates nothing: global operator new is counted around key releases and hook
// calls on the recording platform (which allocates nothing there), and around whole runs on the
// emulated handset.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <new>
#include <string>

#include "harness/platform_constants.h"
#include "harness/testing/recording_platform.h"
#include "vantor/key_events.h"
#include "vantor/key_layouts.h"
#include "vantor/test_run.h"
#include "vantor/test_state.h"

#ifdef VANTOR_KEY_PATH_ON_DEVICE
#include "platform/emu/runner/runner.h"
#include "vantor_resources.h"
#endif

namespace {
std::size_t g_newCalls = 0;
}  // namespace

void* operator new(std::size_t size) {
  ++g_newCalls;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  ++g_newCalls;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace vantor {
namespace {

TEST(KeyPath, AllocatesNothing) {
  harness::RecordingPlatform os;
  os.tick = 1000;
  resetTestState();
  addLayoutKeys(testState.keyTable, 320, 320, 0);
  harness::KbdHookRecord symbol{VK_UD_SYMBOL, 0, 0x80, 0, 0};

  const std::size_t before = g_newCalls;
  KeyTable& table = testState.keyTable;
  for (int round = 0; round < 3; ++round) {
    for (std::uint32_t i = 0; i < table.keyCount(); ++i) {
      os.tick += 200;
      OnKeyDown(table.keyAt(i).virtualKey, 1, 0);
      const auto scan = static_cast<std::uint8_t>(table.keyAt(i).scanCode);
      OnKeyUp(table.keyAt(i).virtualKey, 1, scan);
      OnKeyUp(table.keyAt(i).virtualKey, 1, scan);  // a bounce
    }
    os.tick += 200;
    keyHookProc(harness::HC_ACTION, harness::WM_KEYDOWN,
                reinterpret_cast<harness::Lparam>(&symbol));
    keyHookProc(harness::HC_ACTION, harness::WM_KEYUP, reinterpret_cast<harness::Lparam>(&symbol));
    OnKeyUp(193, 1, 22);
    OnKeyUp(116, 1, 0);
  }
  const std::size_t after = g_newCalls;
  harness::SetPlatform(nullptr);

  EXPECT_EQ(after - before, 0u);
  EXPECT_GT(os.debugLineCount(), 0u);
  EXPECT_FALSE(os.callsStartingWith("PlaySoundW").empty());
  EXPECT_FALSE(os.callsStartingWith("InvalidateRect").empty());
  EXPECT_EQ(testState.passed, 1);  // the first round ends in a pass, the rest are skipped
}

#ifdef VANTOR_KEY_PATH_ON_DEVICE
// Allocations of a whole headless run of the program on the emulated handset, as the executable
// makes it: the runner plays the script, the device passes each key through the hook and the
// queue, the program counts and paints it, the device records the event and the runner logs the
// line; after the run the report joins the events with the key table.
//
// With `atLastKeyDown`, also the allocations from the log line of the last key-down to the
// program's return (a run that ends in a pass): the last key, the pass and the end of the test.
std::size_t RunAllocations(const std::string& script, std::size_t* atLastKeyDown = nullptr) {
  std::size_t lastKeyDown = 0;
  std::size_t atReturn = 0;
  const emu::ProgramSpec program{
      "vantor", vantorResourceBytes(), true,
      [&atReturn](harness::Hinstance instance, const std::u16string& commandLine) {
        const int result = vantorMain(instance, nullptr, commandLine.c_str(), harness::SW_SHOW);
        atReturn = g_newCalls;
        return result;
      },
      [](const runlayer::RunTrace&) {
        runlayer::ProgramInspection inspection;
        inspection.keys.resize(testState.keyTable.keyCount());
        inspection.keysFor = [](const runlayer::RecordedKeyEvent& e, std::vector<int>& keys) {
          keys.push_back(testState.keyTable.findKeyByVirtualKey(e.code, e.scan & 0xFF));
        };
        return inspection;
      }};
  emu::RunPlan plan =
      *emu::ParseRunPlan({"--headless", "--foreign-window", "PLW_APP:Plenwick", "test"}, program);
  plan.script = *emu::ParseKeyScript(script, "steady.keys");
  const std::size_t before = g_newCalls;
  const emu::RunOutcome outcome = emu::RunProgram(plan, program, [&](std::string_view line) {
    if (line.find("OnKeyDown") != std::string_view::npos) lastKeyDown = g_newCalls;
  });
  const std::size_t allocations = g_newCalls - before;
  EXPECT_TRUE(outcome.error.empty()) << outcome.error;
  if (atLastKeyDown) {
    EXPECT_FALSE(outcome.stopped);  // the program ended the test itself
    *atLastKeyDown = atReturn - lastKeyDown;
  } else {
    EXPECT_TRUE(outcome.stopped);  // one key never completes the pass
  }
  return allocations;
}

// Keys after the first ones cost nothing anywhere on the way: a run that presses Vol Up twice as
// often allocates exactly as much as the same run with waits of the hold time in their place.
// (Both start with the same presses, so that what the first key does once is in both.)
TEST(KeyPath, AllocatesNothingThroughTheEmulatedHandset) {
  std::string first = "wait 200\n";
  for (int i = 0; i < 20; ++i) first += "press 117\nwait 100\n";
  std::string pressed = first;
  std::string waited = first;
  for (int i = 0; i < 40; ++i) {
    pressed += "press 117\nwait 100\n";
    waited += "wait 50\nwait 100\n";
  }
  EXPECT_EQ(RunAllocations(pressed), RunAllocations(waited));
}

// What a passed test does once costs nothing either: the last key, the pass, the harness flags
// written to the registry (a new key and new values), the dialog destroyed, its timer, the task
// bar shown again, the activity event.
TEST(KeyPath, PassAndEndOfTestAllocateNothingThroughTheEmulatedHandset) {
  std::ifstream file(VANTOR_KEY_SCRIPTS "/vantor-full-pass.keys");
  ASSERT_TRUE(file) << VANTOR_KEY_SCRIPTS "/vantor-full-pass.keys";
  std::string full, line;
  while (std::getline(file, line)) {
    if (line.rfind("screenshot", 0) != 0) full += line + "\n";
  }
  std::size_t endOfTest = 1;
  RunAllocations(full, &endOfTest);
  EXPECT_EQ(endOfTest, 0u);
}
#endif

}  // namespace
}  // namespace vantor
