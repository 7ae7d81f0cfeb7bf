// The Windows runner's own work on the desktop: .reg text applied to the real registry and the
// programs' keys exported back, the program's registry writes recorded for the report, and
// outputs replaced whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "platform/win32/desktop.h"
#include "platform/win32/runner/runner.h"
#include "platform/win32/win32_platform.h"

namespace win32 {
namespace {

const harness::Hkey kLocalMachine =
    reinterpret_cast<harness::Hkey>(static_cast<std::uintptr_t>(0x80000002u));

class ProgramKeys : public ::testing::Test {
 protected:
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }
  static void Clear() {
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"System\\State\\Corvane");
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Drivers\\BuiltIn\\keypad");
  }
};

TEST_F(ProgramKeys, AProfileAppliedIsExportedBackInTheEmulatorsLayout) {
  ASSERT_TRUE(
      ApplyRegText("Windows Registry Editor Version 5.00\r\n\r\n"
                   "[HKEY_LOCAL_MACHINE\\System\\State\\Corvane\\Phone]\r\n"
                   "\"TRV_Country\"=dword:0000000b\r\n"
                   "\"Gone\"=dword:1\r\n"
                   "\"Gone\"=-\r\n"
                   "[HKLM\\System\\State\\Corvane\\Old]\r\n"
                   "[-HKLM\\System\\State\\Corvane\\Old]\r\n"
                   "[HKEY_LOCAL_MACHINE\\Drivers\\BuiltIn\\keypad]\r\n"
                   "\"Dll\"=\"keypad_QUARN_0407.Dll\"\r\n"
                   "\"Bytes\"=hex:01,02\r\n",
                   "german.reg"));
  EXPECT_EQ(ExportProgramKeys(),
            "Windows Registry Editor Version 5.00\r\n\r\n"
            "[HKEY_LOCAL_MACHINE\\Drivers]\r\n\r\n"
            "[HKEY_LOCAL_MACHINE\\Drivers\\BuiltIn]\r\n\r\n"
            "[HKEY_LOCAL_MACHINE\\Drivers\\BuiltIn\\keypad]\r\n"
            "\"Bytes\"=hex:01,02\r\n"
            "\"Dll\"=\"keypad_QUARN_0407.Dll\"\r\n\r\n"
            "[HKEY_LOCAL_MACHINE\\System]\r\n\r\n"
            "[HKEY_LOCAL_MACHINE\\System\\State]\r\n\r\n"
            "[HKEY_LOCAL_MACHINE\\System\\State\\Corvane]\r\n\r\n"
            "[HKEY_LOCAL_MACHINE\\System\\State\\Corvane\\Phone]\r\n"
            "\"TRV_Country\"=dword:0000000b\r\n\r\n");
  // A deleted key takes its values along; nothing of the programs' left: the header alone.
  ASSERT_TRUE(
      ApplyRegText("REGEDIT4\r\n[-HKEY_LOCAL_MACHINE\\System\\State\\Corvane]\r\n"
                   "[-HKEY_LOCAL_MACHINE\\Drivers\\BuiltIn\\keypad]\r\n",
                   "reset.reg"));
  EXPECT_EQ(ExportProgramKeys().find("Corvane"), std::string::npos);
  EXPECT_EQ(ExportProgramKeys().find("keypad"), std::string::npos);
}

