// For the desktop's tests: lets queued and injected input arrive and be handled.
#pragma once

#include "platform/win32/desktop.h"

namespace win32 {

// Handles whatever is queued, hooks included, for long enough (about 100 ms of rounds) for
// input sent to the desktop to arrive.
inline void PumpMessages() {
  MSG msg;
  for (int round = 0; round < 20; ++round) {
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    ::Sleep(5);
  }
}

}  // namespace win32
