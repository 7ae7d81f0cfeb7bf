// The handset build's check of vantor1/handset_layout.h: the offsets a host reads the line
// test's state at, against this compiler's layout of the classes. Compiled by the handset build
// only (its layout is the one that counts); it adds nothing to the executable.
#include <cstddef>

#include "vantor1/handset_layout.h"
#include "vantor1/key_slot.h"
#include "vantor1/line_test_dialog.h"

namespace vantor1 {

namespace layout = handset_layout;

// KeySlot's fields are its own: this check is its friend.
struct KeySlotLayoutCheck {
  static_assert(sizeof(KeySlot) == layout::kKeySlotSize,
                "KeySlot changed size: update vantor1/handset_layout.h");
  static_assert(offsetof(KeySlot, m_vkCode) == layout::kKeySlotVkCode &&
                    offsetof(KeySlot, m_x) == layout::kKeySlotX &&
                    offsetof(KeySlot, m_y) == layout::kKeySlotY &&
                    offsetof(KeySlot, m_width) == layout::kKeySlotWidth &&
                    offsetof(KeySlot, m_height) == layout::kKeySlotHeight &&
                    offsetof(KeySlot, m_bitmapId) == layout::kKeySlotBitmapId &&
                    offsetof(KeySlot, m_bPressed) == layout::kKeySlotPressed,
                "KeySlot's fields moved: update vantor1/handset_layout.h");
  static_assert(sizeof(KeySlot::m_vkCode) == 4 && sizeof(KeySlot::m_bitmapId) == 4 &&
                    sizeof(KeySlot::m_bPressed) == 1,
                "KeySlot's fields changed size: update vantor1/handset_layout.h and its reader");
};

// The dialog has virtual functions, so it is not standard-layout; GCC lays out such a class
// (no virtual base) at fixed offsets and gives them, and these are the offsets a host reads at.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(LineTestDialog, m_keySlots) == layout::kDialogKeySlots,
              "LineTestDialog's slots moved: update vantor1/handset_layout.h");
static_assert(offsetof(LineTestDialog, m_nPressedCount) == layout::kDialogPressedCount,
              "LineTestDialog's pressed count moved: update vantor1/handset_layout.h");
#pragma GCC diagnostic pop
static_assert(sizeof(LineTestDialog::m_keySlots) == KEY_SLOT_COUNT * layout::kKeySlotSize &&
                  sizeof(LineTestDialog::m_nPressedCount) == 4,
              "LineTestDialog's slots or pressed count changed size: update "
              "vantor1/handset_layout.h and its reader");
static_assert(sizeof(void*) == 4, "the handset's layout is that of a 32-bit build");

}  // namespace vantor1
