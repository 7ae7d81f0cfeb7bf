#include "platform/emu/cpu/system_libraries.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "harness/platform_constants.h"
#include "platform/emu/cpu/tests/test_guest.h"
#include "platform/emu/device.h"
#include "platform/handset/system_api.h"
#include "tests/support/template_bytes.h"

namespace emu::cpu {
namespace {

namespace sys = handset::sys;

// The guest test program on a CPU, its calls to the system libraries made through the guest
// (InvokeArray), on a device of its own.
class SystemLibrariesTest : public ::testing::Test {
 protected:
  SystemLibrariesTest() : device(DeviceConfig{}), libs(cpu, device.platform()) {
    LoadTestGuest(cpu);
    libs.setInstance(kImageBase, device.programInstance());
    cpu.write32(data(kSendMessageVar), libs.resolve("coredll.dll", "SendMessageW"));
  }

  std::uint32_t data(Entry e) { return TestGuestEntry(cpu, e); }

  // The export called from guest code with these arguments.
  std::uint32_t call(const char* library, const char* name, std::vector<std::uint32_t> args) {
    const std::uint32_t fn = libs.resolve(library, name);
    EXPECT_NE(fn, 0u) << name;
    args.resize(12);
    const std::uint32_t array = guestBytes(args.data(), 48);
    const std::uint32_t r = cpu.call(TestGuestEntry(cpu, kInvokeArray), {fn, array});
    return r;
  }
  std::uint32_t core(const char* name, std::vector<std::uint32_t> args) {
    return call("coredll.dll", name, std::move(args));
  }
  std::uint32_t guestBytes(const void* bytes, std::size_t size) {
    const std::uint32_t at = libs.heap().allocate(static_cast<std::uint32_t>(size));
    cpu.write(at, bytes, static_cast<std::uint32_t>(size));
    return at;
  }
  std::uint32_t guestText(std::u16string_view text) {
    std::u16string s(text);
    return guestBytes(s.c_str(), (s.size() + 1) * 2);
  }
  std::u16string textAt(std::uint32_t address) {
    std::u16string s;
    for (char16_t c; cpu.read(address, &c, 2) && c != 0; address += 2) s += c;
    return s;
  }
  // A dialog of the guest's, its procedure the guest's DialogProc.
  std::uint32_t dialog() {
    const std::vector<std::uint8_t> t =
        test_support::DialogTemplate(harness::WS_POPUP | harness::WS_VISIBLE, u"Guest", 100, 80);
    return core("CreateDialogIndirectParamW",
                {kImageBase, guestBytes(t.data(), t.size()), 0, data(kDialogProc), 0x1234});
  }

