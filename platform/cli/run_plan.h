// The command line every backend's executables share: options, the key script, the .reg files
// to read and the outputs to write, parsed into a RunPlan before anything runs.
//
// One parser serves the emulator and the desktop backend. What differs between them sits behind
// two seams: RunFiles (the host's checks of input and output files) and the Backend description
// (which options mean something there).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runlayer/faulting_platform.h"
#include "platform/runlayer/key_script.h"
#include "platform/runlayer/output_safety.h"
#include "platform/runlayer/result.h"

namespace cli {

// Exit statuses besides the program's own exit code.
inline constexpr int kExitUsage = 2;        // bad options, script or .reg file
inline constexpr int kExitStopped = 3;      // still running at --until-ms
inline constexpr int kExitExpectation = 1;  // an expect line of the key script did not hold
inline constexpr int kExitGuestFault = 4;   // a handset executable's code faulted on the CPU

// How long a run waits for another run that holds its --registry file.
inline constexpr std::uint32_t kRegistryWaitMs = 10000;
inline constexpr std::uint32_t kDefaultChatterMs = 130;

// The handset misbehaving in one way for the whole run (--fault NAME), on every backend.
using Faults = runlayer::Faults;

struct ForeignWindowOption {
  std::u16string className;
  std::u16string title;
};

using runlayer::RunFile;

// The host's file checks, which only the backend can make (device and inode, permissions,
// locks). Each returns its problem as a value, with a complete message.
class RunFiles {
 public:
  virtual ~RunFiles() = default;
  // The bytes of an input file, which must be a plain file of a sane size.
  virtual runlayer::Result<std::string> readInput(const std::string& file) = 0;
  virtual bool exists(const std::string& file) = 0;
  // Every output writable, no two files of the run the same; the first problem, or empty.
  virtual std::string checkRunFiles(const std::vector<RunFile>& outputs,
                                    const std::vector<RunFile>& inputs) = 0;
  // .reg bytes checked so that the run never starts with a bad file; the default reads them.
  virtual runlayer::Result<void> checkRegText(const std::string& bytes, const std::string& file);
  // --keymap's text (a window of the emulator's); the default refuses the option.
  virtual runlayer::Result<void> readKeymap(const std::string& text, const std::string& file);
};

// What the executables run on.
struct Backend {
  const char* runsOn;  // "the emulated handset", for the usage text
  // The desktop backend: options that only the emulated handset can honour are refused.
  bool desktop = false;
};

struct CommandLineProgram {
  const char* name;       // "vantor", "vantor1"
  bool readsCommandLine;  // vantor1 reads none
};

struct RunPlan {
  bool help = false;
  bool headless = false;
  std::u16string commandLine;
  runlayer::KeyScript script;                      // empty without --keys
  std::string profileFile;                         // empty: none
  std::string profileText;                         // its bytes, already validated
  std::string registryFile;                        // empty: the registry lives in memory only
  std::optional<std::string> registryText;         // the file's bytes when it existed, validated
  std::uint32_t registryWaitMs = kRegistryWaitMs;  // for another run holding registryFile
  int screenWidth = 320;
  int screenHeight = 320;
  std::uint32_t startTick = 100000;
  bool startTickGiven = false;  // by --start-tick or the script's start-tick line
  std::uint32_t untilMs = 5000;
  std::vector<ForeignWindowOption> foreignWindows;
  std::string logFile;  // empty: standard error
  std::string screenshotFile;
  std::string reportFile;
  Faults faults;  // --fault NAME, repeatable
  std::uint32_t chatterMs = kDefaultChatterMs;
  bool summary = false;   // --summary: a short text summary on standard output
  std::string junitFile;  // --junit FILE
  // The window (without --headless).
  bool untilMsGiven = false;  // a window runs until it is closed unless --until-ms is given
  int scale = 0;              // --scale; 0: the largest that fits the desktop, at most 3
  std::string keymapFile;     // --keymap, read through RunFiles::readKeymap
  std::string recordFile;     // --record: the session as a key script
};

// args are the arguments after the executable's name. A bad option or input is the Problem the
// command line prints before it exits with kExitUsage; nothing has been written then.
runlayer::Result<RunPlan> ParseRunPlan(const std::vector<std::string>& args,
                                       const CommandLineProgram& program, const Backend& backend,
                                       RunFiles& files);
std::string UsageText(const CommandLineProgram& program, const Backend& backend);

// The device a run had, for names and summaries: "320x320", with the profile's name and the
// faults when given ("240x400 german no-sound").
std::string DeviceName(const RunPlan& plan);

}  // namespace cli
