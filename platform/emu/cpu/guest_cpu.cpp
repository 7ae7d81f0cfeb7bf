#include "platform/emu/cpu/guest_cpu.h"

#include <unicorn/unicorn.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/emu/device.h"

namespace emu::cpu {

namespace {

constexpr std::uint32_t kPage = 0x1000;
constexpr std::uint32_t kBxLr = 0xe12fff1e;

std::uint32_t RoundUp(std::uint32_t n) { return (n + kPage - 1) & ~(kPage - 1); }

std::string Hex(std::uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", v);
  return text;
}

// The registers a nested call saves and restores.
constexpr std::array<int, 17> kSavedRegs = {
    UC_ARM_REG_R0,  UC_ARM_REG_R1, UC_ARM_REG_R2, UC_ARM_REG_R3, UC_ARM_REG_R4,  UC_ARM_REG_R5,
    UC_ARM_REG_R6,  UC_ARM_REG_R7, UC_ARM_REG_R8, UC_ARM_REG_R9, UC_ARM_REG_R10, UC_ARM_REG_R11,
    UC_ARM_REG_R12, UC_ARM_REG_SP, UC_ARM_REG_LR, UC_ARM_REG_PC, UC_ARM_REG_CPSR};

void ThunkHook(uc_engine*, std::uint64_t address, std::uint32_t, void* user) {
  static_cast<Cpu*>(user)->onThunk(static_cast<std::uint32_t>(address));
}

bool UnmappedHook(uc_engine*, uc_mem_type type, std::uint64_t address, int, std::int64_t,
                  void* user) {
  static_cast<Cpu*>(user)->onUnmapped(type, address);
  return false;
}

void InterruptHook(uc_engine*, std::uint32_t number, void* user) {
  static_cast<Cpu*>(user)->onInterrupt(number);
}

void AccessHook(uc_engine*, uc_mem_type type, std::uint64_t address, int size, std::int64_t,
                void* user) {
  if ((address & static_cast<std::uint64_t>(size - 1)) != 0) {
    static_cast<Cpu*>(user)->onMisaligned(type == UC_MEM_WRITE, address, size);
  }
}

void BlockHook(uc_engine*, std::uint64_t, std::uint32_t size, void* user) {
  // ARM code: four bytes an instruction.
  for (std::uint32_t i = 0; i < size / 4; ++i) static_cast<Cpu*>(user)->onInstruction();
}

std::string ErrorText(uc_err err) {
  switch (err) {
    case UC_ERR_INSN_INVALID:
      return "undefined instruction";
    case UC_ERR_READ_UNALIGNED:
      return "misaligned read";
    case UC_ERR_WRITE_UNALIGNED:
      return "misaligned write";
    case UC_ERR_FETCH_UNALIGNED:
      return "misaligned instruction fetch";
    case UC_ERR_READ_PROT:
    case UC_ERR_WRITE_PROT:
    case UC_ERR_FETCH_PROT:
      return "access to protected memory";
    default:
      return std::string("CPU error: ") + uc_strerror(err);
  }
}

}  // namespace

runlayer::Result<std::unique_ptr<Cpu>> Cpu::Create(std::uint32_t imageSize) {
  const std::uint32_t rounded = RoundUp(imageSize);
  if (rounded == 0 || rounded > kImageLimit - kImageBase) {
    return runlayer::Problem{
        "", 0, "image of " + std::to_string(imageSize) + " bytes does not fit the guest's memory"};
  }
  std::unique_ptr<Cpu> cpu(new Cpu(rounded));
  if (runlayer::Result<void> set = cpu->setUp(); !set) return set.problem();
  return cpu;
}

runlayer::Result<void> Cpu::setUp() {
  uc_err err = uc_open(UC_ARCH_ARM, UC_MODE_ARM, &uc_);
  if (err != UC_ERR_OK) {
    uc_ = nullptr;
    return runlayer::Problem{"", 0, std::string("unicorn: ") + uc_strerror(err)};
  }
  // An ARMv5TE core: ARMv6 and ARMv7 instructions are undefined, as on the handset.
  err = uc_ctl_set_cpu_model(uc_, UC_CPU_ARM_PXA270);
  if (err != UC_ERR_OK) {
    return runlayer::Problem{"", 0,
                             std::string("unicorn: no ARMv5 CPU model: ") + uc_strerror(err)};
  }
  for (const auto& [base, size, permissions] :
       {std::array<std::uint32_t, 3>{kImageBase, imageSize_, UC_PROT_ALL},
        {kStackBase, kStackTop - kStackBase, UC_PROT_READ | UC_PROT_WRITE},
        {kHeapBase, kHeapSize, UC_PROT_READ | UC_PROT_WRITE},
        {kThunkBase, kThunkCount * 4, UC_PROT_READ | UC_PROT_EXEC}}) {
    if (runlayer::Result<void> mapped = map(base, size, permissions); !mapped) return mapped;
  }
  for (std::uint32_t i = 0; i < kThunkCount; ++i) write32(kThunkBase + 4 * i, kBxLr);
  thunks_.emplace_back();  // slot 0 is the return to the host

  uc_hook hook;
  uc_hook_add(uc_, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(&ThunkHook), this,
              std::uint64_t{kThunkBase}, std::uint64_t{kThunkBase + kThunkCount * 4 - 1});
  uc_hook_add(uc_, &hook, UC_HOOK_MEM_UNMAPPED, reinterpret_cast<void*>(&UnmappedHook), this, 1, 0);
  uc_hook_add(uc_, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(&InterruptHook), this, 1, 0);
  // The handset's kernel runs with alignment checking on, so a misaligned halfword or word
  // access faults there. Unicorn's cores ignore SCTLR.A: every data access of the guest's
  // memory is checked here instead.
  for (const Region& r : regions_) {
    uc_hook_add(uc_, &hook, UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE,
                reinterpret_cast<void*>(&AccessHook), this, std::uint64_t{r.base},
                std::uint64_t{r.base} + r.size - 1);
  }
  return {};
}

Cpu::~Cpu() {
  if (uc_) uc_close(uc_);
}

void Cpu::FreeBytes::operator()(std::uint8_t* p) const { std::free(p); }

runlayer::Result<void> Cpu::map(std::uint32_t base, std::uint32_t size, std::uint32_t permissions) {
  // calloc of this size maps fresh pages: untouched ones cost nothing.
  Region r{
      base, size,
      std::unique_ptr<std::uint8_t, FreeBytes>(static_cast<std::uint8_t*>(std::calloc(size, 1)))};
  if (!r.bytes) return runlayer::Problem{"", 0, "no memory for the guest"};
  const uc_err err = uc_mem_map_ptr(uc_, base, size, permissions, r.bytes.get());
  if (err != UC_ERR_OK)
    return runlayer::Problem{"", 0, std::string("unicorn: ") + uc_strerror(err)};
  regions_.push_back(std::move(r));
  return {};
}

std::uint8_t* Cpu::host(std::uint32_t address, std::uint32_t size) {
  for (Region& r : regions_) {
    if (address >= r.base && address - r.base <= r.size && size <= r.size - (address - r.base)) {
      return r.bytes.get() + (address - r.base);
    }
  }
  return nullptr;
}

std::uint32_t Cpu::mappedFrom(std::uint32_t address) const {
  for (const Region& r : regions_) {
    if (address >= r.base && address - r.base < r.size) return r.size - (address - r.base);
  }
  return 0;
}

bool Cpu::read(std::uint32_t address, void* out, std::uint32_t size) {
  const std::uint8_t* p = host(address, size);
  if (!p) return false;
  std::memcpy(out, p, size);
  return true;
}

bool Cpu::write(std::uint32_t address, const void* in, std::uint32_t size) {
  std::uint8_t* p = host(address, size);
  if (!p) return false;
  std::memcpy(p, in, size);
  return true;
}

std::uint32_t Cpu::read32(std::uint32_t address) {
  std::uint32_t v = 0;
  read(address, &v, 4);
  return v;
}

void Cpu::write32(std::uint32_t address, std::uint32_t value) { write(address, &value, 4); }

runlayer::Result<std::uint32_t> Cpu::addThunk(HostFunction fn) {
  if (thunks_.size() >= kThunkCount) return runlayer::Problem{"", 0, "too many host functions"};
  thunks_.push_back(std::move(fn));
  return kThunkBase + 4 * static_cast<std::uint32_t>(thunks_.size() - 1);
}

std::uint32_t Cpu::reg(int id) {
  std::uint32_t v = 0;
  uc_reg_read(uc_, id, &v);
  return v;
}

void Cpu::setReg(int id, std::uint32_t value) { uc_reg_write(uc_, id, &value); }

std::uint32_t Cpu::arg(int i) {
  if (i < 4) return reg(UC_ARM_REG_R0 + i);
  return read32(argSp_ + 4 * static_cast<std::uint32_t>(i - 4));
}

void Cpu::onThunk(std::uint32_t address) {
  pendingThunk_ = address;
  uc_emu_stop(uc_);
}

void Cpu::onUnmapped(int type, std::uint64_t address) {
  const auto a = static_cast<std::uint32_t>(address);
  std::string what;
  if (type == UC_MEM_WRITE_UNMAPPED && a >= kStackGuard && a < kStackBase) {
    what = "stack overflow (write to " + Hex(a) + ")";
  } else if (type == UC_MEM_FETCH_UNMAPPED) {
    what = "jump to unmapped address " + Hex(a);
  } else {
    what = std::string(type == UC_MEM_WRITE_UNMAPPED ? "unmapped write to " : "unmapped read of ") +
           Hex(a);
  }
  pendingFault_ = GuestFault{what, 0};
}

void Cpu::onMisaligned(bool write, std::uint64_t address, int size) {
  if (pendingFault_) return;
  pendingFault_ =
      GuestFault{std::string("misaligned ") + std::to_string(size) + "-byte " +
                     (write ? "write to " : "read of ") + Hex(static_cast<std::uint32_t>(address)),
                 0};
  uc_emu_stop(uc_);
}

void Cpu::onInterrupt(std::uint32_t number) {
  // The ARM exception numbers of the core: 1 undefined instruction, 2 software interrupt,
  // 3 prefetch abort, 4 data abort (an alignment fault among them), 7 breakpoint.
  std::string what;
  switch (number) {
    case 1:
      what = "undefined instruction";
      break;
    case 2:
      what = "software interrupt";
      break;
    case 3:
      what = "prefetch abort";
      break;
    case 4:
      what = "data abort (misaligned or forbidden access)";
      break;
    case 7:
      what = "breakpoint";
      break;
    default:
      what = "CPU exception " + std::to_string(number);
  }
  pendingFault_ = GuestFault{what, 0};
  uc_emu_stop(uc_);
}

void Cpu::countInstructions(std::uint32_t begin, std::uint32_t end) {
  uc_hook hook;
  uc_hook_add(uc_, &hook, UC_HOOK_BLOCK, reinterpret_cast<void*>(&BlockHook), this,
              std::uint64_t{begin}, std::uint64_t{end - 1});
}

void Cpu::stop(GuestFault fault) {
  stopped_ = true;
  fault_ = std::move(fault);
  RaiseStop();
}

std::uint32_t Cpu::call(std::uint32_t address, std::initializer_list<std::uint32_t> args) {
  if (stopped_) return 0;
  std::array<std::uint32_t, kSavedRegs.size()> saved{};
  for (std::size_t i = 0; i < kSavedRegs.size(); ++i) saved[i] = reg(kSavedRegs[i]);
  const std::uint32_t savedThunk = currentThunk_;
  const std::uint32_t savedArgSp = argSp_;

  // Below whatever the interrupted guest code has on its stack, 8-byte aligned as the ABI wants.
  std::uint32_t sp = depth_ == 0 ? kStackTop : (saved[13] - 16) & ~7u;
  const std::size_t stacked = args.size() > 4 ? args.size() - 4 : 0;
  sp = (sp - 4 * static_cast<std::uint32_t>(stacked)) & ~7u;
  if (sp < kStackBase || depth_ >= kMaxNesting) {
    stop({"stack overflow (callbacks nested " + std::to_string(depth_) + " deep)", saved[15]});
  }
  std::size_t i = 0;
  for (std::uint32_t a : args) {
    if (i < 4) {
      setReg(UC_ARM_REG_R0 + static_cast<int>(i), a);
    } else {
      write32(sp + 4 * static_cast<std::uint32_t>(i - 4), a);
    }
    ++i;
  }
  setReg(UC_ARM_REG_SP, sp);
  setReg(UC_ARM_REG_LR, kReturnToHost);

  // Restores the interrupted guest's registers however this call ends; a host exception that
  // passes (the run stopped by the device) stops the CPU for good.
  struct Restore {
    Cpu& cpu;
    decltype(saved)& regs;
    std::uint32_t thunk, argSp;
    int exceptions = std::uncaught_exceptions();
    ~Restore() {
      if (std::uncaught_exceptions() > exceptions) cpu.stopped_ = true;
      for (std::size_t i = 0; i < kSavedRegs.size(); ++i) {
        // The PC last: writing it is what sets the state (ARM or Thumb) to resume in.
        if (kSavedRegs[i] != UC_ARM_REG_PC) cpu.setReg(kSavedRegs[i], regs[i]);
      }
      cpu.setReg(UC_ARM_REG_PC, regs[15]);
      cpu.currentThunk_ = thunk;
      cpu.argSp_ = argSp;
      --cpu.depth_;
    }
  } restore{*this, saved, savedThunk, savedArgSp};
  ++depth_;
  if (depth_ > deepest_) deepest_ = depth_;
  ++callbacks_;

  std::uint32_t pc = address;
  for (;;) {
    pendingThunk_ = 0;
    pendingFault_.reset();
    const uc_err err = uc_emu_start(uc_, pc, kReturnToHost, 0, 0);
    if (pendingFault_) {
      pendingFault_->pc = reg(UC_ARM_REG_PC);
      stop(*pendingFault_);
    }
    if (err != UC_ERR_OK) stop({ErrorText(err), reg(UC_ARM_REG_PC)});
    const std::uint32_t at = pendingThunk_ ? pendingThunk_ : reg(UC_ARM_REG_PC);
    if (at == kReturnToHost) break;
    const std::uint32_t index = (at - kThunkBase) / 4;
    if (at < kThunkBase || index >= thunks_.size() || (at & 3) != 0) {
      stop({"jump into the system libraries' reserved memory at " + Hex(at), at});
    }
    currentThunk_ = at;
    argSp_ = reg(UC_ARM_REG_SP);
    ++hostCalls_;
    const std::uint32_t result = thunks_[index](*this);
    if (stopped_) RaiseStop();
    setReg(UC_ARM_REG_R0, result);
    pc = reg(UC_ARM_REG_LR);
  }
  return reg(UC_ARM_REG_R0);
}

void Cpu::fail(std::string what) {
  // The guest instruction that called the host function.
  const std::uint32_t lr = reg(UC_ARM_REG_LR);
  stop({"bad argument to a system library: " + what, (lr & ~1u) - 4});
}

std::string Describe(const GuestFault& fault) { return fault.what + " at " + Hex(fault.pc); }

}  // namespace emu::cpu
