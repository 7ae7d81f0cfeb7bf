// The window module's side of WindowModule: SDL2's key names and the window front end.
#include <SDL.h>

#include "platform/emu/runner/window_module.h"
#include "platform/emu/window/window_front_end.h"

namespace emu {

const WindowModule& LinkedWindowModule() {
  static const WindowModule module{
      [](const char* name) { return static_cast<std::int32_t>(SDL_GetKeyFromName(name)); },
      [](const WindowSetup& setup, std::string* problem) -> std::unique_ptr<FrontEnd> {
        return WindowFrontEnd::Open(setup, problem);
      }};
  return module;
}

}  // namespace emu

extern "C" __attribute__((visibility("default"))) const emu::WindowModule* emu_window_module() {
  return &emu::LinkedWindowModule();
}
