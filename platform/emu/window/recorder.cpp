#include "platform/emu/window/recorder.h"

#include <cstdio>

#include "platform/emu/device.h"

namespace emu {

Recorder::Recorder(std::uint32_t startTick) {
  text_ = "start-tick " + std::to_string(startTick) + "\n";
}

void Recorder::wait(Device& device, std::uint32_t ms) {
  device.wait(ms);
  text_ += "wait " + std::to_string(ms) + "\n";
}

void Recorder::key(const char* action, std::uint32_t vk, std::uint32_t scan, std::uint32_t repeat) {
  // In hex: a single decimal digit would name the digit key ("8" is code 56, not Backspace).
  char code[16];
  std::snprintf(code, sizeof code, "0x%02X", vk);
  text_ += std::string(action) + " " + code + " scan=" + std::to_string(scan) +
           " repeat=" + std::to_string(repeat) + "\n";
}

void Recorder::keyDown(Device& device, std::uint32_t vk, std::uint32_t scan, std::uint32_t repeat) {
  device.keyDown(vk, scan, repeat);
  key("down", vk, scan, repeat);
}

void Recorder::keyUp(Device& device, std::uint32_t vk, std::uint32_t scan, std::uint32_t repeat) {
  device.keyUp(vk, scan, repeat);
  key("up", vk, scan, repeat);
}

void Recorder::tap(Device& device, int x, int y) {
  device.tap(x, y);
  text_ += "tap " + std::to_string(x) + " " + std::to_string(y) + "\n";
}

void Recorder::activateOther(Device& device) {
  device.activateOther();
  text_ += "activate-other\n";
}

void Recorder::repaint(Device& device) {
  device.repaintAll();
  text_ += "repaint\n";
}

bool Recorder::answer(Device& device, int answer) {
  if (!device.answerMessageBox(answer)) return false;
  text_ += answer == 1 ? "answer ok\n" : "answer cancel\n";
  return true;
}

}  // namespace emu