  Device device;
  std::unique_ptr<Cpu> owned = NewCpu();
  Cpu& cpu = *owned;
  SystemLibraries libs;
};

TEST_F(SystemLibrariesTest, DialogFromGuestMemoryWithGuestProcedureAndStrings) {
  const std::uint32_t hwnd = dialog();
  ASSERT_NE(hwnd, 0u);
  EXPECT_EQ(cpu.read32(data(kInitParam)), 0x1234u);

  // The device sends WM_SETTEXT with its own copy of the text: the guest procedure reads it
  // from guest memory.
  EXPECT_EQ(core("SetWindowTextW", {hwnd, guestText(u"Hello, guest")}), 1u);
  EXPECT_EQ(textAt(data(kText)), u"Hello, guest");

  // WM_GETTEXT into a guest buffer, cut at its size.
  const std::uint32_t buffer = libs.heap().allocate(16);
  EXPECT_EQ(core("GetWindowTextW", {hwnd, buffer, 6}), 5u);
  EXPECT_EQ(textAt(buffer), u"Hello");

  // RECT written in place.
  const std::uint32_t rect = libs.heap().allocate(sizeof(sys::Rect));
  EXPECT_EQ(core("GetClientRect", {hwnd, rect}), 1u);
  harness::Rect host;
  device.platform().GetClientRect(reinterpret_cast<harness::Hwnd>(std::uintptr_t{hwnd}), &host);
  sys::Rect guest;
  cpu.read(rect, &guest, sizeof guest);
  EXPECT_EQ(guest.right, host.right);
  EXPECT_EQ(guest.bottom, host.bottom);
  EXPECT_GT(guest.right, 0);
}

TEST_F(SystemLibrariesTest, MsgTravelsInItsThirtyTwoBitLayout) {
  const std::uint32_t hwnd = dialog();
  EXPECT_EQ(core("PostMessageW", {hwnd, harness::WM_USER + 5, 7, 0xFFFFFFFDu}), 1u);
  const std::uint32_t msg = libs.heap().allocate(sizeof(sys::Msg));
  EXPECT_EQ(core("PeekMessageW", {msg, 0, harness::WM_USER + 5, harness::WM_USER + 5, 1}), 1u);
  sys::Msg m;
  cpu.read(msg, &m, sizeof m);
  EXPECT_EQ(m.hwnd, hwnd);
  EXPECT_EQ(m.message, harness::WM_USER + 5);
  EXPECT_EQ(m.wParam, 7u);
  EXPECT_EQ(m.lParam, -3);
  EXPECT_EQ(m.time, device.tick());

  const std::uint32_t before = cpu.read32(data(kMessageCount));
  core("DispatchMessageW", {msg});
  EXPECT_EQ(cpu.read32(data(kMessageCount)), before + 1);
  EXPECT_EQ(cpu.read32(data(kMessages) + 4 * (before % 64)), harness::WM_USER + 5);
}

// Guest SendMessageW -> device -> guest procedure -> guest SendMessageW ... 100 levels deep.
TEST_F(SystemLibrariesTest, CallbacksNestThroughTheDevice) {
  const std::uint32_t hwnd = dialog();
  core("SendMessageW", {hwnd, harness::WM_USER + 1, 100, 0});
  EXPECT_EQ(cpu.read32(data(kLevels)), 101u);
  EXPECT_EQ(cpu.deepestNesting(), 102);  // the call into the guest, then a level each

  // Without end: a stack overflow of the guest's, reported, before the host's stack runs out.
  EXPECT_THROW(core("SendMessageW", {hwnd, harness::WM_USER + 1, 1000000, 0}), RunStopped);
  ASSERT_TRUE(cpu.fault());
  EXPECT_NE(cpu.fault()->what.find("stack overflow"), std::string::npos) << cpu.fault()->what;
}

TEST_F(SystemLibrariesTest, PaintStructAndDrawingHandles) {
  const std::uint32_t hwnd = dialog();
  core("InvalidateRect", {hwnd, 0, 1});
  const std::uint32_t ps = libs.heap().allocate(sizeof(sys::PaintStruct));
  std::vector<std::uint8_t> junk(sizeof(sys::PaintStruct), 0xAB);
  cpu.write(ps, junk.data(), sizeof(sys::PaintStruct));
  const std::uint32_t dc = core("BeginPaint", {hwnd, ps});
  ASSERT_NE(dc, 0u);
  sys::PaintStruct p;
  cpu.read(ps, &p, sizeof p);
  EXPECT_EQ(p.hdc, dc);
  EXPECT_GT(p.rcPaint.right, 0);
  EXPECT_EQ(p.rgbReserved[31], 0);
  const std::uint32_t brush = core("CreateSolidBrush", {0x00FF0000});
  ASSERT_NE(brush, 0u);
  const sys::Rect r{0, 0, 4, 4};
  EXPECT_NE(core("FillRect", {dc, guestBytes(&r, sizeof r), brush}), 0u);
  EXPECT_EQ(core("EndPaint", {hwnd, ps}), 1u);
  EXPECT_EQ(core("DeleteObject", {brush}), 1u);
}

TEST_F(SystemLibrariesTest, HookRecordAndShellRequest) {
  const std::uint32_t module = core("LoadLibraryW", {guestText(u"coredll.dll")});
  ASSERT_NE(module, 0u);
  const std::uint32_t set = core("GetProcAddressW", {module, guestText(u"SetWindowsHookExW")});
  ASSERT_NE(set, 0u);
  std::vector<std::uint32_t> args{harness::WH_KEYBOARD_LL, data(kHookProc), kImageBase, 0};
  args.resize(12);
  const std::uint32_t hook =
      cpu.call(TestGuestEntry(cpu, kInvokeArray), {set, guestBytes(args.data(), 48)});
  ASSERT_NE(hook, 0u);
  device.keyDown(0x41, 0x1E);
  std::uint32_t seen[6];
  cpu.read(data(kHook), seen, sizeof seen);
  EXPECT_EQ(seen[0], static_cast<std::uint32_t>(harness::HC_ACTION));
  EXPECT_EQ(seen[1], harness::WM_KEYDOWN);
  EXPECT_EQ(seen[2], 0x41u);  // vkCode
  EXPECT_EQ(seen[3], 0x1Eu);  // scanCode
  EXPECT_EQ(seen[5], device.tick());
  EXPECT_EQ(libs.heap().liveBlocks(), 5u) << "the hook record's scratch block was given back";

  // SHInitDialog's request read from guest memory: without flags the dialog gets a menu bar.
  const std::uint32_t hwnd = dialog();
  const sys::ShInitDlgInfo info{0, hwnd, 0};
  EXPECT_EQ(call("aygshell.dll", "SHInitDialog", {guestBytes(&info, sizeof info)}), 1u);
  EXPECT_NE(call("aygshell.dll", "SHFindMenuBar", {hwnd}), 0u);
}

TEST_F(SystemLibrariesTest, DebugOutputFormattedFromGuestArguments) {
  std::u16string lines;
  device.setDebugSink([&](std::u16string_view line) { lines += line; });
  core("NKDbgPrintfW", {guestText(u"%s=%d [%04x] [%-4s] %u%%\r\n"), guestText(u"key"),
                        static_cast<std::uint32_t>(-12), 0xBEEF, guestText(u"ab"), 7});
  EXPECT_EQ(lines, u"key=-12 [beef] [ab  ] 7%\r\n");
}

TEST_F(SystemLibrariesTest, ExportTableAndBadArguments) {
  EXPECT_TRUE(SystemLibraries::Provides("COREDLL.DLL", "GetTickCount"));
  EXPECT_TRUE(SystemLibraries::Provides("aygshell.dll", "SHInitDialog"));
  EXPECT_FALSE(SystemLibraries::Provides("coredll.dll", "Foo"));
  EXPECT_FALSE(SystemLibraries::Provides("aygshell.dll", "GetTickCount"));
  for (const sys::Export& e : sys::kExports) {
    EXPECT_TRUE(SystemLibraries::Provides(e.library, e.name)) << e.library << "!" << e.name;
  }

  const std::uint32_t hwnd = dialog();
  EXPECT_THROW(core("SetWindowTextW", {hwnd, 0x40000000}), RunStopped);
  ASSERT_TRUE(cpu.fault());
  EXPECT_NE(Describe(*cpu.fault()).find("unterminated or unmapped string at 0x40000000"),
            std::string::npos)
      << Describe(*cpu.fault());
}

}  // namespace
}  // namespace emu::cpu
