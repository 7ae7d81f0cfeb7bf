#include "platform/emu/window/display_watch.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

namespace emu {

namespace {

// Xlib ends the process (exit 1, with a line on standard error) when the connection to the
// display breaks, from inside whichever call notices it: the display server gone, or the window
// killed by the display. Both handlers are replaced so that the call returns instead; Xlib then
// refuses every later call on that display, the front end sees *lost and stops the run, and the
// runner writes every output as for a closed window. Xlib is the one SDL loaded (it is not
// linked here); an older one without the exit handler keeps its own way.
extern "C" int QuietIoError(Display*) { return 0; }
extern "C" void NoteDisplayLost(Display*, void* lost) { *static_cast<bool*>(lost) = true; }

}  // namespace

void WatchDisplay(SDL_Window* window, bool* lost) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  void* xlib = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!xlib) return;
  using SetExitHandler = void (*)(Display*, XIOErrorExitHandler, void*);
  using SetHandler = XIOErrorHandler (*)(XIOErrorHandler);
  auto setExit = reinterpret_cast<SetExitHandler>(::dlsym(xlib, "XSetIOErrorExitHandler"));
  auto set = reinterpret_cast<SetHandler>(::dlsym(xlib, "XSetIOErrorHandler"));
  if (setExit && set) {
    set(QuietIoError);
    setExit(info.info.x11.display, NoteDisplayLost, lost);
  }
  ::dlclose(xlib);  // SDL keeps it loaded
}

}  // namespace emu
