// The shared command line on both backends, with the host's file checks faked, and the report's
// keys as a backend without key events fills them.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/cli/run_plan.h"
#include "platform/runlayer/run_report.h"

namespace cli {

namespace {

const CommandLineProgram kVantor{"vantor", true};
const Backend kEmulator{"the emulated handset", false};
const Backend kDesktop{"the desktop's window system", true};

// Files in memory; records what the parser asked the host to check.
class FakeFiles : public RunFiles {
 public:
  runlayer::Result<std::string> readInput(const std::string& file) override {
    const auto it = files.find(file);
    if (it == files.end()) return runlayer::Problem{file, 0, "cannot be read"};
    return it->second;
  }
  bool exists(const std::string& file) override { return files.count(file) != 0; }
  std::string checkRunFiles(const std::vector<RunFile>& out,
                            const std::vector<RunFile>& in) override {
    outputs = out;
    inputs = in;
    return problem;
  }
  std::map<std::string, std::string> files;
  std::vector<RunFile> outputs;
  std::vector<RunFile> inputs;
  std::string problem;
};

std::string ErrorOf(const std::vector<std::string>& args, const Backend& backend) {
  FakeFiles files;
  const runlayer::Result<RunPlan> plan = ParseRunPlan(args, kVantor, backend, files);
  return plan ? "(no error)" : plan.problem().message();
}

TEST(SharedRunPlan, TheDesktopBackendRefusesWhatOnlyTheEmulatedHandsetHas) {
  const std::vector<std::vector<std::string>> emulatorOnly = {
      {"--scale", "2"},
      {"--keymap", "k.map"},
      {"--record", "r.keys"},
  };
  for (const auto& args : emulatorOnly) {
    EXPECT_EQ(ErrorOf(args, kDesktop), "vantor: " + args[0] +
                                           " needs the emulated handset; it is not supported here "
                                           "(see --help)");
    if (args[0] != "--keymap") {
      EXPECT_EQ(ErrorOf(args, kEmulator), "(no error)") << args[0];
    }
  }
  // The default RunFiles reads no keymap: only the emulator's window has one.
  EXPECT_EQ(ErrorOf({"--keymap", "k.map"}, kEmulator), "k.map: cannot be read");
  // A bad value is quoted printable on one line, whatever it holds.
  EXPECT_EQ(ErrorOf({"--chatter-ms", "\x1b[2J"}, kDesktop),
            "vantor: bad --chatter-ms '\\x1B[2J' (1..60000)");
  // Harmless on a real window system: accepted.
  EXPECT_EQ(ErrorOf({"--headless", "--chatter-ms", "90", "test"}, kDesktop), "(no error)");
  // Faults are injected around any backend's platform.
  EXPECT_EQ(ErrorOf({"--fault", "no-sound"}, kDesktop), "(no error)");

  const std::string desktop = UsageText(kVantor, kDesktop);
  EXPECT_NE(desktop.find("the desktop's window system"), std::string::npos);
  EXPECT_NE(desktop.find("Refused here"), std::string::npos);
  EXPECT_NE(desktop.find("Refused here (they need the emulated handset): --scale,"),
            std::string::npos);
  // The results are the run layer's, written on every backend.
  EXPECT_EQ(ErrorOf({"--junit", "j.xml", "--summary"}, kDesktop), "(no error)");
  EXPECT_NE(desktop.find("--junit FILE.xml"), std::string::npos);
  EXPECT_NE(desktop.find("hook-refused"), std::string::npos);
  EXPECT_NE(UsageText(kVantor, kEmulator).find("hook-refused"), std::string::npos);
}

TEST(SharedRunPlan, InputsAndOutputsGoThroughTheHostsChecks) {
  FakeFiles files;
  files.files["k.keys"] = "start-tick 7\nwait 400\nscreenshot a.png\nscreenshot a.png\n";
  files.files["p.reg"] = "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\Drivers]\r\n\"Dll\"=\"x\"\r\n";
  files.files["r.reg"] = "";
  const RunPlan plan = *ParseRunPlan(
      {"--keys", "k.keys", "--profile", "p.reg", "--registry", "r.reg", "--log", "run.log", "test"},
      kVantor, kDesktop, files);
  EXPECT_EQ(plan.startTick, 7u);  // the script's start-tick line
  EXPECT_TRUE(plan.startTickGiven);
  EXPECT_EQ(plan.profileText, files.files["p.reg"]);
  EXPECT_EQ(plan.registryText, std::optional<std::string>(""));
  ASSERT_EQ(files.outputs.size(), 4u);
  EXPECT_EQ(files.outputs[0].path, "a.png");
  EXPECT_TRUE(files.outputs[0].mayRepeat);  // a script's screenshots may share a file
  EXPECT_EQ(files.outputs[0].what, "k.keys:3: screenshot");
  EXPECT_EQ(files.outputs[2].what, "--registry");
  EXPECT_EQ(files.outputs[3].what, "--log");
  ASSERT_EQ(files.inputs.size(), 2u);
  EXPECT_EQ(files.inputs[1].what, "--profile");

  // The host's verdict stops the run; so does a bad .reg file, with its line.
  files.problem = "--log run.log: is not a plain file";
  const runlayer::Result<RunPlan> refused =
      ParseRunPlan({"--log", "run.log"}, kVantor, kDesktop, files);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.problem().message(), files.problem);
  files.problem.clear();
  files.files["bad.reg"] = "REGEDIT4\r\n[HKEY_NOWHERE\\x]\r\n";
  const runlayer::Result<RunPlan> bad =
      ParseRunPlan({"--profile", "bad.reg"}, kVantor, kDesktop, files);
  ASSERT_FALSE(bad) << "bad.reg accepted";
  EXPECT_EQ(bad.problem(),
            (runlayer::Problem{"bad.reg", 2, "unknown root key in 'HKEY_NOWHERE\\x'"}));
}

TEST(SharedReport, KeysWithoutTheirEventsLeaveTheEventFieldsOut) {
  runlayer::RunRecord record;
  record.exited = true;
  record.exitCode = 0;
  runlayer::RecordedKeys keys;
  runlayer::RecordedKey q;
  q.name = "Q";
  q.label = "Q";
  q.code = 81;
  q.count = 1;
  keys.keys.push_back(q);
  keys.passed = false;
  keys.missing = {"W"};
  record.keys = keys;
  std::string json = runlayer::ReportJson(record);
  EXPECT_NE(
      json.find("    {\"label\": \"Q\", \"code\": 81, \"rect\": [0, 0, 0, 0], \"count\": 1}\n"),
      std::string::npos)
      << json;
  EXPECT_NE(json.find("  \"missing\": [\"W\"],\n"), std::string::npos);
  EXPECT_EQ(json.find("key_events"), std::string::npos);

  record.keys->keys[0].events = runlayer::RecordedKey::Events{1, 100, 150, 0, false};
  record.keys->events = std::vector<runlayer::RecordedKeyEvent>{{100, 81, 0, true, false}};
  json = runlayer::ReportJson(record);
  EXPECT_NE(json.find("\"count\": 1, \"presses\": 1, \"first_tick\": 100, \"last_tick\": 150, "
                      "\"chatter\": 0, \"held\": false}"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("  \"key_events\": [\n    {\"tick\": 100, \"code\": 81, \"scan\": 0, "
                      "\"down\": true, \"consumed\": false}\n  ]\n"),
            std::string::npos)
      << json;
}

}  // namespace
}  // namespace cli
