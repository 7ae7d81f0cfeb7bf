// A stop asked for from outside the run: SIGTERM, SIGINT, SIGHUP or SIGQUIT. The handler only
// notes the signal; the front ends look at the note at every step of the run and end it as a
// stop (RunStopped), so that the runner still writes every output. A second signal ends the
// process at once, as that signal would without the handler.
#pragma once

namespace emu {

// Installs the handlers. Called once the run's files have been checked, just before it starts.
void CatchStopSignals();

// The signal that asked for a stop, or 0. Safe to call from anywhere, also while a handler runs.
int StopSignal();

// The signal's name ("SIGTERM").
const char* StopSignalName(int signal);

}  // namespace emu
