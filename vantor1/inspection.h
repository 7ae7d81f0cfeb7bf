// Vantor1's state after a run as the shared report sees it: its slots, the verdict, when it
// passed, and which slots an event reaches. Read by the runner of every backend once the run is
// over; host code, outside the program's library.
#pragma once

#include <array>
#include <cstdint>

#include "platform/runlayer/diagnostics.h"
#include "vantor1/key_slot.h"
#include "vantor1/key_slot_table.h"

namespace vantor1 {

// The slots and the pressed count a run ended with, as a host keeps them.
struct FinalSlots {
  std::array<KeySlot, KEY_SLOT_COUNT> slots{};
  std::int32_t pressedCount = 0;
};

// Keeps a copy of the slots when the dialog is destroyed, the state the run ended with (the
// slots live in the dialog, which is gone when the program returns or unwinds). Call before
// the program runs.
void KeepFinalSlots();

// The filled slots as the run left them: read from the dialog while it exists (a stopped run
// that leaves it standing), else from the copy its destruction left. The pass is the moment the
// pass message comes up.
runlayer::ProgramInspection InspectSlots(const runlayer::RunTrace& trace);
// The same of a final state the host read elsewhere (a handset executable's, from guest memory).
runlayer::ProgramInspection InspectFinalSlots(const FinalSlots& state,
                                              const runlayer::RunTrace& trace);

}  // namespace vantor1
