// vantor1.exe: Vantor1 on the desktop's window system.
#include <array>
#include <string>

#include "platform/win32/runner/runner.h"
#include "vantor1/key_capture.h"
#include "vantor1/key_slot_table.h"
#include "vantor1/line_test_app.h"
#include "vantor1/line_test_dialog.h"

namespace {

// The slots live in the dialog: read there while it exists (a stopped run), else from the copy
// its destruction leaves here (a copy made by the host; the program's behaviour is unchanged).
struct FinalSlots {
  std::array<vantor1::KeySlot, vantor1::KEY_SLOT_COUNT> slots{};
  std::int32_t pressedCount = 0;
};
FinalSlots g_finalSlots;

void KeepFinalSlots(const vantor1::LineTestDialog& dialog) {
  for (int i = 0; i < vantor1::KEY_SLOT_COUNT; ++i) g_finalSlots.slots[i] = dialog.m_keySlots[i];
  g_finalSlots.pressedCount = dialog.m_nPressedCount;
}

cli::RecordedKeys Slots() {
  if (vantor1::g_pLineTestDialog != nullptr) KeepFinalSlots(*vantor1::g_pLineTestDialog);
  cli::RecordedKeys keys;
  // The filled slots; the last one stands for no key.
  for (int i = 0; i < vantor1::FILLED_SLOT_COUNT; ++i) {
    const vantor1::KeySlot& slot = g_finalSlots.slots[i];
    cli::RecordedKey key;
    key.name = std::to_string(i);
    key.slot = i;
    key.code = static_cast<std::uint32_t>(vantor1::kSlotDefinitions[i].vkCode);
    key.rect[0] = slot.GetX();
    key.rect[1] = slot.GetY();
    key.rect[2] = slot.GetX() + slot.GetWidth();
    key.rect[3] = slot.GetY() + slot.GetHeight();
    key.pressed = slot.IsPressed();
    keys.keys.push_back(std::move(key));
  }
  keys.passed = g_finalSlots.pressedCount >= vantor1::PASS_KEY_COUNT;
  win32::ListMissingKeys(keys);
  return keys;
}

}  // namespace

int main(int argc, char** argv) {
  vantor1::g_pfnLineTestEnded = KeepFinalSlots;
  const win32::ProgramSpec program{"vantor1", false,
                                   [](harness::Hinstance instance, const std::u16string&) {
                                     return vantor1::RunLineTestProgram(instance);
                                   },
                                   Slots};
  return win32::RunnerMain(argc, argv, program);
}
