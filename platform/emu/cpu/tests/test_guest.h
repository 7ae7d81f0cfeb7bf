// The CPU tests' guest program (guest/test_guest.c): its table of entries and data, and loading
// it at the image base.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/emu/cpu/guest_cpu.h"

namespace emu::cpu {

// The entries of the test guest's table (tests/guest/test_guest.c).
enum Entry {
  kSum6,
  kCallHost,
  kNest,
  kUndefined,
  kArmv7Only,
  kReadUnmapped,
  kReadMisaligned,
  kOverflow,
  kJumpToNull,
  kThumbTwice,
  kInvokeArray,
  kDialogProc,
  kHookProc,
  kSendMessageVar,
  kMessages,
  kMessageCount,
  kInitParam,
  kText,
  kHook,
  kLevels,
};

// A CPU for an image of `imageSize` bytes; a test cannot go on without one.
inline std::unique_ptr<Cpu> NewCpu(std::uint32_t imageSize = 0x10000) {
  runlayer::Result<std::unique_ptr<Cpu>> cpu = Cpu::Create(imageSize);
  if (!cpu) {
    std::fprintf(stderr, "no CPU: %s\n", cpu.problem().message().c_str());
    std::abort();
  }
  return std::move(*cpu);
}

inline void LoadTestGuest(Cpu& cpu) {
  std::ifstream in(CPU_TEST_GUEST, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
  EXPECT_FALSE(bytes.empty()) << CPU_TEST_GUEST;
  EXPECT_TRUE(cpu.write(kImageBase, bytes.data(), static_cast<std::uint32_t>(bytes.size())));
}

inline std::uint32_t TestGuestEntry(Cpu& cpu, Entry e) { return cpu.read32(kImageBase + 4 * e); }

}  // namespace emu::cpu
