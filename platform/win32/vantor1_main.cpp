// vantor1.exe: Vantor1 on the desktop's window system.
#include <string>

#include "platform/win32/runner/runner.h"
#include "vantor1/inspection.h"
#include "vantor1/line_test_app.h"

int main(int argc, char** argv) {
  vantor1::KeepFinalSlots();
  const win32::ProgramSpec program{"vantor1", false,
                                   [](harness::Hinstance instance, const std::u16string&) {
                                     return vantor1::RunLineTestProgram(instance);
                                   },
                                   vantor1::InspectSlots};
  return win32::RunnerMain(argc, argv, program);
}
