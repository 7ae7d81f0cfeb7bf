#include "platform/emu/cpu/guest_cpu.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/emu/cpu/tests/test_guest.h"
#include "platform/emu/device.h"

namespace emu::cpu {
namespace {

class GuestCpuTest : public ::testing::Test {
 protected:
  GuestCpuTest() { LoadTestGuest(cpu); }
  std::uint32_t entry(Entry e) { return cpu.read32(kImageBase + 4 * e); }

  std::unique_ptr<Cpu> owned = NewCpu();
  Cpu& cpu = *owned;
};

TEST_F(GuestCpuTest, ArgumentsInRegistersAndOnTheStack) {
  EXPECT_EQ(cpu.call(entry(kSum6), {1, 2, 3, 4, 5, 6}), 1u + 4 + 9 + 16 + 25 + 36);

  std::vector<std::uint32_t> seen;
  const std::uint32_t host = *cpu.addThunk([&](Cpu& c) {
    for (int i = 0; i < 6; ++i) seen.push_back(c.arg(i));
    return 1000u;
  });
  EXPECT_EQ(cpu.call(entry(kCallHost), {host, 10}), 1001u);
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{10, 11, 12, 13, 14, 15}));
  EXPECT_EQ(cpu.hostCalls(), 1u);
}

TEST_F(GuestCpuTest, ThumbCallbackKeepsItsBit) {
  const std::uint32_t host = *cpu.addThunk([](Cpu& c) { return c.arg(0) + 1; });
  const std::uint32_t thumb = entry(kThumbTwice);
  ASSERT_EQ(thumb & 1, 1u);
  EXPECT_EQ(cpu.call(thumb, {20, host}), 42u);
}

// Guest -> host -> guest ... far past the 63 levels Unicorn's own nesting allows; each level's
// registers and stack survive the ones inside it.
TEST_F(GuestCpuTest, CallbacksNestDeeply) {
  const std::uint32_t nest = entry(kNest);
  std::uint32_t host = 0;
  host = *cpu.addThunk([&](Cpu& c) {
    const std::uint32_t depth = c.arg(0);
    const std::uint32_t inner = c.call(nest, {depth, host});
    // The arguments of this host call are still readable after the nested run.
    EXPECT_EQ(c.arg(0), depth);
    return inner;
  });
  for (std::uint32_t depth : {1u, 5u, 200u}) {
    EXPECT_EQ(cpu.call(nest, {depth, host}), depth * (depth + 1) / 2) << depth;
  }
  EXPECT_EQ(cpu.deepestNesting(), 201);

  // Endless recursion through the host ends as a stack overflow, not in the host's own stack.
  EXPECT_THROW(cpu.call(nest, {100000, host}), RunStopped);
  ASSERT_TRUE(cpu.fault());
  EXPECT_NE(cpu.fault()->what.find("stack overflow (callbacks nested 500 deep)"), std::string::npos)
      << cpu.fault()->what;
}

TEST_F(GuestCpuTest, FaultsStopTheCpuNamingFaultAndAddress) {
  struct Case {
    Entry entry;
    std::uint32_t argument;
    const char* what;
  };
  const Case cases[] = {
      {kUndefined, 0, "undefined instruction at 0x0001"},
      {kArmv7Only, 0, "undefined instruction at 0x0001"},
      {kReadUnmapped, 0, "unmapped read of 0x40000000 at 0x0001"},
      {kReadMisaligned, kImageBase + 2, "misaligned 4-byte read of 0x00010002 at 0x0001"},
      {kOverflow, 0, "stack overflow (write to 0x007f"},
      {kJumpToNull, 0, "jump to unmapped address 0x00000000"},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<Cpu> owned = NewCpu();
    Cpu& fresh = *owned;
    std::vector<std::uint8_t> image(0x1000);
    cpu.read(kImageBase, image.data(), 0x1000);
    fresh.write(kImageBase, image.data(), 0x1000);
    EXPECT_THROW(fresh.call(fresh.read32(kImageBase + 4 * c.entry), {c.argument}), RunStopped);
    ASSERT_TRUE(fresh.fault()) << c.what;
    EXPECT_NE(Describe(*fresh.fault()).find(c.what), std::string::npos) << Describe(*fresh.fault());
    EXPECT_TRUE(fresh.stopped());
    // A stopped CPU never runs guest code again.
    EXPECT_EQ(fresh.call(fresh.read32(kImageBase + 4 * kSum6), {1, 1, 1, 1, 1, 1}), 0u);
  }
}

TEST_F(GuestCpuTest, FaultInACallbackEndsEveryLevel) {
  int hostReturns = 0;
  const std::uint32_t host = *cpu.addThunk([&](Cpu& c) {
    c.call(entry(kUndefined), {});
    ++hostReturns;
    return 0u;
  });
  EXPECT_THROW(cpu.call(entry(kCallHost), {host, 1}), RunStopped);
  EXPECT_EQ(hostReturns, 0);
  EXPECT_TRUE(cpu.stopped());
}

// The host's own limits are Problems for the runner to print, not exceptions.
TEST(GuestCpuLimitsTest, HostLimitsAreProblems) {
  for (const std::uint32_t size : {0u, kImageLimit - kImageBase + 1, 0xFFFFFFFFu}) {
    const runlayer::Result<std::unique_ptr<Cpu>> cpu = Cpu::Create(size);
    ASSERT_FALSE(cpu) << size;
    EXPECT_EQ(cpu.problem().message(),
              "image of " + std::to_string(size) + " bytes does not fit the guest's memory");
  }
  ASSERT_TRUE(Cpu::Create(kImageLimit - kImageBase));

  const std::unique_ptr<Cpu> cpu = NewCpu();
  std::uint32_t last = 0;
  for (std::uint32_t i = 1; i < kThunkCount; ++i) {
    const runlayer::Result<std::uint32_t> thunk = cpu->addThunk([](Cpu&) { return 0u; });
    ASSERT_TRUE(thunk) << i;
    last = *thunk;
  }
  EXPECT_EQ(last, kThunkBase + 4 * (kThunkCount - 1));
  const runlayer::Result<std::uint32_t> more = cpu->addThunk([](Cpu&) { return 0u; });
  ASSERT_FALSE(more);
  EXPECT_EQ(more.problem().message(), "too many host functions");
}

TEST_F(GuestCpuTest, HostExceptionStopsTheCpu) {
  const std::uint32_t host = *cpu.addThunk([](Cpu&) -> std::uint32_t { throw RunStopped{}; });
  EXPECT_THROW(cpu.call(entry(kCallHost), {host, 1}), RunStopped);
  EXPECT_TRUE(cpu.stopped());
  EXPECT_FALSE(cpu.fault());
  EXPECT_EQ(cpu.call(entry(kSum6), {1, 1, 1, 1, 1, 1}), 0u);
}

}  // namespace
}  // namespace emu::cpu
