#include "platform/emu/window/display_watch.h"

#include <SDL_syswm.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace emu {

namespace {

// Xlib ends the process (exit 1, with lines on standard error) when the connection to the
// display breaks, from inside whichever call notices it (the display server gone, or the window
// killed by the display), and on a failed request (the window destroyed under the program).
// Its handlers are replaced so that the call returns instead; after a broken connection Xlib
// refuses every later call on that display. The front end sees the loss and stops the run, and
// the runner writes every output as for a closed window. Xlib is the one SDL loaded (it is not
// linked here); an older one without the exit handler keeps its own way.
DisplayLoss* g_loss = nullptr;

extern "C" int QuietIoError(Display*) { return 0; }
extern "C" void NoteConnectionLost(Display*, void*) {
  if (g_loss->connection) return;
  g_loss->connection = true;
  // Called from inside the window system's call, not from a signal: files may be opened here.
  std::fflush(stderr);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  g_loss->heldStandardError = null >= 0 ? ::dup(STDERR_FILENO) : -1;
  if (g_loss->heldStandardError >= 0) ::dup2(null, STDERR_FILENO);
  if (null >= 0) ::close(null);
}
extern "C" int NoteFailedRequest(Display*, XErrorEvent*) {
  g_loss->window = true;
  return 0;
}

}  // namespace

void WatchDisplay(SDL_Window* window, DisplayLoss* loss) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  void* xlib = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!xlib) return;
  using SetExitHandler = void (*)(Display*, XIOErrorExitHandler, void*);
  using SetIoHandler = XIOErrorHandler (*)(XIOErrorHandler);
  using SetHandler = XErrorHandler (*)(XErrorHandler);
  auto setExit = reinterpret_cast<SetExitHandler>(::dlsym(xlib, "XSetIOErrorExitHandler"));
  auto setIo = reinterpret_cast<SetIoHandler>(::dlsym(xlib, "XSetIOErrorHandler"));
  auto set = reinterpret_cast<SetHandler>(::dlsym(xlib, "XSetErrorHandler"));
  if (setExit && setIo && set) {
    g_loss = loss;
    setIo(QuietIoError);
    setExit(info.info.x11.display, NoteConnectionLost, nullptr);
    set(NoteFailedRequest);
  }
  ::dlclose(xlib);  // SDL keeps it loaded
}

void StandardErrorBack(DisplayLoss* loss) {
  if (loss->heldStandardError < 0) return;
  std::fflush(stderr);
  ::dup2(loss->heldStandardError, STDERR_FILENO);
  ::close(loss->heldStandardError);
  loss->heldStandardError = -1;
}

}  // namespace emu
