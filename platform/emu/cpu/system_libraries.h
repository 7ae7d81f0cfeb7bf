// The handset's system libraries as the emulated handset provides them to a handset executable:
// each export (coredll.dll, aygshell.dll, commctrl.dll) is a host function behind a thunk
// address of the CPU, implemented through the same harness::Platform the built-in programs use.
//
// Every argument crosses between the guest's 32-bit memory and the host: strings and records
// (MSG, RECT, PAINTSTRUCT, BITMAP, the SHInitDialog request, dialog templates) are read from and
// written to guest memory in the handset's 32-bit layouts; guest procedures (dialog, window,
// timer and hook procedures) reach the device as host trampolines that call back into the CPU;
// message parameters that carry pointers are translated per message in both directions, so a
// host pointer never reaches guest code. Drawing handles are mapped to 32-bit values.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "harness/platform.h"
#include "platform/emu/cpu/guest_cpu.h"
#include "platform/emu/cpu/guest_heap.h"

namespace emu::cpu {

// Where a resource's data sits in the guest's image, for the device's copy of it: the handset's
// LoadResource hands the guest the address of the data in its own image.
struct ResourcePlacement {
  const std::uint8_t* hostData = nullptr;  // the device's bytes (the .res built for it)
  std::uint32_t size = 0;
  std::uint32_t guestAddress = 0;
};

// Raised by TerminateProcess on the program's own process: the guest's exit unwinding to the
// runner, as the run's stop does, caught at the CPU's boundary (HandsetProgram::run); not a
// host problem. The run ends with its exit code.
struct GuestExit {
  int code = 0;
};

class SystemLibraries {
 public:
  // One at a time: the trampolines handed to the device find it through a process-wide pointer.
  SystemLibraries(Cpu& cpu, harness::Platform& platform);
  ~SystemLibraries();
  SystemLibraries(const SystemLibraries&) = delete;
  SystemLibraries& operator=(const SystemLibraries&) = delete;

  // Whether the emulated handset's library exports the name (names compare exactly, libraries
  // without regard to ASCII case).
  static bool Provides(std::string_view library, std::string_view name);
  // The guest address an import binds to, 0 when the handset does not provide it.
  std::uint32_t resolve(std::string_view library, std::string_view name);

  // The program's module handle as the guest sees it (its image base) and as the device does.
  void setInstance(std::uint32_t guest, harness::Hinstance host);
  void setResources(std::vector<ResourcePlacement> placements);

  GuestHeap& heap();
  Cpu& cpu();

  // Exposed for the tests of the translations: host <-> guest message parameters.
  struct Message {
    std::uint32_t message;
    std::uint32_t wParam;
    std::uint32_t lParam;
  };
  // Calls the guest procedure with a message the device sends (parameters translated).
  harness::Lresult callGuestProc(std::uint32_t proc, harness::Hwnd window, std::uint32_t message,
                                 harness::Wparam wParam, harness::Lparam lParam);
  // A guest procedure as the device calls it, and back.
  harness::DlgProc hostProc(std::uint32_t guestProc);
  std::uint32_t guestProc(harness::DlgProc hostProc) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace emu::cpu
