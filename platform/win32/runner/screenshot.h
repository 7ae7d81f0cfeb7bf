// Screenshots of a run on the desktop.
#pragma once

#include <string>

#include "platform/runlayer/result.h"
#include "platform/win32/desktop.h"

namespace win32 {

// The window's client area as PNG, replacing file; without the window (it is gone) the part of
// the desktop the handset's screen covers. The problem, naming file, when it could not be.
runlayer::Result<void> WriteScreenshot(HWND window, int screenWidth, int screenHeight,
                                       const std::string& file);

}  // namespace win32
