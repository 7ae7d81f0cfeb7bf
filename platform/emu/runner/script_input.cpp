#include <string>

#include "platform/emu/png.h"
#include "platform/emu/runner/script_input.h"

namespace emu {

// The virtual clock needs no waiting: time passes only where the script says so.
InputStep ScriptInput::pump(Device& device, std::optional<std::uint32_t>) {
  if (index_ >= script_.actions.size()) return InputStep::Exhausted;
  const ScriptAction& a = script_.actions[index_];
  const auto fail = [&](const std::string& problem) {
    error_ = script_.file + ":" + std::to_string(a.line) + ": " + problem;
    index_ = script_.actions.size();
    return InputStep::StopRun;
  };
  Recorder* r = recorder_;
  const auto wait = [&](std::uint32_t ms) { r ? r->wait(device, ms) : device.wait(ms); };
  const auto down = [&](std::uint32_t repeat) {
    r ? r->keyDown(device, a.vk, a.scan, repeat) : device.keyDown(a.vk, a.scan, repeat);
  };
  const auto up = [&](std::uint32_t repeat) {
    r ? r->keyUp(device, a.vk, a.scan, repeat) : device.keyUp(a.vk, a.scan, repeat);
  };
  bool done = true;
  switch (a.kind) {
    case ActionKind::Wait:
      wait(a.ms - waitedMs_);
      waitedMs_ = 0;
      break;
    case ActionKind::Down:
      down(a.repeat);
      break;
    case ActionKind::Up:
      up(a.repeat);
      break;
    case ActionKind::Press:
      // Three steps, each seen by the program before the next one.
      if (pressStep_ == 0) {
        down(1);
      } else if (pressStep_ == 1) {
        wait(a.ms - waitedMs_);
        waitedMs_ = 0;
      } else {
        up(1);
      }
      pressStep_ = (pressStep_ + 1) % 3;
      done = pressStep_ == 0;
      break;
    case ActionKind::Tap:
      r ? r->tap(device, a.x, a.y) : device.tap(a.x, a.y);
      break;
    case ActionKind::ActivateOther:
      r ? r->activateOther(device) : device.activateOther();
      break;
    case ActionKind::Repaint:
      r ? r->repaint(device) : device.repaintAll();
      break;
    case ActionKind::Screenshot: {
      if (const runlayer::Result<void> written = WritePng(a.path, device.screen()); !written) {
        return fail("screenshot " + a.path + " could not be written: " + written.problem().what);
      }
      break;
    }
    case ActionKind::Answer:
      if (!(r ? r->answer(device, a.answer) : device.answerMessageBox(a.answer))) {
        return fail("answer: no message box is shown");
      }
      break;
  }
  if (done) ++index_;
  return InputStep::Acted;
}

std::optional<std::uint32_t> ScriptInput::pendingWait() const {
  if (done()) return std::nullopt;
  const ScriptAction& a = script_.actions[index_];
  if (a.kind == ActionKind::Wait || (a.kind == ActionKind::Press && pressStep_ == 1)) {
    return a.ms - waitedMs_;
  }
  return std::nullopt;
}

void ScriptInput::waited(std::uint32_t ms) {
  const std::optional<std::uint32_t> left = pendingWait();
  if (!left) return;
  if (ms < *left) {
    waitedMs_ += ms;
    return;
  }
  waitedMs_ = 0;
  if (script_.actions[index_].kind == ActionKind::Press) {
    pressStep_ = 2;
  } else {
    ++index_;
  }
}

}  // namespace emu
