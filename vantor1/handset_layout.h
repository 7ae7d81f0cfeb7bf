// Where the line test's state lies in the memory of the handset executable (its 32-bit ARM
// build), for a host that reads it there: the offsets of LineTestDialog's slots and pressed count,
// and of KeySlot's fields. Stated once here; the handset build checks them against its compiler's
// own layout (platform/handset/vantor1_layout_check.cpp), so a change that moves any of them
// fails that build, and the emulated handset reads the program's state with them
// (platform/emu/cpu/guest_inspection.cpp). Constants for the host: nothing of this is in the
// program.
#pragma once

#include <cstdint>

#include "vantor1/key_slot_table.h"

namespace vantor1::handset_layout {

// KeySlot: six 32-bit values, then the pressed flag (one byte), padded to 4 bytes.
inline constexpr std::uint32_t kKeySlotSize = 28;
inline constexpr std::uint32_t kKeySlotVkCode = 0;
inline constexpr std::uint32_t kKeySlotX = 4;
inline constexpr std::uint32_t kKeySlotY = 8;
inline constexpr std::uint32_t kKeySlotWidth = 12;
inline constexpr std::uint32_t kKeySlotHeight = 16;
inline constexpr std::uint32_t kKeySlotBitmapId = 20;
inline constexpr std::uint32_t kKeySlotPressed = 24;

// LineTestDialog: the class library's dialog and the icon before the slots; the pressed count
// (32 bits) right after them.
inline constexpr std::uint32_t kDialogKeySlots = 36;
inline constexpr std::uint32_t kDialogPressedCount =
    kDialogKeySlots + KEY_SLOT_COUNT * kKeySlotSize;

}  // namespace vantor1::handset_layout
