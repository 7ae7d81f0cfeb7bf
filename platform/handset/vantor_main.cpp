// vantor.exe for the handset: the program on the handset's own system libraries.
#include "harness/platform.h"
#include "platform/handset/entry.h"
#include "platform/handset/handset_platform.h"
#include "vantor/test_run.h"

extern "C" int WinMain(handset::sys::Hinstance instance, handset::sys::Hinstance previousInstance,
                       harness::Wchar* commandLine, int showCommand) {
  static handset::HandsetPlatform platform;
  harness::SetPlatform(&platform);
  return vantor::vantorMain(static_cast<harness::Hinstance>(instance),
                            static_cast<harness::Hinstance>(previousInstance), commandLine,
                            showCommand);
}
