// Handset faults injected into a run (the core library, the hook, registry writes, sound) by the
// run layer's decorator around the device's platform, as the runner does; what a stopped run
// leaves to be seen, and the task bar coming back with the end of full screen.
#include <gtest/gtest.h>

#include "harness/key_hook.h"
#include "harness/registry_protocol.h"
#include "platform/emu/tests/device_test_support.h"
#include "platform/runlayer/faulting_platform.h"

namespace emu::test {
namespace {

using namespace harness;
using runlayer::Faults;

Lresult SwallowAll(int, Wparam, Lparam) { return 1; }

class FaultsTest : public ::testing::Test {
 protected:
  ~FaultsTest() override { g_log = nullptr; }

  Device& Start(const Faults& faults) {
    faulting_.reset();
    emu_.emplace(DeviceConfig{});
    faulting_.emplace(emu_->platform(), faults);
    emu_->setInstalledPlatform(&*faulting_);
    g_log = &log_;
    SetPlatform(&*faulting_);
    return *emu_;
  }
  // The platform the program sees: the device's, behind the faults.
  Platform& p() { return *faulting_; }

  Hwnd Dialog() {
    tmpl_.push_back(DialogTemplate(WS_POPUP | WS_VISIBLE, u"Test", 100, 80));
    return p().CreateDialogIndirectParamW(emu_->programInstance(), tmpl_.back().data(), nullptr,
                                          &LoggingDlgProc, 0);
  }

