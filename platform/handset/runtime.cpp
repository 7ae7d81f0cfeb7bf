// The handset executables' own small runtime, in place of a C++ library: the entry point,
// static construction and destruction, the heap operators over the core library's malloc and
// free, and the few library hooks the standard headers call. The programs raise no exceptions,
// so what would throw stops the process instead, with a debug line saying why.
#include <bits/functexcept.h>

#include <cstddef>
#include <cstdlib>
#include <new>

#include "platform/handset/entry.h"
#include "platform/handset/system_api.h"

namespace {

namespace sys = handset::sys;

[[noreturn]] void Fatal(const char16_t* what) {
  sys::NKDbgPrintfW(u"handset runtime: %s, stopping\r\n", what);
  sys::TerminateProcess(reinterpret_cast<sys::Handle>(sys::kCurrentProcessHandle), 3);
  for (;;) {
  }
}

// Destructors of static objects, run in reverse order of registration at exit. A process
// registers a handful; one beyond the table is refused, and that object is not destroyed.
struct ExitEntry {
  void (*destructor)(void*);
  void* object;
};
constexpr int kExitEntries = 64;
ExitEntry g_exitEntries[kExitEntries];
int g_exitCount = 0;

void RunExitEntries() {
  while (g_exitCount > 0) {
    const ExitEntry entry = g_exitEntries[--g_exitCount];
    entry.destructor(entry.object);
  }
}

using Constructor = void (*)();

}  // namespace

extern "C" {

// Bounds of the static constructors' table (handset.ld).
extern Constructor __init_array_start[];
extern Constructor __init_array_end[];

void* __dso_handle = nullptr;

int __aeabi_atexit(void* object, void (*destructor)(void*), void* /*dso*/) {
  if (g_exitCount >= kExitEntries) return -1;
  g_exitEntries[g_exitCount++] = {destructor, object};
  return 0;
}

int __cxa_atexit(void (*destructor)(void*), void* object, void* dso) {
  return __aeabi_atexit(object, destructor, dso);
}

void __cxa_pure_virtual() { Fatal(u"pure virtual function called"); }

int WinMainCRTStartup(sys::Hinstance instance, sys::Hinstance previousInstance,
                      harness::Wchar* commandLine, int showCommand) {
  for (Constructor* c = __init_array_start; c != __init_array_end; ++c) (*c)();
  const int result = WinMain(instance, previousInstance, commandLine, showCommand);
  RunExitEntries();
  return result;
}

}  // extern "C"

// ---- The heap ----

void* operator new(std::size_t size) {
  void* block = std::malloc(size != 0 ? size : 1);
  if (block == nullptr) Fatal(u"out of memory");
  return block;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size != 0 ? size : 1);
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

// ---- What the standard headers would throw ----

namespace std {

void __throw_bad_alloc() { Fatal(u"out of memory"); }
void __throw_bad_array_new_length() { Fatal(u"bad array length"); }
void __throw_length_error(const char*) { Fatal(u"length error"); }
void __throw_logic_error(const char*) { Fatal(u"logic error"); }
void __throw_out_of_range(const char*) { Fatal(u"out of range"); }
void __throw_out_of_range_fmt(const char*, ...) { Fatal(u"out of range"); }
void __throw_invalid_argument(const char*) { Fatal(u"invalid argument"); }

}  // namespace std
