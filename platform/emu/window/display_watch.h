// The window's connection to its display, watched so that losing it stops the run instead of
// ending the process. Apart from the front end: the X headers it needs define names (None,
// Status) that clash with ordinary code.
#pragma once

#include <SDL.h>

namespace emu {

// How the display ended the window.
struct DisplayLoss {
  bool connection = false;  // the connection broke: the server gone, or the window killed
  bool window = false;      // a request failed: the window destroyed under the program
  bool any() const { return connection || window; }
  // Standard error while Xlib, with the connection cut, would complain of each request still
  // on its way (until StandardErrorBack).
  int heldStandardError = -1;
};

// From now on *loss notes what the display did to the window (one window per process); the
// window system's calls then return instead of ending the process. Does nothing for a window
// system other than X.
void WatchDisplay(SDL_Window* window, DisplayLoss* loss);

// Standard error as it was before the connection broke, once the front end has seen the loss.
void StandardErrorBack(DisplayLoss* loss);

}  // namespace emu