TEST_F(ProgramKeys, TheProgramsWritesAreRecordedWithFullPathsAndTicks) {
  Win32Config config;
  config.startTick = 100000;
  Win32Platform backend(config);
  harness::Hkey key = nullptr;
  ASSERT_EQ(backend.RegCreateKeyExW(kLocalMachine, u"System\\State\\Corvane\\LCDTest", 0, nullptr,
                                    0, KEY_WRITE, nullptr, &key, nullptr),
            0);
  const std::uint32_t one = 1;
  EXPECT_EQ(backend.RegSetValueExW(key, u"Vantor", 0, REG_DWORD,
                                   reinterpret_cast<const std::uint8_t*>(&one), 4),
            0);
  const char16_t text[] = u"x";
  EXPECT_EQ(backend.RegSetValueExW(key, u"Text", 0, REG_SZ,
                                   reinterpret_cast<const std::uint8_t*>(text), sizeof text),
            0);
  backend.RegCloseKey(key);
  EXPECT_EQ(
      backend.RegistrySetDWORD(kLocalMachine, u"System\\State\\Corvane\\LCDTest", u"Vantor", 0), 0);
  // Into a key that is not there: refused, and not a write.
  EXPECT_NE(backend.RegistrySetDWORD(kLocalMachine, u"System\\State\\Corvane\\None", u"V", 1), 0);

  const runlayer::RunRecord record = backend.recordSnapshot();
  ASSERT_EQ(record.registryWrites.size(), 3u);
  const std::u16string path = u"HKEY_LOCAL_MACHINE\\System\\State\\Corvane\\LCDTest";
  EXPECT_EQ(record.registryWrites[0].key, path);
  EXPECT_EQ(record.registryWrites[0].name, u"Vantor");
  EXPECT_EQ(record.registryWrites[0].value, (std::variant<std::uint32_t, std::u16string>(1u)));
  EXPECT_EQ(record.registryWrites[1].value,
            (std::variant<std::uint32_t, std::u16string>(std::u16string(u"x"))));
  EXPECT_EQ(record.registryWrites[2].key, path);
  EXPECT_EQ(record.registryWrites[2].value, (std::variant<std::uint32_t, std::u16string>(0u)));
  // The program's clock starts at --start-tick and runs in real time.
  EXPECT_GE(record.registryWrites[0].tick, 100000u);
  EXPECT_LT(record.registryWrites[0].tick, 160000u);
}

// A shown message box is in the record before it is answered (a run stopped meanwhile reports
// it), and another thread can find its window to answer it.
Win32Platform* g_boxBackend = nullptr;
std::size_t g_recordedWhileShown = 0;
bool g_answeredUnanswered = false;

void CALLBACK AnswerTheBox(HWND, UINT, UINT_PTR timer, DWORD) {
  const harness::Hwnd box = g_boxBackend->shownMessageBox();
  if (box == nullptr) return;  // not made yet: the next tick
  ::KillTimer(nullptr, timer);
  const runlayer::RunRecord record = g_boxBackend->recordSnapshot();
  g_recordedWhileShown = record.messageBoxes.size();
  g_answeredUnanswered = !record.messageBoxes.empty() && !record.messageBoxes[0].answer;
  // Posted from another thread, as the script's player does.
  std::thread([box] { ::PostMessageW(ToHwnd(box), WM_COMMAND, IDCANCEL, 0); }).join();
}

TEST(RunnerMessageBox, RecordedWhileShownAndAnsweredThroughItsWindow) {
  Win32Platform backend{Win32Config{}};
  g_boxBackend = &backend;
  EXPECT_EQ(backend.shownMessageBox(), nullptr);
  ::SetTimer(nullptr, 0, 50, &AnswerTheBox);
  EXPECT_EQ(backend.MessageBoxW(nullptr, u"You've just passed the test", u"Vantor", MB_OKCANCEL),
            IDCANCEL);
  EXPECT_EQ(g_recordedWhileShown, 1u);
  EXPECT_TRUE(g_answeredUnanswered);
  ASSERT_EQ(backend.record().messageBoxes.size(), 1u);
  EXPECT_EQ(backend.record().messageBoxes[0].answer, IDCANCEL);
  EXPECT_EQ(backend.record().messageBoxes[0].text, u"You've just passed the test");
  EXPECT_FALSE(backend.messageBoxShown());
  EXPECT_EQ(backend.shownMessageBox(), nullptr);
}

TEST(RunnerOutputs, AnOutputIsReplacedWholeWithNoTemporaryFileLeft) {
  namespace fs = std::filesystem;
  const fs::path file = fs::temp_directory_path() / "vantor_runner_output.txt";
  std::ofstream(file, std::ios::binary) << "old content, longer than the new";
  const runlayer::Result<void> written = ReplaceOutputFile(file.string(), "new");
  ASSERT_TRUE(written) << written.problem().message();
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new");
  EXPECT_FALSE(fs::exists(fs::path(file) += ".tmp"));
  in.close();
  fs::remove(file);
  const std::string nowhere = (fs::temp_directory_path() / "no-such-folder" / "x").string();
  const runlayer::Result<void> refused = ReplaceOutputFile(nowhere, "x");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.problem().file, nowhere);
  EXPECT_EQ(refused.problem().what.rfind("cannot create", 0), 0u) << refused.problem().what;
}

}  // namespace
}  // namespace win32
