#include "harness/platform.h"
#include "harness/platform_constants.h"

namespace harness {
namespace {
Platform* g_platform = nullptr;
}  // namespace

Platform& platform() { return *g_platform; }
void SetPlatform(Platform* p) { g_platform = p; }

std::int32_t Platform::RegOpenKeyExW(Hkey, const Wchar*, std::uint32_t, std::uint32_t, Hkey*) {
  return ERROR_CALL_NOT_IMPLEMENTED;
}

}  // namespace harness
