// Helpers for the emulator's tests: hand-built dialog templates and .res files, a dialog
// procedure that logs what it receives, and a scripted input source.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "harness/platform_constants.h"
#include "platform/emu/device.h"
#include "tests/support/template_bytes.h"

namespace emu::test {

using harness::Hwnd;
using harness::Lparam;
using harness::Wparam;

using test_support::Bytes;

using test_support::Control;
using test_support::DialogTemplate;

// A .res file with the given (type, numeric name, data) entries.
struct ResEntry {
  std::uint16_t type;
  std::uint16_t name;
  std::vector<std::uint8_t> data;
};
inline std::vector<std::uint8_t> ResFile(const std::vector<ResEntry>& entries) {
  Bytes f;
  auto entry = [&](std::uint16_t type, std::uint16_t name, const std::vector<std::uint8_t>& d,
                   bool marker) {
    f.u32(static_cast<std::uint32_t>(d.size()));
    f.u32(32);
    if (marker) {
      f.u32(0);
      f.u32(0);
    } else {
      f.u16(0xFFFF);
      f.u16(type);
      f.u16(0xFFFF);
      f.u16(name);
    }
    f.u32(0);
    f.u16(0x30);
    f.u16(0x0409);
    f.u32(0);
    f.u32(0);
    f.raw(d);
    f.align4();
  };
  entry(0, 0, {}, true);
  for (const ResEntry& e : entries) entry(e.type, e.name, e.data, false);
  return f.bytes();
}

struct Logged {
  Hwnd hwnd;
  std::uint32_t message;
  Wparam wParam;
  Lparam lParam;
  friend bool operator==(const Logged&, const Logged&) = default;
};

// Every message a logging dialog gets, and what it does about some of them.
struct Log {
  std::vector<Logged> messages;
  // Called for each message; a non-empty result makes the procedure answer with it.
  std::function<std::intptr_t(Hwnd, std::uint32_t, Wparam, Lparam)> react;
  // Messages not written to the log (painting noise, for instance).
  std::vector<std::uint32_t> ignored{harness::WM_PAINT, harness::WM_ERASEBKGND, harness::WM_SETTEXT,
                                     harness::WM_SIZE};

  std::vector<std::uint32_t> numbers() const {
    std::vector<std::uint32_t> out;
    for (const Logged& m : messages) out.push_back(m.message);
    return out;
  }
};
inline Log* g_log = nullptr;

inline std::intptr_t LoggingDlgProc(Hwnd hwnd, std::uint32_t message, Wparam wParam,
                                    Lparam lParam) {
  if (!g_log) return 0;
  bool ignored = false;
  for (std::uint32_t m : g_log->ignored) ignored = ignored || m == message;
  if (!ignored) g_log->messages.push_back({hwnd, message, wParam, lParam});
  if (g_log->react) return g_log->react(hwnd, message, wParam, lParam);
  return message == harness::WM_INITDIALOG ? 1 : 0;
}

// Runs the given actions one per request, then reports exhaustion.
class Script : public InputSource {
 public:
  explicit Script(std::vector<std::function<void(Device&)>> actions)
      : actions_(std::move(actions)) {}
  InputStep next(Device& e) override {
    if (pos_ >= actions_.size()) return InputStep::Exhausted;
    actions_[pos_++](e);
    return InputStep::Acted;
  }

 private:
  std::vector<std::function<void(Device&)>> actions_;
  std::size_t pos_ = 0;
};

}  // namespace emu::test
