// The emulated handset's ARM CPU: an ARMv5TE core (Unicorn's PXA270 model, so an ARMv6 or
// ARMv7 instruction faults as it would on the handset) with the guest's memory, calls into guest
// code and host functions the guest calls through thunk addresses.
//
// The CPU runs in stop mode: a thunk address is hooked, the hook stops the CPU, and the driver
// loop in call() runs the host function, puts its result in r0 and resumes at lr. A host function
// may call back into guest code: that is an ordinary call() with the registers saved and restored
// around it, so callbacks nest as deep as the host's own stack allows (Unicorn's own nesting from
// inside a hook breaks at 63 levels).
//
// A fault in guest code (undefined instruction, unmapped or misaligned access, stack overflow)
// stops the CPU for good: call() records the fault and raises emu::RunStopped (RaiseStop), which
// unwinds the host functions and the device to the end of the run. Once stopped, the CPU never runs
// guest code again: call() returns 0 at once. A host exception passing through call() stops it too.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/runlayer/result.h"

struct uc_struct;

namespace emu::cpu {

// Where things live in the guest's 32-bit address space.
inline constexpr std::uint32_t kImageBase = 0x00010000;   // the executable (fixed base)
inline constexpr std::uint32_t kImageLimit = 0x00700000;  // an image must end below this
inline constexpr std::uint32_t kStackGuard = 0x00700000;  // unmapped: overflow lands here
inline constexpr std::uint32_t kStackBase = 0x00800000;   // lowest byte of the stack
inline constexpr std::uint32_t kStackTop = 0x00900000;    // initial sp (grows down)
inline constexpr std::uint32_t kHeapBase = 0x01000000;    // the C runtime's heap
inline constexpr std::uint32_t kHeapSize = 0x02000000;    // 32 MiB
inline constexpr std::uint32_t kThunkBase = 0x7fff0000;   // host functions, 4 bytes each
inline constexpr std::uint32_t kThunkCount = 0x4000;      // 64 KiB of thunks
// Callbacks nested deeper than this stop the run as a stack overflow: each level also costs the
// host's own stack, which must not run out first.
inline constexpr int kMaxNesting = 500;
// Return address of a call from the host: guest code returning there ends call().
inline constexpr std::uint32_t kReturnToHost = kThunkBase;

struct GuestFault {
  std::string what;      // "undefined instruction", "unmapped read of 0x...", ...
  std::uint32_t pc = 0;  // the guest instruction that faulted
};

class Cpu;
// A host function the guest calls: reads its arguments through the CPU, returns r0.
using HostFunction = std::function<std::uint32_t(Cpu& cpu)>;

class Cpu {
 public:
  // The image's memory [kImageBase, kImageBase + imageSize) is mapped zeroed, as are the stack,
  // the heap and the thunk page. A Problem when the image does not fit, the host has no memory
  // for the guest or Unicorn cannot be set up. Held by pointer: Unicorn's hooks keep its address.
  static runlayer::Result<std::unique_ptr<Cpu>> Create(std::uint32_t imageSize);
  ~Cpu();
  Cpu(const Cpu&) = delete;
  Cpu& operator=(const Cpu&) = delete;

  // ---- Memory ----
  // The host's view of guest bytes [address, address + size), or null when any of them is not
  // in one mapped region.
  std::uint8_t* host(std::uint32_t address, std::uint32_t size);
  std::uint32_t imageSize() const { return imageSize_; }
  // How many bytes from address on lie in its mapped region (0 when it is not mapped).
  std::uint32_t mappedFrom(std::uint32_t address) const;
  // Reads and writes that tolerate a bad address: false/0 when it is not mapped.
  bool read(std::uint32_t address, void* out, std::uint32_t size);
  bool write(std::uint32_t address, const void* in, std::uint32_t size);
  std::uint32_t read32(std::uint32_t address);
  void write32(std::uint32_t address, std::uint32_t value);

  // ---- Host functions ----
  // A new thunk address that runs fn when the guest branches to it; a Problem once all
  // kThunkCount are taken.
  runlayer::Result<std::uint32_t> addThunk(HostFunction fn);
  // Argument i (0-based) of the host function being called: r0-r3, then the caller's stack.
  std::uint32_t arg(int i);
  // The guest address of the thunk being called (for host functions shared by several thunks).
  std::uint32_t currentThunk() const { return currentThunk_; }

  // ---- Calls into guest code ----
  // Calls the guest function at address (bit 0 set: Thumb) with the given arguments and returns
  // its r0. On a guest fault: records it and throws emu::RunStopped.
  std::uint32_t call(std::uint32_t address, std::initializer_list<std::uint32_t> args);
  bool stopped() const { return stopped_; }
  // A host function's verdict on its caller (a bad pointer, a heap given back twice): stops the
  // CPU as a fault of the calling guest instruction would.
  [[noreturn]] void fail(std::string what);
  // The program has ended: no guest code runs from now on (call() returns 0).
  void halt() { stopped_ = true; }
  const std::optional<GuestFault>& fault() const { return fault_; }
  // Calls from the host, host functions run, and the deepest nesting so far.
  std::uint64_t callbacks() const { return callbacks_; }
  std::uint64_t hostCalls() const { return hostCalls_; }
  int deepestNesting() const { return deepest_; }

  // Counts the guest instructions executed in [begin, end) from now on (slows the CPU).
  void countInstructions(std::uint32_t begin, std::uint32_t end);
  std::uint64_t instructions() const { return instructions_; }

  // Hook callbacks (Unicorn's C interface); not for users.
  void onThunk(std::uint32_t address);
  void onUnmapped(int type, std::uint64_t address);
  void onInterrupt(std::uint32_t number);
  void onMisaligned(bool write, std::uint64_t address, int size);
  void onInstruction() { ++instructions_; }

 private:
  struct FreeBytes {
    void operator()(std::uint8_t* p) const;
  };
  struct Region {
    std::uint32_t base;
    std::uint32_t size;
    std::unique_ptr<std::uint8_t, FreeBytes> bytes;  // zeroed lazily, page by page
  };
  explicit Cpu(std::uint32_t imageSize) : imageSize_(imageSize) {}
  runlayer::Result<void> setUp();
  runlayer::Result<void> map(std::uint32_t base, std::uint32_t size, std::uint32_t permissions);
  [[noreturn]] void stop(GuestFault fault);
  std::uint32_t reg(int id);
  void setReg(int id, std::uint32_t value);

  uc_struct* uc_ = nullptr;
  std::uint32_t imageSize_ = 0;
  std::vector<Region> regions_;
  std::vector<HostFunction> thunks_;
  std::uint32_t pendingThunk_ = 0;  // the thunk that stopped the CPU, 0 for none
  std::uint32_t currentThunk_ = 0;
  std::uint32_t argSp_ = 0;
  std::optional<GuestFault> pendingFault_;  // noticed by a hook, reported by call()
  std::optional<GuestFault> fault_;
  bool stopped_ = false;
  int depth_ = 0;
  int deepest_ = 0;
  std::uint64_t callbacks_ = 0;
  std::uint64_t hostCalls_ = 0;
  std::uint64_t instructions_ = 0;
};

// The fault as the command line prints it: "undefined instruction at 0x00012344".
std::string Describe(const GuestFault& fault);

}  // namespace emu::cpu
