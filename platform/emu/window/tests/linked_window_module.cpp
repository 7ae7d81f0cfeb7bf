// These tests link the window front end in rather than load it as the module beside the
// executable: it is handed to the runner before any test runs.
#include "platform/emu/runner/window_module.h"

namespace {
const bool kHandedOver = (emu::UseWindowModule(&emu::LinkedWindowModule()), true);
}  // namespace
