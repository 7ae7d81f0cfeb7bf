// What the conformance cases share: dialog templates built by hand, a dialog procedure that
// logs the messages a case watches, and a fixture holding the backend's driver.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "harness/platform_constants.h"
#include "tests/conformance/conformance_driver.h"
#include "tests/support/template_bytes.h"

namespace harness {
inline void PrintTo(const Rect& r, std::ostream* out) {
  *out << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}
}  // namespace harness

namespace conformance {

using harness::Hwnd;
using harness::Lparam;
using harness::Wparam;

using test_support::Control;

// A classic dialog template with push buttons, 100 x 80 dialog units.
inline std::vector<std::uint8_t> DialogTemplate(std::uint32_t style, std::u16string_view title,
                                                const std::vector<Control>& controls) {
  return test_support::DialogTemplate(style, title, 100, 80, controls);
}

// One message as a window procedure or a hook saw it.
struct Entry {
  Hwnd hwnd;
  std::uint32_t message;
  Wparam wParam;
  Lparam lParam;
  friend bool operator==(const Entry&, const Entry&) = default;
};
std::ostream& operator<<(std::ostream& out, const Entry& e);
std::string MessageName(std::uint32_t message);

// Where hook calls appear in a log: no window has this handle.
inline Hwnd HookSeen() { return reinterpret_cast<Hwnd>(std::uintptr_t{0x1}); }

inline Lparam L(Hwnd h) { return reinterpret_cast<Lparam>(h); }
inline Wparam W(Hwnd h) { return reinterpret_cast<Wparam>(h); }

// The messages of the watched kinds that the logging dialogs get, in order.
struct Log {
  std::vector<std::uint32_t> watched;
  std::vector<Entry> entries;
  // Asked first about every message (watched or not); a result makes the procedure answer.
  std::function<std::optional<std::intptr_t>(Hwnd, std::uint32_t, Wparam, Lparam)> react;
  std::intptr_t initResult = 1;

  void watch(std::vector<std::uint32_t> messages) {
    watched = std::move(messages);
    entries.clear();
  }
  void add(const Entry& e) {
    for (std::uint32_t m : watched) {
      if (m == e.message) {
        entries.push_back(e);
        return;
      }
    }
  }
};
inline Log* g_log = nullptr;

std::intptr_t LoggingDialogProc(Hwnd hwnd, std::uint32_t message, Wparam wParam, Lparam lParam);

class Conformance : public ::testing::Test {
 protected:
  Conformance();
  ~Conformance() override;

  // Runs the case's body as the program; fails the test if it got stuck waiting.
  void Run(const std::function<void()>& body);
  // A logging dialog; its template is kept for the dialog's lifetime.
  Hwnd Dialog(std::u16string_view title = u"Test", const std::vector<Control>& controls = {},
              Hwnd parent = nullptr, std::uint32_t style = harness::WS_POPUP | harness::WS_VISIBLE);
  Backend backend() const { return driver_->backend(); }

  std::unique_ptr<ConformanceDriver> driver_;
  harness::Platform& p_;
  Log log_;
  std::vector<std::vector<std::uint8_t>> templates_;
  std::vector<Hwnd> dialogs_;
};

}  // namespace conformance
