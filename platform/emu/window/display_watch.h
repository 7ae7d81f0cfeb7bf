// The window's connection to its display, watched so that losing it stops the run instead of
// ending the process. Apart from the front end: the X headers it needs define names (None,
// Status) that clash with ordinary code.
#pragma once

#include <SDL.h>

namespace emu {

// From now on *lost becomes true when the connection to the window's display breaks; the
// window system's calls then return instead of ending the process. Does nothing for a window
// system other than X.
void WatchDisplay(SDL_Window* window, bool* lost);

}  // namespace emu
