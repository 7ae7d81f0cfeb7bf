// The handset executables on the emulated handset, end to end: build/bin/handset runs the files
// the handset build makes (VANTOR_HANDSET_BIN_DIR, scripts/build-handset.sh) and must give what
// the built-in programs give; damaged files are refused before anything is written; a fault in
// guest code ends the run with its own status, the outputs written as far as the run went.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/emu/cpu/handset_executable.h"
#include "platform/pe/pe_format.h"
#include "platform/pe/pe_reader.h"
#include "tests/e2e_support.h"

namespace {

namespace fs = std::filesystem;
using e2e::ReadFile;
using e2e::RunProgram;
using e2e::ScratchDir;

const fs::path kHandsetBin = VANTOR_HANDSET_BIN_DIR;
const fs::path kSource = VANTOR_SOURCE_DIR;

std::vector<std::uint8_t> Bytes(const fs::path& p) {
  const std::string s = ReadFile(p);
  return {s.begin(), s.end()};
}

void Write(const fs::path& p, const std::vector<std::uint8_t>& b) {
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

using pe::Get32;
using pe::Put16;

// The stored checksum made right again after a change.
void Reseal(std::vector<std::uint8_t>& b) {
  const std::size_t at = *pe::CheckSumOffset(b);
  for (int i = 0; i < 4; ++i) b[at + i] = 0;
  const std::uint32_t sum = pe::ComputeCheckSum(b, at);
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(sum >> (8 * i));
}

class HandsetExecutables : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kHandsetBin / "vantor.exe") || !fs::exists(kHandsetBin / "vantor1.exe")) {
      GTEST_SKIP() << "no handset executables in " << kHandsetBin
                   << " (build them with scripts/build-handset.sh)";
    }
  }
};

struct PassCase {
  const char* what;
  const char* program;
  std::vector<std::string> args;  // besides the outputs
  int status;                     // of both runs
};

// Every file each run writes, the report's per-key fields included: Vantor's key table read
// after the run, Vantor1's slots read as its dialog ends (a pass) and from the dialog still
// standing (a run stopped before the pass).
TEST_F(HandsetExecutables, RunsGiveWhatTheBuiltInProgramsGive) {
  const std::string keys = (kSource / "scripts/keys").string();
  const PassCase runs[] = {
      {"Vantor's full pass",
       "vantor",
       {"--keys", keys + "/vantor-full-pass.keys", "--foreign-window", "PLW_APP:Plenwick", "test"},
       0},
      {"Vantor1's full pass",
       "vantor1",
       {"--keys", keys + "/vantor1-full-pass.keys", "--profile",
        (kSource / "profiles/loopback-requested.reg").string()},
       0},
      {"Vantor1 stopped one key short, its dialog standing",
       "vantor1",
       // Its expect lines (stopped, not passed, the one key missing) met: status 0.
       {"--keys", (kSource / "scenarios/vantor1-one-key-short.keys").string(), "--until-ms",
        "1000"},
       0},
  };
  for (const PassCase& run : runs) {
    SCOPED_TRACE(run.what);
    ScratchDir builtIn("handset_builtin"), onCpu("handset_cpu");
    std::vector<std::string> outputs{"--headless", "--log",        "run.log",
                                     "--report",   "run.json",     "--registry",
                                     "reg.reg",    "--screenshot", "end.png"};
    std::vector<std::string> args = outputs;
    args.insert(args.end(), run.args.begin(), run.args.end());
    ASSERT_EQ(RunProgram(builtIn.path(), run.program, args), run.status)
        << ReadFile(builtIn.path() / "stderr.txt");
    std::vector<std::string> exeArgs{"--exe",
                                     (kHandsetBin / (std::string(run.program) + ".exe")).string()};
    exeArgs.insert(exeArgs.end(), args.begin(), args.end());
    ASSERT_EQ(RunProgram(onCpu.path(), "handset", exeArgs), run.status)
        << ReadFile(onCpu.path() / "stderr.txt");
    // The report must hold the per-key fields, so that comparing it compares them.
    const auto report = nlohmann::json::parse(ReadFile(onCpu.path() / "run.json"));
    ASSERT_TRUE(report.contains("keys") && report.contains("passed")) << report.dump(1);
    // Every file the run wrote (the script's screenshots too), byte for byte.
    for (const auto& entry : fs::directory_iterator(builtIn.path())) {
      const std::string name = entry.path().filename().string();
      if (name == "stderr.txt") continue;
      SCOPED_TRACE(name);
      ASSERT_TRUE(fs::exists(onCpu.path() / name));
      EXPECT_TRUE(ReadFile(entry.path()) == ReadFile(onCpu.path() / name))
          << (name == "run.json" ? ReadFile(onCpu.path() / name) : "");
    }
  }
}

