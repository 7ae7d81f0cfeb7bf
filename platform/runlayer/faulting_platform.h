// Handset faults injected into a run (--fault NAME), the same on every backend: a decorator
// around the backend's platform that makes the named operations fail as a handset that
// misbehaves would, and hands every other call on unchanged.
//
// - no-core-library: loading the core library fails.
// - no-hook-functions: it loads, but the two hook operations are not found in it.
// - hook-refused: installing the keyboard hook fails (its operation is found, and returns null).
// - registry-writes-fail: a registry that takes no writes: RegCreateKeyExW still opens a key that
//   exists (it creates none), while creating a key, setting a value and RegistrySetDWORD fail
//   with 5 (access denied) and change nothing. The backend never sees the refused calls, so it
//   records none of them.
// - no-sound: playing a sound fails (0), and no sound is counted as played.
#pragma once

#include "harness/forwarding_platform.h"

namespace runlayer {

// The handset misbehaving in one way for the whole run (--fault NAME).
struct Faults {
  bool noCoreLibrary = false;       // "no-core-library"
  bool noHookFunctions = false;     // "no-hook-functions"
  bool hookRefused = false;         // "hook-refused"
  bool registryWritesFail = false;  // "registry-writes-fail"
  bool noSound = false;             // "no-sound"
  friend bool operator==(const Faults&, const Faults&) = default;
};

class FaultingPlatform final : public harness::ForwardingPlatform {
 public:
  FaultingPlatform(harness::Platform& inner, const Faults& faults)
      : ForwardingPlatform(inner), faults_(faults) {}

  harness::Hmodule LoadLibraryW(const harness::Wchar* name) override;
  harness::FarProc GetProcAddressW(harness::Hmodule module,
                                   const harness::Wchar* procName) override;
  std::int32_t RegCreateKeyExW(harness::Hkey root, const harness::Wchar* subKey,
                               std::uint32_t reserved, const harness::Wchar* keyClass,
                               std::uint32_t options, std::uint32_t samDesired,
                               const void* security, harness::Hkey* result,
                               std::uint32_t* disposition) override;
  std::int32_t RegSetValueExW(harness::Hkey key, const harness::Wchar* valueName,
                              std::uint32_t reserved, std::uint32_t type, const std::uint8_t* data,
                              std::uint32_t size) override;
  std::int32_t RegistrySetDWORD(harness::Hkey root, const harness::Wchar* subKey,
                                const harness::Wchar* valueName, std::uint32_t value) override;
  int PlaySoundW(const harness::Wchar* sound, harness::Hmodule module,
                 std::uint32_t flags) override;

 private:
  Faults faults_;
};

}  // namespace runlayer
