#include "platform/runlayer/recorder.h"

#include <gtest/gtest.h>

namespace runlayer {
namespace {

TEST(RecorderTest, FillsTheRecordInOrderWithinTheRoomMadeUpFront) {
  RunRecorder recorder;
  recorder.reserve(4, 64, 8);
  const RunRecord& r = recorder.record();
  const auto* writes = r.registryWrites.data();
  const auto* events = r.keyEvents.data();

  recorder.registryWrite(100, u"HKEY_LOCAL_MACHINE\\A", u"Flag", 1u);
  recorder.registryWrite(120, u"HKEY_LOCAL_MACHINE\\A", u"Name", std::u16string(u"x"));
  recorder.processStarted(u"\\Windows\\loopback.exe");
  const std::size_t down = recorder.keyEvent(130, 'A', 30, true);
  recorder.keyEvent(140, 'A', 30, false);
  recorder.keyConsumed(down);
  const std::size_t box = recorder.messageBox(150, u"Vantor", u"Passed");
  recorder.messageBox(160, u"Vantor", u"Again");
  recorder.messageBoxAnswered(box, 2);
  recorder.sound();
  recorder.activityPulse();
  recorder.activityPulse();
  recorder.shellSwitch(1, 2);
  recorder.systemSwitch(1);

  EXPECT_EQ(r.registryWrites.data(), writes);  // no growth: the key path makes no heap call
  EXPECT_EQ(r.keyEvents.data(), events);
  ASSERT_EQ(r.registryWrites.size(), 2u);
  EXPECT_EQ(r.registryWrites[1].tick, 120u);
  EXPECT_EQ(std::get<std::u16string>(r.registryWrites[1].value), u"x");
  EXPECT_EQ(r.processesStarted, std::vector<std::u16string>{u"\\Windows\\loopback.exe"});
  const std::vector<RecordedKeyEvent> keys{{130, 'A', 30, true, true},
                                           {140, 'A', 30, false, false}};
  EXPECT_EQ(r.keyEvents, keys);
  ASSERT_EQ(r.messageBoxes.size(), 2u);
  EXPECT_EQ(r.messageBoxes[0].answer, 2);
  EXPECT_EQ(r.messageBoxes[1].answer, std::nullopt);
  EXPECT_EQ(r.soundsPlayed, 1);
  EXPECT_EQ(r.activityPulses, 2);
  EXPECT_EQ(r.shellSwitch, (std::pair<std::uint32_t, std::uint32_t>{1, 2}));
  EXPECT_EQ(r.systemSwitch, 1u);

  const RunRecord taken = recorder.take();
  EXPECT_EQ(taken.registryWrites.size(), 2u);
  EXPECT_TRUE(recorder.record().registryWrites.empty());
}

}  // namespace
}  // namespace runlayer
