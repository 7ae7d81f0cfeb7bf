// Line test: random key streams through both capture routes, with the pass checks they post.
// Whatever arrives, the count equals the number of pressed slots, the empty slot is never
// marked, and the four ring segments are marked only by a key-down of their code that reached
// the dialog (the hook consumes those codes unmarked).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "vantor1/tests/line_test_run.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// ringCodeReached[0] for code 33 (slots 52, 53), [1] for code 34 (slots 54, 55).
void CheckCount(const bool (&ringCodeReached)[2]) {
  const vantor1::LineTestDialog* d = vantor1::g_pLineTestDialog;
  if (d == nullptr) return;
  int pressed = 0;
  for (const auto& slot : d->m_keySlots) pressed += slot.IsPressed() ? 1 : 0;
  Check(d->m_nPressedCount == pressed);
  for (int ring = 52; ring <= 55; ++ring) {
    Check(!d->m_keySlots[ring].IsPressed() || ringCodeReached[(ring - 52) / 2]);
  }
  Check(!d->m_keySlots[vantor1::KEY_SLOT_COUNT - 1].IsPressed());
}

// Plays the input whenever the program waits and nothing is queued: three bytes per event
// (what, code, scan). Pass checks are queued and handled; the pass message is cancelled and
// acknowledged in turn. A subclass only to check the counts at every wait for a message.
class FuzzHandset : public harness::RecordingPlatform {
 public:
  FuzzHandset(const std::uint8_t* data, std::size_t size)
      : RecordingPlatform(Record::Off), data_(data), size_(size) {
    dialogManagerTakesNavigation = false;
    boxAnswers = {harness::BoxAnswer{harness::IDCANCEL}, harness::BoxAnswer{harness::IDOK}};
    repeatBoxAnswers = true;
    steps.push_back([this] { PlayUntilQueued(); });
  }

  int GetMessageW(harness::Msg* msg, harness::Hwnd window, std::uint32_t min,
                  std::uint32_t max) override {
    CheckCount(ringCodeReached_);
    return RecordingPlatform::GetMessageW(msg, window, min, max);
  }

 private:
  // Events until one reaches the dialog's queue (then again at the next wait) or the input ends.
  void PlayUntilQueued() {
    while (alive && pos_ + 3 <= size_) {
      const std::uint8_t what = data_[pos_];
      harness::KbdHookRecord record{data_[pos_ + 1], data_[pos_ + 2], 0, 0, 0};
      pos_ += 3;
      const std::uint32_t message = (what & 1) != 0 ? harness::WM_KEYUP : harness::WM_KEYDOWN;
      const bool viaHook = (what & 2) == 0;
      if (viaHook && installedHook != nullptr &&
          installedHook(what >> 4, message, reinterpret_cast<harness::Lparam>(&record)) != 0) {
        continue;
      }
      if (message == harness::WM_KEYDOWN &&
          PostMessageW(dialog, message, record.vkCode,
                       harness::Lparam(record.scanCode << 16 | 1))) {
        if (record.vkCode == 33 || record.vkCode == 34) ringCodeReached_[record.vkCode - 33] = true;
        CheckCount(ringCodeReached_);
        steps.push_back([this] { PlayUntilQueued(); });
        return;
      }
      CheckCount(ringCodeReached_);
    }
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  bool ringCodeReached_[2] = {false, false};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzHandset os(data, size);
  vantor1_test::RunLineTest(os);
  return 0;
}
