// Kept apart from windows.h: see handset_values.h.
#include "platform/win32/handset_values.h"

#include "harness/platform_constants.h"

namespace win32::handset {

const int kLowLevelKeyboardHook = harness::WH_KEYBOARD_LL;
const int kDialogUserSlot = harness::DWL_USER;
const int kScreenWidthMetric = harness::SM_CXSCREEN;
const int kScreenHeightMetric = harness::SM_CYSCREEN;
const std::uint32_t kEventPulse = harness::EVENT_PULSE;
const std::uint32_t kEventReset = harness::EVENT_RESET;
const std::uint32_t kEventSet = harness::EVENT_SET;
const std::uint32_t kHideTaskBar = harness::SHFS_HIDETASKBAR;
const std::uint32_t kShowTaskBar = harness::SHFS_SHOWTASKBAR;
const std::uint32_t kHideSipButton = harness::SHFS_HIDESIPBUTTON;
// The handset's header has no name for it; the emulator uses the number too.
const std::uint32_t kShowSipButton = 0x0004;

}  // namespace win32::handset
