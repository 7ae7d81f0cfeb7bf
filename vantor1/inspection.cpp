#include "vantor1/inspection.h"

#include <array>
#include <string>

#include "vantor1/key_capture.h"
#include "vantor1/key_slot_table.h"
#include "vantor1/line_test_app.h"
#include "vantor1/line_test_dialog.h"

namespace vantor1 {

namespace {

// A copy made by the host, so the program's own state and behaviour stay as they are.
FinalSlots g_finalSlots;

void CopySlots(const LineTestDialog& dialog) {
  for (int i = 0; i < KEY_SLOT_COUNT; ++i) g_finalSlots.slots[i] = dialog.m_keySlots[i];
  g_finalSlots.pressedCount = dialog.m_nPressedCount;
}

}  // namespace

void KeepFinalSlots() { g_pfnLineTestEnded = CopySlots; }

runlayer::ProgramInspection InspectSlots(const runlayer::RunTrace& trace) {
  if (g_pLineTestDialog != nullptr) CopySlots(*g_pLineTestDialog);
  return InspectFinalSlots(g_finalSlots, trace);
}

runlayer::ProgramInspection InspectFinalSlots(const FinalSlots& state,
                                              const runlayer::RunTrace& trace) {
  runlayer::ProgramInspection inspection;
  // The filled slots; the last one stands for no key.
  for (int i = 0; i < FILLED_SLOT_COUNT; ++i) {
    const KeySlot& slot = state.slots[i];
    runlayer::RecordedKey key;
    key.name = std::to_string(i);
    key.slot = i;
    key.code = static_cast<std::uint32_t>(kSlotDefinitions[i].vkCode);
    key.rect = {slot.GetX(), slot.GetY(), slot.GetX() + slot.GetWidth(),
                slot.GetY() + slot.GetHeight()};
    key.pressed = slot.IsPressed();
    inspection.keys.push_back(std::move(key));
  }
  inspection.passed = state.pressedCount >= PASS_KEY_COUNT;
  const std::u16string passText = PASS_MESSAGE_TEXT;
  for (const runlayer::RecordedMessageBox& box : trace.messageBoxes) {
    if (box.text == passText) {
      inspection.passTick = box.tick;
      break;
    }
  }
  // An event the hook consumed reached the slot of the hook's map; any other went on to the
  // dialog's key-down handler, which marks every slot carrying its code.
  inspection.keysFor = [](const runlayer::RecordedKeyEvent& e, std::vector<int>& slots) {
    if (e.consumed) {
      slots.push_back(HookSlotFor(e.code, e.scan));
      return;
    }
    for (int i = 0; e.code != 0 && i < FILLED_SLOT_COUNT; ++i) {
      if (kSlotDefinitions[i].vkCode == static_cast<std::int32_t>(e.code)) slots.push_back(i);
    }
  };
  return inspection;
}

}  // namespace vantor1
