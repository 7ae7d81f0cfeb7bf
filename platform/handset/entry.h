// The handset's process entry and the program's WinMain it calls.
#pragma once

#include "harness/platform_types.h"
#include "platform/handset/system_api.h"

extern "C" {

// The program's own start: installs the handset platform and runs the program (one per
// executable, in vantor_main.cpp or vantor1_main.cpp).
int WinMain(handset::sys::Hinstance instance, handset::sys::Hinstance previousInstance,
            harness::Wchar* commandLine, int showCommand);

// The image's entry point: the handset's loader calls it with WinMain's arguments. Runs the
// static constructors, WinMain, then the registered destructors, and returns WinMain's result
// as the process's exit code.
int WinMainCRTStartup(handset::sys::Hinstance instance, handset::sys::Hinstance previousInstance,
                      harness::Wchar* commandLine, int showCommand);
}