  Log log_;
  std::optional<Device> emu_;
  std::optional<runlayer::FaultingPlatform> faulting_;
  std::vector<std::vector<std::uint8_t>> tmpl_;
};

TEST_F(FaultsTest, HookFaultsStopTheBindingAtTheirStep) {
  struct Case {
    const char* name;
    Faults faults;
    bool installed;
    int librariesWhileInstalled;
  };
  const Case cases[] = {
      {"none", {}, true, 1},
      {"no-core-library", {.noCoreLibrary = true}, false, 0},
      {"no-hook-functions", {.noHookFunctions = true}, false, 1},
      {"hook-refused", {.hookRefused = true}, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Device& e = Start(c.faults);
    Hwnd d = Dialog();
    KeyHookBinding binding;
    EXPECT_EQ(InstallKeyHook(binding, e.programInstance(), &SwallowAll), c.installed);
    EXPECT_EQ(e.installedHooks(), c.installed ? 1u : 0u);
    EXPECT_EQ(e.loadedLibraries(), c.librariesWhileInstalled);
    // Without the hook the key reaches the focused window.
    e.keyDown('Q');
    Msg m{};
    EXPECT_EQ(p().PeekMessageW(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, 1), c.installed ? 0 : 1);
    EXPECT_EQ(m.hwnd, c.installed ? nullptr : d);
    EXPECT_TRUE(RemoveKeyHook(binding));
    EXPECT_EQ(e.installedHooks(), 0u);
    EXPECT_EQ(e.loadedLibraries(), 0);
  }
}

TEST_F(FaultsTest, FailedRegistryWritesChangeNothingAndAreNotRecorded) {
  Device& e = Start({.registryWritesFail = true});
  Registry& reg = e.registry();
  reg.createKey(u"HKEY_LOCAL_MACHINE\\Existing");
  reg.set(u"HKEY_LOCAL_MACHINE\\Existing", u"Value", std::uint32_t{1});
  e.run([&] {
    Hkey key = nullptr;
    // An existing key still opens; a missing one is not created.
    EXPECT_EQ(p().RegCreateKeyExW(RootLocalMachine(), u"Missing", 0, u"", 0, KEY_WRITE, nullptr,
                                  &key, nullptr),
              5);
    EXPECT_FALSE(reg.keyExists(u"HKEY_LOCAL_MACHINE\\Missing"));
    EXPECT_EQ(p().RegCreateKeyExW(RootLocalMachine(), u"Existing", 0, u"", 0, KEY_WRITE, nullptr,
                                  &key, nullptr),
              ERROR_SUCCESS);
    const std::uint8_t two[4] = {2, 0, 0, 0};
    EXPECT_EQ(p().RegSetValueExW(key, u"Value", 0, REG_DWORD, two, 4), 5);
    EXPECT_EQ(p().RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(p().RegistrySetDWORD(RootLocalMachine(), u"Existing", u"Value", 3), 5);
    EXPECT_FALSE(SetRegistryDword(RootLocalMachine(), u"Existing", u"Value", 4));
    EXPECT_FALSE(SetRegistryDword(RootLocalMachine(), u"Missing", u"Value", 4));
    return 0;
  });
  EXPECT_EQ(reg.get(u"HKEY_LOCAL_MACHINE\\Existing", u"Value"), RegistryValue{std::uint32_t{1}});
  EXPECT_TRUE(e.record().registryWrites.empty());
}

TEST_F(FaultsTest, NoSoundPlaysNothing) {
  for (const bool noSound : {false, true}) {
    SCOPED_TRACE(noSound);
    Device& e = Start({.noSound = noSound});
    e.run([&] { return p().PlaySoundW(u"beep.wav", nullptr, SND_ASYNC) != 0 ? 1 : 0; });
    EXPECT_EQ(e.record().soundsPlayed, noSound ? 0 : 1);
  }
}

// Destroys the dialog as the program unwinds from the stop, as a dialog object going out of
// scope does.
struct DestroyOnUnwind {
  Device& e;
  Hwnd d;
  ~DestroyOnUnwind() { e.platform().DestroyWindow(d); }
};

// An input source that ends the run at its first turn, as a failed script line does.
class EndingSource : public InputSource {
 public:
  InputStep next(Device&) override { return InputStep::StopRun; }
};

TEST_F(FaultsTest, AStoppedRunShowsTheHandsetAsItWasWhenItStopped) {
  for (const bool bySource : {false, true}) {
    SCOPED_TRACE(bySource ? "ended by the input source" : "idle limit");
    Device& e = Start({});
    EndingSource ending;
    if (bySource) e.setInputSource(&ending);
    const ColorRef red = 0x000000FF;
    const RunResult r = e.run([&] {
      Hwnd d = Dialog();
      DestroyOnUnwind guard{e, d};
      p().SHFullScreen(d, SHFS_HIDETASKBAR);
      Msg m;
      while (p().PeekMessageW(&m, nullptr, 0, 0, 1)) p().DispatchMessageW(&m);
      Hdc dc = p().GetDC(d);
      Hbrush brush = p().CreateSolidBrush(red);
      const Rect all{0, 0, 200, 160};
      p().FillRect(dc, &all, brush);
      p().DeleteObject(brush);
      p().ReleaseDC(d, dc);
      while (p().GetMessageW(&m, nullptr, 0, 0)) p().DispatchMessageW(&m);
      return 0;
    });
    ASSERT_FALSE(r.exited);
    EXPECT_EQ(e.screen().at(50, 50), red);
    ASSERT_TRUE(e.foreground());
    EXPECT_EQ(e.foreground()->title, u"Test");
    EXPECT_FALSE(e.taskBarVisible());
    EXPECT_TRUE(e.sipButtonVisible());
  }
}

TEST_F(FaultsTest, TheTaskBarComesBackWhenItsFullScreenWindowGoes) {
  Device& e = Start({});
  Hwnd full = Dialog();
  Hwnd other = Dialog();
  p().SHFullScreen(full, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON);
  p().DestroyWindow(other);
  EXPECT_FALSE(e.taskBarVisible());
  p().DestroyWindow(full);
  EXPECT_TRUE(e.taskBarVisible());
  EXPECT_FALSE(e.sipButtonVisible());  // the input-panel button is the program's to restore
}

// Host problems come back in the run's result, and the device prints nothing itself.
TEST(HostFaultsTest, ComeBackInTheRunResult) {
  static const std::uint8_t kTruncated[] = {0x40, 0, 0, 0, 0x20, 0, 0, 0, 0xFF, 0xFF};
  struct Case {
    const char* name;
    std::span<const std::uint8_t> resources;
    std::string fontFile;
    bool runs;
    std::vector<HostFault> faults;
  };
  const Case cases[] = {
      {"none", {}, "", true, {}},
      {"malformed resources: refused",
       kTruncated,
       "",
       false,
       {{{{},
          0,
          "program resources cannot be read: resource entry at offset 0: the header size is "
          "invalid"},
         true}}},
      {"missing font: text is not drawn",
       {},
       "/nonexistent/font.ttf",
       true,
       {{{{},
          0,
          "emu: cannot load font \"/nonexistent/font.ttf\": not a readable font file; text will "
          "not be drawn"},
         false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceConfig config;
    config.resources = c.resources;
    config.fontFile = c.fontFile;
    Device e(config);
    bool ran = false;
    testing::internal::CaptureStderr();
    const RunResult r = e.run([&] {
      ran = true;
      Hdc dc = e.platform().GetDC(nullptr);
      Rect line{0, 0, 100, 20};
      e.platform().DrawTextW(dc, u"text", -1, &line, 0);
      e.platform().ReleaseDC(nullptr, dc);
      return 0;
    });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(ran, c.runs);
    EXPECT_EQ(r.exited, c.runs);
    EXPECT_EQ(r.faults, c.faults);
    EXPECT_EQ(e.faults(), c.faults);
  }
}

}  // namespace
}  // namespace emu::test
