// The host's files as the runner and the emulated handset use them (POSIX): inputs read with a
// size bound, outputs checked by the run layer's rules before a run and replaced atomically
// through one fixed-name temporary file beside the real target, and the lock that keeps two
// runs off one registry file.
//
// Every call into the host's file system that needs more than standard C++ lives here; the
// rules themselves are the run layer's (platform/runlayer/output_safety.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runlayer/host_info.h"
#include "platform/runlayer/output_safety.h"

namespace emu {

using runlayer::kMaxInputBytes;
using runlayer::RunFile;
using runlayer::TemporaryFileFor;

// The host's file calls under the run layer's output rules: lstat, readlink, access, and the
// device and inode as a file's identity.
runlayer::HostFiles& PosixFiles();

// The host's clock and name for JUnit files: time and gethostname.
runlayer::HostInfo& PosixHostInfo();

// Reads a whole input file, which must be a plain file (symbolic links followed) of at most
// maxBytes. On failure returns nullopt and sets *problem: "cannot be read", "is not a plain
// file", "is larger than 64 MiB".
std::optional<std::string> ReadInputFile(const std::string& path, std::uint64_t maxBytes,
                                         std::string* problem);

// The run layer's rules on this host (platform/runlayer/output_safety.h).
std::string CheckRunFiles(const std::vector<RunFile>& outputs, const std::vector<RunFile>& inputs);
std::string OutputProblem(const std::string& path);
std::string OutputTarget(const std::string& path);

// Replaces the target of path with bytes: written to its temporary file, flushed to the disk,
// then renamed over the target, which keeps its permissions. Refuses a target that is not a
// plain writable file. On failure returns false, sets *problem and leaves the target as it was.
bool ReplaceFile(const std::string& path, std::string_view bytes, std::string* problem);

// As ReplaceFile, with the bytes handed to `write` piece by piece by `content`, for an output
// too large to be held whole as well as the record it is made from.
using ContentWriter = std::function<void(const std::function<void(std::string_view)>& write)>;
bool ReplaceFileWith(const std::string& path, const ContentWriter& content, std::string* problem);

// An exclusive lock on a file for as long as this object lives; replace() keeps the lock on the
// new file. Another process locking the same path waits for it.
class LockedFile {
 public:
  // Locks the target of path, creating it empty when it does not exist. Waits up to waitMs for
  // another holder; nullptr with *problem "in use" when it still holds the file, or another
  // problem ("is not a plain file", ...).
  static std::unique_ptr<LockedFile> Lock(const std::string& path, std::uint32_t waitMs,
                                          std::string* problem);
  ~LockedFile();
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;

  const std::string& target() const { return target_; }
  // The locked file's bytes; nullopt and *problem as ReadInputFile.
  std::optional<std::string> read(std::uint64_t maxBytes, std::string* problem) const;
  // As ReplaceFile, for the locked file.
  bool replace(std::string_view bytes, std::string* problem);

 private:
  LockedFile(int fd, std::string target) : fd_(fd), target_(std::move(target)) {}
  int fd_;
  std::string target_;
};

}  // namespace emu
