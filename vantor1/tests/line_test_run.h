// Runs the whole line test program on a recording platform, with the program-wide state fresh.
#pragma once

#include "harness/testing/recording_platform.h"
#include "vantor1/key_capture.h"
#include "vantor1/line_test_app.h"
#include "vantor1/line_test_dialog.h"

namespace vantor1_test {

inline int RunLineTest(harness::RecordingPlatform& os) {
  harness::SetPlatform(&os);
  vantor1::g_keyHookBinding = {};
  vantor1::g_pLineTestDialog = nullptr;
  return vantor1::RunLineTestProgram(harness::HandleOf<harness::Hinstance>(0x400000));
}

}  // namespace vantor1_test
