// Faults injected around any platform: each fails its operations as the handset would, the
// refused calls never reach the platform underneath, and everything else passes through.
#include "platform/runlayer/faulting_platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/key_hook.h"
#include "harness/null_platform.h"
#include "harness/platform_constants.h"

namespace runlayer {
namespace {

using namespace harness;

Hhook g_installed = reinterpret_cast<Hhook>(std::uintptr_t{0x1234});
Hhook SetHook(int, HookProc, Hinstance, std::uint32_t) { return g_installed; }
int Unhook(Hhook) { return 1; }
Lresult Proc(int, Wparam, Lparam) { return 0; }

// A platform with one existing key (HKEY_LOCAL_MACHINE\Existing), a core library with the two
// hook operations, and a list of the calls that reached it.
class RecordingPlatform : public NullPlatform {
 public:
  std::vector<std::string> calls;

  Hmodule LoadLibraryW(const Wchar*) override {
    calls.push_back("LoadLibraryW");
    return reinterpret_cast<Hmodule>(std::uintptr_t{0x7C000000});
  }
  FarProc GetProcAddressW(Hmodule, const Wchar* name) override {
    calls.push_back("GetProcAddressW");
    const std::u16string_view n(name);
    if (n == u"SetWindowsHookExW") {
      return reinterpret_cast<FarProc>(static_cast<SetWindowsHookExFn>(&SetHook));
    }
    if (n == u"UnhookWindowsHookEx") {
      return reinterpret_cast<FarProc>(static_cast<UnhookWindowsHookExFn>(&Unhook));
    }
    return nullptr;
  }
  int FreeLibrary(Hmodule) override { return 1; }
  std::int32_t RegCreateKeyExW(Hkey, const Wchar*, std::uint32_t, const Wchar*, std::uint32_t,
                               std::uint32_t, const void*, Hkey* result,
                               std::uint32_t* disposition) override {
    calls.push_back("RegCreateKeyExW");
    *result = kKey;
    if (disposition) *disposition = 1;
    return ERROR_SUCCESS;
  }
  std::int32_t RegOpenKeyExW(Hkey, const Wchar* subKey, std::uint32_t, std::uint32_t,
                             Hkey* result) override {
    calls.push_back("RegOpenKeyExW");
    if (std::u16string_view(subKey) != u"Existing") return ERROR_FILE_NOT_FOUND;
    *result = kKey;
    return ERROR_SUCCESS;
  }
  std::int32_t RegSetValueExW(Hkey, const Wchar*, std::uint32_t, std::uint32_t, const std::uint8_t*,
                              std::uint32_t) override {
    calls.push_back("RegSetValueExW");
    return ERROR_SUCCESS;
  }
  std::int32_t RegCloseKey(Hkey) override { return ERROR_SUCCESS; }
  std::int32_t RegistrySetDWORD(Hkey, const Wchar*, const Wchar*, std::uint32_t) override {
    calls.push_back("RegistrySetDWORD");
    return ERROR_SUCCESS;
  }
  int PlaySoundW(const Wchar*, Hmodule, std::uint32_t) override {
    calls.push_back("PlaySoundW");
    return 1;
  }
  std::uint32_t GetTickCount() override { return 4242; }

  static inline const Hkey kKey = reinterpret_cast<Hkey>(std::uintptr_t{0x1000});
};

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
  seen.calls = std::move(inner.calls);
  return seen;
}

TEST(FaultingPlatform, EachFaultFailsItsOperationsBeforeTheyReachThePlatform) {
  using Calls = std::vector<std::string>;
  const Calls hookCalls = {"LoadLibraryW", "GetProcAddressW", "GetProcAddressW"};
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
       joined({"LoadLibraryW"}, writes)},
      {"hook-refused",
       {.hookRefused = true},
       false,
       0,
       0,
       0,
       1,
       joined({"LoadLibraryW", "GetProcAddressW"}, writes)},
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
  FaultingPlatform p(inner, {.noCoreLibrary = true, .noHookFunctions = true});
  EXPECT_EQ(p.LoadLibraryW(u"COREDLL.DLL"), nullptr);
  EXPECT_NE(p.LoadLibraryW(u"other.dll"), nullptr);
  const Hmodule module = p.LoadLibraryW(u"other.dll");
  EXPECT_EQ(p.GetProcAddressW(module, u"UnhookWindowsHookEx"), nullptr);
  EXPECT_EQ(inner.calls, (std::vector<std::string>{"LoadLibraryW", "LoadLibraryW"}));
}

}  // namespace
}  // namespace runlayer
