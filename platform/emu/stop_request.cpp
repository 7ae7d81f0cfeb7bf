#include "platform/emu/stop_request.h"

#include <csignal>

namespace emu {

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

volatile std::sig_atomic_t g_stopSignal = 0;

// Only async-signal-safe work here: note the signal, or for a second one give it back its own
// action and raise it again.
extern "C" void OnStopSignal(int signal) {
  if (g_stopSignal != 0) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return;
  }
  g_stopSignal = signal;
}

}  // namespace

void CatchStopSignals() {
  for (const int signal : kStopSignals) {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // Without SA_RESTART a wait of the host (the window's event wait) returns early.
    action.sa_flags = 0;
    sigaction(signal, &action, nullptr);
  }
}

int StopSignal() { return g_stopSignal; }

const char* StopSignalName(int signal) {
  switch (signal) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    case SIGHUP:
      return "SIGHUP";
    case SIGQUIT:
      return "SIGQUIT";
    default:
      return "a signal";
  }
}

}  // namespace emu
