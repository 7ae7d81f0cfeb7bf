// Faults injected around any platform: each fails its operations as the handset would, the
// refused calls never reach the platform underneath, and everything else passes through.
#include "platform/runlayer/faulting_platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/key_hook.h"
#include "harness/platform_constants.h"
#include "harness/testing/recording_platform.h"

namespace runlayer {
namespace {

using namespace harness;

Lresult Proc(int, Wparam, Lparam) { return 0; }

// The recording platform with one existing key (HKEY_LOCAL_MACHINE\Existing) and a clock at 4242.
void Configure(RecordingPlatform& os) {
  os.dwords["Existing"];
  os.tick = 4242;
}

// The operations that reached the platform, in order, without their arguments.
std::vector<std::string> Operations(const RecordingPlatform& os) {
  std::vector<std::string> out;
  for (const std::string& call : os.calls()) out.push_back(call.substr(0, call.find(' ')));
  return out;
}

// What a program sees of each operation a fault touches, and which calls reached the platform.
struct Seen {
  bool hookInstalled = false;
  std::int32_t createMissing = -1, createExisting = -1, setValue = -1, setDword = -1;
  std::uint32_t disposition = 0;
  int sound = -1;
  std::vector<std::string> calls;
};

Seen Exercise(const Faults& faults) {
  RecordingPlatform inner;
  Configure(inner);
  FaultingPlatform p(inner, faults);
  Seen seen;
  SetPlatform(&p);
  KeyHookBinding binding;
  seen.hookInstalled = InstallKeyHook(binding, nullptr, &Proc);
  RemoveKeyHook(binding);
  SetPlatform(nullptr);
  Hkey key = nullptr;
  seen.createMissing = p.RegCreateKeyExW(RootLocalMachine(), u"Missing", 0, u"", 0, KEY_WRITE,
                                         nullptr, &key, nullptr);
  seen.createExisting = p.RegCreateKeyExW(RootLocalMachine(), u"Existing", 0, u"", 0, KEY_WRITE,
                                          nullptr, &key, &seen.disposition);
  const std::uint8_t one[4] = {1, 0, 0, 0};
  seen.setValue = p.RegSetValueExW(key, u"V", 0, REG_DWORD, one, 4);
  seen.setDword = p.RegistrySetDWORD(RootLocalMachine(), u"Existing", u"V", 1);
  seen.sound = p.PlaySoundW(u"beep.wav", nullptr, 0);
  EXPECT_EQ(p.GetTickCount(), 4242u) << "everything else passes through";
  seen.calls = Operations(inner);
  return seen;
}

TEST(FaultingPlatform, EachFaultFailsItsOperationsBeforeTheyReachThePlatform) {
  using Calls = std::vector<std::string>;
  // Installed and removed: the hook operations reach the platform only as the library gives them.
  const Calls hookCalls = {"LoadLibraryW",    "GetProcAddressW",     "SetWindowsHookExW",
                           "GetProcAddressW", "UnhookWindowsHookEx", "FreeLibrary"};
  const Calls writes = {"RegCreateKeyExW", "RegCreateKeyExW", "RegSetValueExW", "RegistrySetDWORD",
                        "PlaySoundW"};
  const auto joined = [](Calls a, const Calls& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  struct Case {
    const char* name;
    Faults faults;
    bool hookInstalled;
    std::int32_t createMissing, createExisting, write;
    int sound;
    Calls calls;
  };
  const Case cases[] = {
      {"none", {}, true, 0, 0, 0, 1, joined(hookCalls, writes)},
      {"no-core-library", {.noCoreLibrary = true}, false, 0, 0, 0, 1, writes},
      {"no-hook-functions",
       {.noHookFunctions = true},
       false,
       0,
       0,
       0,
       1,
       joined({"LoadLibraryW", "FreeLibrary"}, writes)},
      {"hook-refused",
       {.hookRefused = true},
       false,
       0,
       0,
       0,
       1,
       joined({"LoadLibraryW", "GetProcAddressW", "FreeLibrary"}, writes)},
      {"registry-writes-fail",
       {.registryWritesFail = true},
       true,
       5,
       0,
       5,
       1,
       joined(hookCalls, {"RegOpenKeyExW", "RegOpenKeyExW", "PlaySoundW"})},
      {"no-sound",
       {.noSound = true},
       true,
       0,
       0,
       0,
       0,
       joined(hookCalls,
              {"RegCreateKeyExW", "RegCreateKeyExW", "RegSetValueExW", "RegistrySetDWORD"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Seen seen = Exercise(c.faults);
    EXPECT_EQ(seen.hookInstalled, c.hookInstalled);
    EXPECT_EQ(seen.createMissing, c.createMissing);
    EXPECT_EQ(seen.createExisting, c.createExisting);
    EXPECT_EQ(seen.setValue, c.write);
    EXPECT_EQ(seen.setDword, c.write);
    EXPECT_EQ(seen.sound, c.sound);
    EXPECT_EQ(seen.calls, c.calls);
  }
  // An existing key opened under registry-writes-fail says so.
  EXPECT_EQ(Exercise({.registryWritesFail = true}).disposition, 2u);
}

TEST(FaultingPlatform, OnlyTheCoreLibraryAndTheHookOperationsAreMissing) {
  RecordingPlatform inner;
  Configure(inner);
  FaultingPlatform p(inner, {.noCoreLibrary = true, .noHookFunctions = true});
  EXPECT_EQ(p.LoadLibraryW(u"COREDLL.DLL"), nullptr);
  EXPECT_NE(p.LoadLibraryW(u"other.dll"), nullptr);
  const Hmodule module = p.LoadLibraryW(u"other.dll");
  EXPECT_EQ(p.GetProcAddressW(module, u"UnhookWindowsHookEx"), nullptr);
  EXPECT_EQ(Operations(inner), (std::vector<std::string>{"LoadLibraryW", "LoadLibraryW"}));
}

}  // namespace
}  // namespace runlayer
