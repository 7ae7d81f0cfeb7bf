// The Windows executables' entry: the emulator's command line (platform/cli), the backend
// installed as the platform, the program run on the real window system, a key script played
// as real input, and the same outputs as the emulator's (log, report, registry, screenshots).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harness/platform_types.h"
#include "platform/cli/run_plan.h"
#include "platform/runlayer/diagnostics.h"
#include "platform/runlayer/host_info.h"
#include "platform/runlayer/output_safety.h"
#include "platform/runlayer/run_report.h"

struct HKEY__;  // the desktop's key handle, without windows.h

namespace win32 {

struct ProgramSpec {
  const char* name;       // "vantor", "vantor1"
  bool readsCommandLine;  // vantor1 reads none
  // Runs the program on the platform already installed; returns its exit code.
  std::function<int(harness::Hinstance instance, const std::u16string& commandLine)> entry;
  // The program's key table as it stands (read once the program has returned, or while it waits
  // when the run is stopped), with the verdict; empty for a program without one.
  std::function<runlayer::ProgramInspection(const runlayer::RunTrace& trace)> inspect;
};

using cli::kExitStopped;
using cli::kExitUsage;
using runlayer::UsageError;

// args are the arguments after the executable's name. Reads and checks every input, checks
// every output; throws UsageError.
cli::RunPlan ParseRunPlan(const std::vector<std::string>& args, const ProgramSpec& program);
std::string UsageText(const ProgramSpec& program);

// The whole executable: returns the process's exit status.
int RunnerMain(int argc, char** argv, const ProgramSpec& program);

// ---- The desktop's files and registry (run_files.cpp) ----

// The host's checks for the shared parser: plain input files of at most 64 MiB, outputs that
// are plain files or not there yet in an existing folder, no two files of the run the same.
class DesktopFiles : public cli::RunFiles {
 public:
  std::string readInput(const std::string& file) override;
  bool exists(const std::string& file) override;
  std::string checkRunFiles(const std::vector<cli::RunFile>& outputs,
                            const std::vector<cli::RunFile>& inputs) override;
};

// The desktop's file calls under the run layer's rules (platform/runlayer/output_safety.h).
runlayer::HostFiles& DesktopHostFilesOf();
// The desktop's clock and computer name, for the JUnit file.
runlayer::HostInfo& DesktopHostInfoOf();

// Replaces the target of file (symbolic links followed) with bytes: written beside it as
// "<target>.tmp", flushed, then put in its place keeping its attributes and security. Refuses
// a target that is not a plain writable file. False with *problem set when it could not be,
// the target left as it was.
bool ReplaceOutputFile(const std::string& file, const std::string& bytes, std::string* problem);

// The run's own registry: for as long as it lives, the programs' root keys (and the .reg text
// applied and exported below) are private volatile keys of the desktop's current user
// ("HKEY_CURRENT_USER\\Software\\Vantor run PID\\HKEY_LOCAL_MACHINE", ...), deleted at the end,
// so that the desktop's own registry is left as it was found and no run sees another's values.
// Throws std::runtime_error when the keys cannot be made.
class PrivateRegistry {
 public:
  PrivateRegistry();
  ~PrivateRegistry();
  PrivateRegistry(const PrivateRegistry&) = delete;
  PrivateRegistry& operator=(const PrivateRegistry&) = delete;
  // Deletes the private keys now (before the process ends without unwinding).
  void close();

 private:
  HKEY__* store_ = nullptr;
  std::wstring name_;
};

// An exclusive lock on the --registry file for the run, as the emulator holds it: another run
// locking it waits.
class DesktopLockedFile {
 public:
  // Locks the target of path, creating it empty when it does not exist. Waits up to waitMs for
  // another holder; nullptr with *problem "in use" when it still holds the file, or another
  // problem.
  static std::unique_ptr<DesktopLockedFile> Lock(const std::string& path, std::uint32_t waitMs,
                                                 std::string* problem);
  ~DesktopLockedFile();
  DesktopLockedFile(const DesktopLockedFile&) = delete;
  DesktopLockedFile& operator=(const DesktopLockedFile&) = delete;
  // The locked file's bytes; nullopt with *problem when it cannot be read.
  std::optional<std::string> read(std::uint64_t maxBytes, std::string* problem) const;

 private:
  DesktopLockedFile(void* handle, std::string target)
      : handle_(handle), target_(std::move(target)) {}
  void* handle_;
  std::string target_;
};

// The handset's handle of a root key by its name ("HKEY_LOCAL_MACHINE", "HKLM", any case), null
// for another name; ToDesktopKey turns it into the desktop's.
harness::Hkey RootKeyNamed(std::u16string_view name);

// Applies a .reg file (already checked) to the desktop's registry: keys created or deleted,
// values set or deleted with their types and bytes. Throws std::runtime_error naming the file
// and the line the registry refused.
void ApplyRegText(const std::string& bytes, const std::string& file);

// The keys the programs use (the harness flags' and the keypad driver's), with their parents,
// as .reg text (UTF-8, CR LF) in the emulator's layout: keys and values in name order.
std::string ExportProgramKeys();

}  // namespace win32
