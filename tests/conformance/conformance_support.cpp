#include "tests/conformance/conformance_support.h"

#include <sstream>

namespace conformance {

using namespace harness;

std::string MessageName(std::uint32_t message) {
  struct Name {
    std::uint32_t message;
    const char* name;
  };
  static constexpr Name kNames[] = {
      {WM_ACTIVATE, "WM_ACTIVATE"},
      {WM_SETFOCUS, "WM_SETFOCUS"},
      {WM_KILLFOCUS, "WM_KILLFOCUS"},
      {WM_PAINT, "WM_PAINT"},
      {WM_ERASEBKGND, "WM_ERASEBKGND"},
      {WM_KEYDOWN, "WM_KEYDOWN"},
      {WM_KEYUP, "WM_KEYUP"},
      {WM_COMMAND, "WM_COMMAND"},
      {WM_TIMER, "WM_TIMER"},
      {WM_DESTROY, "WM_DESTROY"},
      {WM_INITDIALOG, "WM_INITDIALOG"},
      {WM_QUIT, "WM_QUIT"},
      {WM_USER, "WM_USER"},
  };
  for (const Name& n : kNames) {
    if (n.message == message) return n.name;
  }
  if (message > WM_USER && message < WM_USER + 100) {
    return "WM_USER+" + std::to_string(message - WM_USER);
  }
  std::ostringstream out;
  out << "0x" << std::hex << message;
  return out.str();
}

std::ostream& operator<<(std::ostream& out, const Entry& e) {
  out << "{" << (e.hwnd == HookSeen() ? std::string("hook") : std::string("window")) << " "
      << MessageName(e.message) << " 0x" << std::hex << e.wParam << " 0x"
      << static_cast<std::uintptr_t>(e.lParam) << std::dec << "}";
  return out;
}

std::intptr_t LoggingDialogProc(Hwnd hwnd, std::uint32_t message, Wparam wParam, Lparam lParam) {
  if (g_log == nullptr) return 0;
  g_log->add({hwnd, message, wParam, lParam});
  if (g_log->react) {
    if (auto answer = g_log->react(hwnd, message, wParam, lParam)) return *answer;
  }
  return message == WM_INITDIALOG ? g_log->initResult : 0;
}

Conformance::Conformance() : driver_(MakeDriver()), p_(driver_->platform()) { g_log = &log_; }

Conformance::~Conformance() {
  driver_->cancelLater();
  log_.react = nullptr;
  for (Hwnd d : dialogs_) {
    if (p_.IsWindow(d)) p_.DestroyWindow(d);
  }
  driver_->drain();
  g_log = nullptr;
}

void Conformance::Run(const std::function<void()>& body) {
  EXPECT_TRUE(driver_->run(body)) << "the program waited for something that never came";
}

Hwnd Conformance::Dialog(std::u16string_view title, const std::vector<Control>& controls,
                         Hwnd parent, std::uint32_t style) {
  templates_.push_back(DialogTemplate(style, title, controls));
  const Hwnd d = p_.CreateDialogIndirectParamW(driver_->instance(), templates_.back().data(),
                                               parent, &LoggingDialogProc, 42);
  if (d != nullptr) dialogs_.push_back(d);
  return d;
}

}  // namespace conformance
