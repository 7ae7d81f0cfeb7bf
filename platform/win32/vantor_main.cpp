// vantor.exe: Vantor on the desktop's window system.
#include "harness/platform_constants.h"
#include "harness/wide_text.h"
#include "platform/win32/runner/runner.h"
#include "vantor/test_run.h"
#include "vantor/test_state.h"

namespace {

// The key table as the run left it: the test state lives for the process.
cli::RecordedKeys KeyTable() {
  const vantor::KeyTable& table = vantor::testState.keyTable;
  cli::RecordedKeys keys;
  for (std::uint32_t i = 0; i < table.keyCount(); ++i) {
    const vantor::KeyTableEntry& entry = table.keyAt(i);
    cli::RecordedKey key;
    key.label = harness::Utf16ToUtf8(entry.label);
    const bool blank = key.label->find_first_not_of(' ') == std::string::npos;
    // A key drawn without text (the navigation pad's) goes by its key script name, "UP".
    key.name = blank ? cli::VirtualKeyName(entry.virtualKey) : *key.label;
    key.code = entry.virtualKey;
    const harness::Rect rect = vantor::KeyTable::keyRect(entry);
    key.rect[0] = rect.left;
    key.rect[1] = rect.top;
    key.rect[2] = rect.right;
    key.rect[3] = rect.bottom;
    key.count = entry.pressCount;
    keys.keys.push_back(std::move(key));
  }
  keys.passed = vantor::testState.passed != 0;
  win32::ListMissingKeys(keys);
  return keys;
}

}  // namespace

int main(int argc, char** argv) {
  const win32::ProgramSpec program{
      "vantor", true,
      [](harness::Hinstance instance, const std::u16string& commandLine) {
        return vantor::vantorMain(instance, nullptr, commandLine.c_str(), harness::SW_SHOW);
      },
      KeyTable};
  return win32::RunnerMain(argc, argv, program);
}
