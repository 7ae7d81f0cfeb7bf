// The Windows executables' command line: the shared parser with the desktop backend's refusals
// and the desktop's file checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win32/runner/runner.h"

namespace win32 {
namespace {

namespace fs = std::filesystem;

const ProgramSpec kVantor{"vantor", true, {}};

class Folder {
 public:
  Folder() : path_(fs::temp_directory_path() / "vantor_win32_options") {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~Folder() { fs::remove_all(path_); }
  std::string file(const std::string& name, const std::string& content) const {
    std::ofstream(path_ / name, std::ios::binary) << content;
    return (path_ / name).string();
  }
  std::string path(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

std::string ErrorOf(const std::vector<std::string>& args) {
  try {
    ParseRunPlan(args, kVantor);
  } catch (const UsageError& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(RunOptions, TheEmulatorsOptionsThatMeanSomethingHere) {
  const Folder folder;
  const std::string keys = folder.file("k.keys", "wait 400\npress Q\nanswer ok\n");
  const std::string profile =
      folder.file("p.reg", "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\Drivers\\BuiltIn\\keypad]\r\n");
  const cli::RunPlan plan = ParseRunPlan({"--headless",
                                          "--keys",
                                          keys,
                                          "--profile",
                                          profile,
                                          "--registry",
                                          folder.path("r.reg"),
                                          "--screen",
                                          "240x400",
                                          "--start-tick",
                                          "9",
                                          "--until-ms=9000",
                                          "--log",
                                          folder.path("run.log"),
                                          "--report",
                                          folder.path("run.json"),
                                          "--screenshot",
                                          folder.path("end.png"),
                                          "--foreign-window",
                                          "PLW_APP:Plenwick",
                                          "test",
                                          "x"},
                                         kVantor);
  EXPECT_EQ(plan.script.actions.size(), 3u);
  EXPECT_FALSE(plan.profileText.empty());
  EXPECT_FALSE(plan.registryText.has_value());  // not there yet
  EXPECT_EQ(plan.screenWidth, 240);
  EXPECT_EQ(plan.startTick, 9u);
  EXPECT_TRUE(plan.startTickGiven);
  EXPECT_EQ(plan.untilMs, 9000u);
  ASSERT_EQ(plan.foreignWindows.size(), 1u);
  EXPECT_EQ(plan.foreignWindows[0].title, u"Plenwick");
  EXPECT_EQ(plan.commandLine, u"test x");
  EXPECT_FALSE(ParseRunPlan({}, kVantor).untilMsGiven);
  EXPECT_NE(UsageText(kVantor).find("Refused here"), std::string::npos);
}

TEST(RunOptions, BadOptionsAndFilesAreUsageErrorsNamingTheProblem) {
  const Folder folder;
  const std::string keys = folder.file("k.keys", "press Q\n");
  const std::string badKeys = folder.file("bad.keys", "wait 10\njump 3\n");
  const std::string badReg = folder.file("bad.reg", "REGEDIT4\r\n[HKEY_NOWHERE\\x]\r\n");
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      // The emulated handset's own options are refused, with a reason.
      {{"--fault", "sideways"}, "unknown --fault 'sideways'"},
      {{"--junit", folder.path("")}, "is a folder"},
      {{"--scale", "2"}, "--scale needs the emulated handset"},
      {{"--keymap", "k"}, "--keymap needs the emulated handset"},
      {{"--record", "r"}, "--record needs the emulated handset"},
      {{"--screen", "0x320"}, "bad --screen '0x320'"},
      {{"--until-ms", "4294967296"}, "bad --until-ms"},
      {{"--log", "a.log", "--log", "b.log"}, "--log given twice"},
      {{"--keys", badKeys}, "bad.keys:2:"},
      {{"--profile", badReg}, "bad.reg:2:"},
      {{"--keys", folder.path("none.keys")}, "none.keys: cannot be read"},
      {{"--keys", folder.path("")}, "is a folder"},
      {{"--log", folder.path("no-folder/run.log")}, "does not exist"},
      {{"--report", folder.path("")}, "is a folder"},
      // Two options naming one file, however spelled.
      {{"--keys", keys, "--log", keys}, "are the same file"},
      {{"--log", folder.path("x"), "--report", folder.path("./x")}, "are the same file"},
      {{"test", "--log", "x"}, "options go before the words"},
  };
  for (const auto& c : cases) {
    const std::string error = ErrorOf(c.args);
    EXPECT_NE(error.find(c.message), std::string::npos) << c.args[0] << ": " << error;
  }
}

}  // namespace
}  // namespace win32
