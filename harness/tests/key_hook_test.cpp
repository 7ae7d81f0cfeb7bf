#include "harness/key_hook.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/platform_constants.h"
#include "harness/testing/recording_platform.h"

namespace harness {
namespace {

Lresult ignoreKeys(int, Wparam, Lparam) { return 0; }

using Calls = std::vector<std::string>;

TEST(KeyHook, InstallStopsAtTheFirstMissingPartAndRemoveUndoesWhatWasDone) {
  struct Case {
    const char* name;
    bool loads, hasSetHook, installs, hasUnhook;
    bool result;
    Calls install;
    Calls remove;
  };
  const Case cases[] = {
      {"complete",
       true,
       true,
       true,
       true,
       true,
       {"LoadLibraryW coredll.dll", "GetProcAddressW SetWindowsHookExW",
        "SetWindowsHookExW 20 thread 0", "GetProcAddressW UnhookWindowsHookEx"},
       {"UnhookWindowsHookEx 0x400c", "FreeLibrary 0xc0de"}},
      {"library does not load", false, true, true, true, false, {"LoadLibraryW coredll.dll"}, {}},
      {"no SetWindowsHookExW",
       true,
       false,
       true,
       true,
       false,
       {"LoadLibraryW coredll.dll", "GetProcAddressW SetWindowsHookExW"},
       {"FreeLibrary 0xc0de"}},
      {"hook not installed",
       true,
       true,
       false,
       true,
       false,
       {"LoadLibraryW coredll.dll", "GetProcAddressW SetWindowsHookExW",
        "SetWindowsHookExW 20 thread 0"},
       {"FreeLibrary 0xc0de"}},
      // The hook stays installed: only the library is released.
      {"no UnhookWindowsHookEx",
       true,
       true,
       true,
       false,
       false,
       {"LoadLibraryW coredll.dll", "GetProcAddressW SetWindowsHookExW",
        "SetWindowsHookExW 20 thread 0", "GetProcAddressW UnhookWindowsHookEx"},
       {"FreeLibrary 0xc0de"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingPlatform os;
    os.hookLibrary.loads = c.loads;
    os.hookLibrary.hasSetHook = c.hasSetHook;
    os.hookLibrary.installs = c.installs;
    os.hookLibrary.hasUnhook = c.hasUnhook;
    KeyHookBinding binding;
    EXPECT_EQ(InstallKeyHook(binding, nullptr, &ignoreKeys), c.result);
    EXPECT_EQ(os.calls(), c.install);
    EXPECT_EQ(binding.keyHook != nullptr, c.installs && c.hasSetHook && c.loads);
    os.clearCalls();
    EXPECT_TRUE(RemoveKeyHook(binding));
    EXPECT_EQ(os.calls(), c.remove);
    EXPECT_EQ(binding.systemLibrary, nullptr);
    EXPECT_EQ(binding.keyHook != nullptr, c.loads && c.hasSetHook && c.installs && !c.hasUnhook);
    // A second removal finds nothing more to do.
    os.clearCalls();
    EXPECT_TRUE(RemoveKeyHook(binding));
    EXPECT_TRUE(os.calls().empty());
  }
}

TEST(KeyHook, RemoveBeforeAnyInstallDoesNothing) {
  RecordingPlatform os;
  KeyHookBinding binding;
  EXPECT_TRUE(RemoveKeyHook(binding));
  EXPECT_TRUE(RemoveKeyHook(binding));
  EXPECT_TRUE(os.calls().empty());
}

}  // namespace
}  // namespace harness
