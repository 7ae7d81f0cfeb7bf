// Vantor's state after a run as the shared report sees it: its key table with the counts, the
// verdict, when it passed, and which key an event reaches. Read by the runner of every backend
// once the run is over; host code, outside the program's library.
#pragma once

#include "platform/runlayer/diagnostics.h"

namespace vantor {

// The key table as the run left it (the test state lives for the process and is only reset
// when the program starts again); the pass tick from the program's own pass line in the log.
runlayer::ProgramInspection InspectKeyTable(const runlayer::RunTrace& trace);

}  // namespace vantor
