// How a backend fills the one record of a run (run_report.h): each observation is one call, in
// the order the backend saw them. RunRecorder keeps room made up front, so that recording makes
// no heap call while it lasts (the emulator's key path relies on it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/runlayer/run_report.h"

namespace runlayer {

class Recorder {
 public:
  virtual void registryWrite(std::uint32_t tick, std::u16string_view key, std::u16string_view name,
                             const std::variant<std::uint32_t, std::u16string>& value) = 0;
  // Returns the box's index for messageBoxAnswered.
  virtual std::size_t messageBox(std::uint32_t tick, std::u16string_view caption,
                                 std::u16string_view text) = 0;
  virtual void messageBoxAnswered(std::size_t index, int answer) = 0;
  virtual void processStarted(std::u16string_view image) = 0;
  virtual void sound() = 0;
  virtual void activityPulse() = 0;
  virtual void shellSwitch(std::uint32_t a, std::uint32_t b) = 0;
  virtual void systemSwitch(std::uint32_t on) = 0;
  // Returns the event's index for keyConsumed.
  virtual std::size_t keyEvent(std::uint32_t tick, std::uint32_t code, std::uint32_t scan,
                               bool down) = 0;
  virtual void keyConsumed(std::size_t index) = 0;

 protected:
  ~Recorder() = default;
};

// Writes straight into a RunRecord.
class RunRecorder final : public Recorder {
 public:
  // Room for this many registry writes and processes (texts of textLength units each), message
  // boxes and key events.
  void reserve(std::size_t records, std::size_t textLength, std::size_t keyEvents);
  const RunRecord& record() const { return record_; }
  // Hands the record over without copying it; the recorder's record is empty after.
  RunRecord take();

  void registryWrite(std::uint32_t tick, std::u16string_view key, std::u16string_view name,
                     const std::variant<std::uint32_t, std::u16string>& value) override;
  std::size_t messageBox(std::uint32_t tick, std::u16string_view caption,
                         std::u16string_view text) override;
  void messageBoxAnswered(std::size_t index, int answer) override;
  void processStarted(std::u16string_view image) override;
  void sound() override { ++record_.soundsPlayed; }
  void activityPulse() override { ++record_.activityPulses; }
  void shellSwitch(std::uint32_t a, std::uint32_t b) override { record_.shellSwitch = {a, b}; }
  void systemSwitch(std::uint32_t on) override { record_.systemSwitch = on; }
  std::size_t keyEvent(std::uint32_t tick, std::uint32_t code, std::uint32_t scan,
                       bool down) override;
  void keyConsumed(std::size_t index) override;

 private:
  RunRecord record_;
  // Made up front with room for their texts; recording one takes a spare.
  std::vector<RecordedWrite> spareWrites_;
  std::vector<std::u16string> spareTexts_;
};

}  // namespace runlayer
