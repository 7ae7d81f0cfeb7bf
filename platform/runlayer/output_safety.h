// The promises a run keeps about its files, stated once for every backend's runner: inputs are
// plain files of a sane size; an output is written only where a plain writable file of ours is
// or may be (symbolic links followed to their target, read-only refused even for root,
// devices, pipes, sockets and folders refused), no two files of a run are one file, and all of
// it is checked before the run starts. Outputs are replaced through "<target>.tmp" beside the
// target, keeping its permissions (the writing itself is the host's).
//
// The rules reach the host's file system through HostFiles only: POSIX calls on the emulator's
// host (platform/emu/host_files.cpp), Win32 calls on the desktop (platform/win32/runner).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace runlayer {

// The largest key script or .reg file read, so that a wrong path (a device, a huge log) fails
// at once instead of filling the memory.
inline constexpr std::uint64_t kMaxInputBytes = std::uint64_t{64} << 20;

// One file of a run and what it is, for messages: {"run.log", "--log"}.
struct RunFile {
  std::string path;
  std::string what;
  // Outputs that may name one file between them (successive screenshots of a key script).
  bool mayRepeat = false;
};

enum class FileKind {
  Missing,
  Plain,
  Folder,
  Link,   // a symbolic link the host shows as such (its end not followed)
  Other,  // a device, pipe or socket
};

// What is at a path, as the host sees it.
struct FileFacts {
  FileKind kind = FileKind::Missing;
  bool readOnly = false;  // no write permission at all: refused even where root could write
  bool writable = true;   // this process may write it (a plain file, or into a folder)
  std::uint64_t size = 0;
  std::string error;  // the host could not tell (other than a missing file): why
};

// A file's identity: its volume's and its own number when it exists, otherwise its folder's
// and its name, so that two spellings of one file compare equal.
struct FileId {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  std::string name;
  bool operator==(const FileId&) const = default;
};

// The host's file calls the rules need.
class HostFiles {
 public:
  virtual ~HostFiles() = default;
  // What is at path; a link at its end is not followed where the host can tell links apart.
  virtual FileFacts facts(const std::string& path) = 0;
  // Where a write to path leads when path is a link (one step or all of them); path itself
  // when it is none or the link cannot be read.
  virtual std::string followLink(const std::string& path) = 0;
  // The volume and number of an existing file or folder (links followed); nullopt when none.
  virtual std::optional<FileId> identity(const std::string& path) = 0;
  // The folder part of a path ("." for a bare name) and the name in it.
  virtual std::string folderOf(const std::string& path) = 0;
  virtual std::string nameOf(const std::string& path) = 0;
};

// "64 MiB", or a size in bytes.
std::string SizeText(std::uint64_t bytes);

// Why a file found as facts cannot be read as an input of at most maxBytes, or empty:
// "cannot be read", "is a folder", "is not a plain file", "is larger than 64 MiB".
std::string InputProblem(const FileFacts& facts, std::uint64_t maxBytes);

// The file a write to path replaces: path with symbolic links followed to their final target.
std::string OutputTarget(HostFiles& host, const std::string& path);

// The one temporary file of a target, beside it: "<target>.tmp". A stale one (left by a killed
// run) is removed by the next write.
std::string TemporaryFileFor(const std::string& target);

// Why a target (no link) found as facts cannot be replaced at the moment of the write, or
// empty: "it is not a plain file", "it is read-only".
std::string ReplaceProblem(const FileFacts& facts);

// Why path cannot be written, or empty: the target is there and is not a plain file, or is
// read-only, or its folder is missing or not writable, or something other than a plain file
// sits where its temporary file goes.
std::string OutputProblem(HostFiles& host, const std::string& path);

// Checks before a run that every output can be written safely (OutputProblem) and that no two
// of the outputs and inputs are one file, compared by identity, not by spelling; an output's
// temporary file counts as that output's. Returns the first problem as a complete message
// ("--log x: ..."), or empty.
std::string CheckRunFiles(HostFiles& host, const std::vector<RunFile>& outputs,
                          const std::vector<RunFile>& inputs);

}  // namespace runlayer
