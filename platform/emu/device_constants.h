// The emulated handset's fixed numbers in one place: handles it hands out, the shell's geometry,
// the dialog unit, the message box's layout, and the platform values the harness headers lack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace emu {

// Handles of the program's module and of the core library.
inline constexpr std::uintptr_t kProgramInstance = 0x00400000;
inline constexpr std::uintptr_t kCoreLibrary = 0x7C000000;

// The shell: task bar and menu bars across the screen, the input-panel button in a corner.
inline constexpr int kShellBarHeight = 26;
inline constexpr int kSipButtonWidth = 40;

// Key events recorded without growing the record: far more than a full keyboard test takes.
inline constexpr std::size_t kKeyEventsReserved = 8192;
// Room for a run's registry writes, processes started and message boxes, their texts included,
// made when the device starts, so that recording one makes no heap call while it lasts.
inline constexpr std::size_t kRecordsReserved = 128;
inline constexpr std::size_t kRecordTextReserved = 96;
// Keys and values a program may create in the registry without a heap call.
inline constexpr std::size_t kRegistryNewKeysReserved = 8;
inline constexpr std::size_t kRegistryNewValuesReserved = 16;

// Update regions are kept as lists; a program that invalidates often without painting would
// grow one without bound, so a long list collapses to its bounding rectangle.
inline constexpr std::size_t kMaxUpdateRects = 64;

// Dialog units to pixels: base units 8 x 16, i.e. two pixels per unit both ways, as on a
// high-resolution handset with the default dialog font.
inline constexpr int kPixelsPerDluX = 2;
inline constexpr int kPixelsPerDluY = 2;

// The message box's layout.
inline constexpr int kBoxCaptionHeight = 24;
inline constexpr int kBoxButtonWidth = 70;
inline constexpr int kBoxButtonHeight = 26;

// Platform values not in harness/platform_constants.h.
inline constexpr int kGwlStyle = -16;
inline constexpr int kGwlExStyle = -20;
inline constexpr int kGwlId = -12;
inline constexpr int kSwShowNoActivate = 4;
inline constexpr int kSwShowMinNoActive = 7;
inline constexpr int kSwShowNa = 8;
inline constexpr std::uint32_t kSwpNoRedraw = 0x0008;
inline constexpr std::uint32_t kSwpShowWindow = 0x0040;
inline constexpr std::uint32_t kSwpHideWindow = 0x0080;
inline constexpr int kCwUseDefault = static_cast<int>(0x80000000u);

// Registry results besides those in harness/platform_constants.h.
inline constexpr std::int32_t kErrorInvalidHandle = 6;
inline constexpr std::int32_t kErrorNotReady = 21;

}  // namespace emu
