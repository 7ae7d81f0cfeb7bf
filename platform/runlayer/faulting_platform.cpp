#include "platform/runlayer/faulting_platform.h"

#include <string_view>

#include "harness/ascii.h"
#include "harness/key_hook.h"
#include "harness/platform_constants.h"

namespace runlayer {

using namespace harness;

namespace {

constexpr std::uint32_t kOpenedExisting = 2;  // RegCreateKeyExW's disposition

// The hook operation of a handset that refuses the hook.
Hhook RefuseHook(int, HookProc, Hinstance, std::uint32_t) { return nullptr; }

bool Named(const Wchar* procName, std::u16string_view name) {
  return procName && !IsIntResource(procName) && std::u16string_view(procName) == name;
}

}  // namespace

Hmodule FaultingPlatform::LoadLibraryW(const Wchar* name) {
  if (faults_.noCoreLibrary && name && SameAsciiText(name, kCoreLibrary)) return nullptr;
  return inner().LoadLibraryW(name);
}

FarProc FaultingPlatform::GetProcAddressW(Hmodule module, const Wchar* procName) {
  const bool setHook = Named(procName, u"SetWindowsHookExW");
  if (faults_.noHookFunctions && (setHook || Named(procName, u"UnhookWindowsHookEx"))) {
    return nullptr;
  }
  const FarProc found = inner().GetProcAddressW(module, procName);
  if (found && setHook && faults_.hookRefused) {
    return reinterpret_cast<FarProc>(static_cast<SetWindowsHookExFn>(&RefuseHook));
  }
  return found;
}

std::int32_t FaultingPlatform::RegCreateKeyExW(Hkey root, const Wchar* subKey,
                                               std::uint32_t reserved, const Wchar* keyClass,
                                               std::uint32_t options, std::uint32_t samDesired,
                                               const void* security, Hkey* result,
                                               std::uint32_t* disposition) {
  if (!faults_.registryWritesFail) {
    return inner().RegCreateKeyExW(root, subKey, reserved, keyClass, options, samDesired, security,
                                   result, disposition);
  }
  // A key that exists still opens; a missing one would be a write (and so is every key on a
  // backend that cannot tell).
  const std::int32_t opened = inner().RegOpenKeyExW(root, subKey, 0, samDesired, result);
  if (opened == ERROR_FILE_NOT_FOUND || opened == ERROR_CALL_NOT_IMPLEMENTED) {
    return ERROR_ACCESS_DENIED;
  }
  if (opened == ERROR_SUCCESS && disposition) *disposition = kOpenedExisting;
  return opened;
}

std::int32_t FaultingPlatform::RegSetValueExW(Hkey key, const Wchar* valueName,
                                              std::uint32_t reserved, std::uint32_t type,
                                              const std::uint8_t* data, std::uint32_t size) {
  if (faults_.registryWritesFail) return ERROR_ACCESS_DENIED;
  return inner().RegSetValueExW(key, valueName, reserved, type, data, size);
}

std::int32_t FaultingPlatform::RegistrySetDWORD(Hkey root, const Wchar* subKey,
                                                const Wchar* valueName, std::uint32_t value) {
  if (faults_.registryWritesFail) return ERROR_ACCESS_DENIED;
  return inner().RegistrySetDWORD(root, subKey, valueName, value);
}

int FaultingPlatform::PlaySoundW(const Wchar* sound, Hmodule module, std::uint32_t flags) {
  if (faults_.noSound) return 0;
  return inner().PlaySoundW(sound, module, flags);
}

}  // namespace runlayer