// Damaged or foreign files: refused with a message, nothing read further.
TEST_F(HandsetExecutables, LoaderRefusesWhatTheHandsetCouldNotRun) {
  const std::vector<std::uint8_t> good = Bytes(kHandsetBin / "vantor.exe");
  std::string error;
  ASSERT_TRUE(emu::cpu::HandsetExecutable::Parse(good, "vantor.exe", &error)) << error;
  const std::size_t peAt = Get32(good, pe::kDosLfanewOffset);
  const std::size_t fileHeader = peAt + 4;
  const std::size_t optional = fileHeader + pe::kFileHeaderSize;

  // An import renamed to one the handset lacks (same length, so nothing else moves).
  std::vector<std::uint8_t> unknownImport = good;
  const std::string tick = "GetTickCount";
  const auto at = std::search(unknownImport.begin(), unknownImport.end(), tick.begin(), tick.end());
  ASSERT_NE(at, unknownImport.end());
  *(at + 11) = 'X';
  Reseal(unknownImport);

  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    const char* message;
  };
  const Case cases[] = {
      {"desktop ARM", [&](auto& b) { Put16(b, fileHeader + pe::kFileMachine, 0x1C4); },
       "vantor.exe: not a handset executable: machine 0x01C4"},
      {"x86", [&](auto& b) { Put16(b, fileHeader + pe::kFileMachine, 0x14C); },
       "vantor.exe: not a handset executable: machine 0x014C"},
      {"desktop subsystem", [&](auto& b) { Put16(b, optional + pe::kOptSubsystem, 2); },
       "vantor.exe: not a handset executable: subsystem 2"},
      {"a library",
       [&](auto& b) {
         Put16(b, fileHeader + pe::kFileCharacteristics,
               pe::kExecutableImage | pe::k32BitMachine | pe::kDll);
       },
       "vantor.exe: not a handset executable: not marked as an executable program"},
      {"truncated", [&](auto& b) { b.resize(peAt + 10); }, "vantor.exe: not a handset executable"},
      {"not a PE", [&](auto& b) { b[0] = 'X'; }, "vantor.exe: not a handset executable"},
      {"unknown import", [&](auto& b) { b = unknownImport; },
       "vantor.exe imports coredll.dll!GetTickCounX, which this handset does not provide"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> b = good;
    c.damage(b);
    if (b.size() > 0x200) Reseal(b);
    error.clear();
    EXPECT_FALSE(emu::cpu::HandsetExecutable::Parse(b, "vantor.exe", &error));
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
  }

  // From the command line: exit 2, the message on standard error, no output written.
  ScratchDir dir("handset_refused");
  Write(dir.path() / "vantor.exe", unknownImport);
  EXPECT_EQ(RunProgram(dir.path(), "handset",
                       {"--exe", "vantor.exe", "--headless", "--log", "run.log", "--report",
                        "run.json", "test"}),
            2);
  EXPECT_NE(ReadFile(dir.path() / "stderr.txt")
                .find("vantor.exe imports coredll.dll!GetTickCounX, which this handset does not "
                      "provide"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(dir.path() / "run.log"));
  EXPECT_FALSE(fs::exists(dir.path() / "run.json"));
}

// An undefined instruction planted at the start of Vantor's key-up handler: the first key-up
// stops the run; the outputs hold what happened before it.
TEST_F(HandsetExecutables, GuestFaultStopsTheRunWithItsOwnStatus) {
  std::vector<std::uint8_t> b = Bytes(kHandsetBin / "vantor.exe");
  std::ifstream mapFile(kHandsetBin / "vantor.symbols.json");
  const nlohmann::json map = nlohmann::json::parse(mapFile);
  std::uint32_t onKeyUp = 0;
  for (const nlohmann::json& s : map.at("symbols")) {
    if (s.at("demangled").get<std::string>().starts_with("vantor::OnKeyUp(")) {
      onKeyUp = s.at("address").get<std::uint32_t>();
    }
  }
  ASSERT_NE(onKeyUp, 0u);
  const pe::ReadResult read = pe::Read(b);
  ASSERT_TRUE(read.image) << read.error;
  const std::uint32_t rva = onKeyUp - 0x10000;
  const pe::Section* text = read.image->sectionAt(rva);
  ASSERT_NE(text, nullptr);
  const std::size_t at = text->rawOffset + (rva - text->virtualAddress);
  const std::uint32_t udf = 0xE7F000F0;
  for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<std::uint8_t>(udf >> (8 * i));
  Reseal(b);

  ScratchDir dir("handset_fault");
  Write(dir.path() / "vantor.exe", b);
  fs::copy_file(kHandsetBin / "vantor.symbols.json", dir.path() / "vantor.symbols.json");
  const std::string keys = (kSource / "scripts/keys/vantor-full-pass.keys").string();
  EXPECT_EQ(RunProgram(dir.path(), "handset",
                       {"--exe", "vantor.exe", "--headless", "--keys", keys, "--log", "run.log",
                        "--report", "run.json", "--screenshot", "end.png", "test"}),
            4);
  char address[16];
  std::snprintf(address, sizeof address, "0x%08x", onKeyUp);
  EXPECT_NE(ReadFile(dir.path() / "stderr.txt")
                .find(std::string("vantor.exe: stopped by a CPU fault: undefined instruction at ") +
                      address),
            std::string::npos)
      << ReadFile(dir.path() / "stderr.txt");
  // The program started, drew its keyboard and saw the first key go down; then nothing more.
  const std::string log = ReadFile(dir.path() / "run.log");
  EXPECT_NE(log.find("[Vantor] - V["), std::string::npos);
  EXPECT_EQ(log.find("All Button Pressed"), std::string::npos);
  EXPECT_TRUE(fs::exists(dir.path() / "end.png"));
  const auto report = nlohmann::json::parse(ReadFile(dir.path() / "run.json"));
  EXPECT_EQ(report.at("stopped"), true);
}

}  // namespace
