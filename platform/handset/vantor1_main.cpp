// vantor1.exe for the handset: the program on the handset's own system libraries.
#include "harness/platform.h"
#include "platform/handset/entry.h"
#include "platform/handset/handset_platform.h"
#include "vantor1/line_test_app.h"

extern "C" int WinMain(handset::sys::Hinstance instance, handset::sys::Hinstance, harness::Wchar*,
                       int) {
  static handset::HandsetPlatform platform;
  harness::SetPlatform(&platform);
  return vantor1::RunLineTestProgram(static_cast<harness::Hinstance>(instance));
}
