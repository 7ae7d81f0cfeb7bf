// Real input for the program under test: key events, mouse clicks and activation, put into the
// desktop's input stream (SendInput) so that they take the path a user's would: the low-level
// keyboard hooks first, then the window with the keyboard focus. Free of windows.h, like
// win32_platform.h, so that callers can include it next to the handset's constants.
#pragma once

#include <cstdint>

#include "harness/platform_types.h"

namespace win32 {

struct KeyStroke {
  std::uint32_t vk = 0;    // 1..254; handset-only codes (232, 95, ...) go through unchanged
  std::uint32_t scan = 0;  // 0..255, as the hook record and the key message carry it
  bool up = false;
  bool extended = false;  // the extended-key flag (0x01 in the hook record)
  // The desktop's key messages always count 1: a key-down repeated N times is N key-downs, as
  // the keyboard's auto-repeat makes them; a release is one event whatever the count. 0 is 1.
  std::uint32_t repeat = 1;
};

// The extra-info value every key event of ours carries, so that the hook shim can tell the
// player's keys (the operator's hands) from input another program injects, and hand the
// program ours as the keyboard's own: without the desktop's injected flags or this value.
inline constexpr std::uintptr_t kOwnInputMark = 0x564E5452;  // "VNTR"

// Injects the key's events, marked as ours; false when the desktop took fewer than all of them
// (input blocked by another desktop, a bad code).
bool InjectKey(const KeyStroke& key);

// A left click (press and release) at a point of the window's client area; false when the
// window is gone or the input was not taken.
bool ClickAt(harness::Hwnd window, int clientX, int clientY);

// Another program's window coming to the front: a plain top-level window of its own class
// ("OtherApp", titled "Other"), created on the calling thread the first time (that thread must
// then handle messages) and activated. Returns it, or null when it could not be created.
harness::Hwnd ActivateOtherWindow();

}  // namespace win32
