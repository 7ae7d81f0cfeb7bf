// The "script" front end of the emulator: a key script played on the virtual clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/emu/device.h"
#include "platform/emu/front_end.h"
#include "platform/emu/window/recorder.h"
#include "platform/runlayer/key_script.h"

namespace emu {

using runlayer::ActionKind;
using runlayer::KeyScript;
using runlayer::ScriptAction;

// The "script" front end: plays a script into the emulator on the virtual clock, one step per
// pump: a press is three steps (down, the hold, up). A step that cannot be carried out (an
// answer with no message box shown) stops the run; error() then names the script line.
class ScriptInput : public FrontEnd {
 public:
  explicit ScriptInput(const KeyScript& script) : script_(script) {}
  InputStep pump(Device& device, std::optional<std::uint32_t> dueInMs) override;
  const std::string& error() const override { return error_; }

  // For a front end that plays the script in real time: every step but the waits through the
  // recorder (when given), the waits (a wait line, a press's hold) left to the caller, who lets
  // the time pass and reports it with waited().
  void setRecorder(Recorder* recorder) { recorder_ = recorder; }
  bool done() const { return index_ >= script_.actions.size(); }
  // The milliseconds left of the wait due now, or nullopt when the next step is not a wait.
  std::optional<std::uint32_t> pendingWait() const;
  void waited(std::uint32_t ms);

 private:
  const KeyScript& script_;
  std::size_t index_ = 0;
  int pressStep_ = 0;           // within a press: 0 down, 1 hold, 2 up
  std::uint32_t waitedMs_ = 0;  // of the pending wait, when played by a caller
  Recorder* recorder_ = nullptr;
  std::string error_;
};

}  // namespace emu
