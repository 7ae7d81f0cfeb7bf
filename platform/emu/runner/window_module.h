// The window front end lives in a module of its own (emu_window.so beside the executable), the
// only part of a run that needs SDL2 and through it the window system's libraries: a headless
// run never loads it, so it maps none of them. The module's code calls the emulator, the drawing
// layer and the runner in the executable, which exports their symbols for it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/emu/front_end.h"

namespace emu {

struct WindowSetup;

// What the module offers: the front end, and the window system's key names for keymaps.
struct WindowModule {
  // The window system's code of a PC key's name ("Return", "Keypad Enter"); 0 when unknown.
  std::int32_t (*keyFromName)(const char* name);
  // Opens the window; null with *problem set when there is no display to open it on.
  std::unique_ptr<FrontEnd> (*open)(const WindowSetup& setup, std::string* problem);
};

// The module's file name and the function it exports (extern "C", returning the module).
inline constexpr const char* kWindowModuleFile = "emu_window.so";
inline constexpr const char* kWindowModuleEntry = "emu_window_module";

// The module: the one given to UseWindowModule, else the module next to the executable, loaded
// at the first call. Null with *problem set ("the window module ... could not be loaded: ...")
// when it cannot be had.
const WindowModule* WindowModuleFor(std::string* problem);

// A binary that links the window front end in (its tests) hands it over here instead.
void UseWindowModule(const WindowModule* module);

// The module of the window front end's own code, for the module's entry and for binaries that
// link it in.
const WindowModule& LinkedWindowModule();

}  // namespace emu
