#include "platform/emu/host_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>
#include <tuple>
#include <unordered_set>
#include <utility>

namespace emu {

namespace {

std::string Error() { return std::strerror(errno); }

// The folder part of a path: "." for a bare name, "/" for a file at the root.
std::string Folder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Reads from the start of an open plain file; nullopt when it holds more than maxBytes.
std::optional<std::string> ReadAll(int fd, std::uint64_t maxBytes, std::string* problem) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(bytes.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *problem = "cannot be read (" + Error() + ")";
      return std::nullopt;
    }
    if (n == 0) return bytes;
    if (bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
      *problem = "is larger than " + runlayer::SizeText(maxBytes);
      return std::nullopt;
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

runlayer::FileFacts FactsOf(const struct stat& st) {
  runlayer::FileFacts facts;
  if (S_ISLNK(st.st_mode)) {
    facts.kind = runlayer::FileKind::Link;
  } else if (S_ISDIR(st.st_mode)) {
    facts.kind = runlayer::FileKind::Folder;
  } else if (S_ISREG(st.st_mode)) {
    facts.kind = runlayer::FileKind::Plain;
  } else {
    facts.kind = runlayer::FileKind::Other;
  }
  facts.readOnly = (st.st_mode & 0222) == 0;
  facts.size = static_cast<std::uint64_t>(st.st_size);
  return facts;
}

// The reason a file found by stat() cannot be read as an input, or empty.
std::string InputKindProblem(const struct stat& st, std::uint64_t maxBytes) {
  return runlayer::InputProblem(FactsOf(st), maxBytes);
}

class Posix : public runlayer::HostFiles {
 public:
  runlayer::FileFacts facts(const std::string& path) override {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
      runlayer::FileFacts missing;
      if (errno != ENOENT && errno != ENOTDIR) missing.error = Error();
      return missing;
    }
    runlayer::FileFacts facts = FactsOf(st);
    // access() lets root through where no write bit is set: readOnly says that apart.
    if (facts.kind == runlayer::FileKind::Folder) {
      facts.writable = ::access(path.c_str(), W_OK | X_OK) == 0;
    } else if (facts.kind == runlayer::FileKind::Plain) {
      facts.writable = ::access(path.c_str(), W_OK) == 0;
    }
    return facts;
  }

  std::string followLink(const std::string& path) override {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) return path;
    link.resize(static_cast<std::size_t>(n));
    if (link[0] == '/' || path.find('/') == std::string::npos) return link;
    return Folder(path) + "/" + link;
  }

  std::optional<runlayer::FileId> identity(const std::string& path) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return runlayer::FileId{
        static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), {}};
  }

  std::string folderOf(const std::string& path) override { return Folder(path); }
  std::string nameOf(const std::string& path) override { return BaseName(path); }
};

void WriteAll(int fd, std::string_view bytes, std::string* problem, const std::string& file) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *problem = "cannot write " + file + ": " + Error();
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Replaces target (no link) through its temporary file. With lockFd, the new file is locked
// before it takes the target's name and replaces *lockFd as the held lock.
bool ReplaceTarget(const std::string& target, const ContentWriter& content, std::string* problem,
                   int* lockFd) {
  struct stat old;
  const bool existed = ::lstat(target.c_str(), &old) == 0;
  if (existed) {
    if (std::string why = runlayer::ReplaceProblem(FactsOf(old)); !why.empty()) {
      *problem = "cannot replace " + target + ": " + why;
      return false;
    }
  }
  const std::string temporary = runlayer::TemporaryFileFor(target);
  struct stat stale;
  if (::lstat(temporary.c_str(), &stale) == 0 && S_ISREG(stale.st_mode)) {
    ::unlink(temporary.c_str());  // left by a run that was killed while writing
  }
  const int fd =
      ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    *problem = "cannot create " + temporary + ": " + Error();
    return false;
  }
  problem->clear();
  content([&](std::string_view bytes) {
    if (problem->empty()) WriteAll(fd, bytes, problem, temporary);
  });
  if (problem->empty() && ::fsync(fd) != 0) *problem = "cannot write " + temporary + ": " + Error();
  if (problem->empty() && existed) {
    // The replacement keeps the old file's permissions and, where allowed, its owner.
    if (::fchmod(fd, old.st_mode & 07777) != 0) {
      *problem = "cannot set the permissions of " + temporary + ": " + Error();
    } else if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
               ::fchown(fd, old.st_uid, old.st_gid) != 0) {
      // Only root may give the file back to its owner; anyone else makes it their own.
    }
  }
  if (problem->empty() && lockFd && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    *problem = "cannot lock " + temporary + ": " + Error();
  }
  struct stat mine, named;
  if (problem->empty() && (::fstat(fd, &mine) != 0 || ::lstat(temporary.c_str(), &named) != 0 ||
                           !SameFile(mine, named))) {
    *problem = "cannot replace " + target + ": " + temporary + " was replaced by another program";
  }
  if (problem->empty() && ::rename(temporary.c_str(), target.c_str()) != 0) {
    *problem = "cannot replace " + target + ": " + Error();
    ::unlink(temporary.c_str());
  } else if (!problem->empty()) {
    if (::lstat(temporary.c_str(), &named) == 0 && ::fstat(fd, &mine) == 0 &&
        SameFile(mine, named)) {
      ::unlink(temporary.c_str());
    }
  }
  if (!problem->empty()) {
    ::close(fd);
    return false;
  }
  // The rename itself reaches the disk with its folder.
  const int folder = ::open(Folder(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  if (lockFd) {
    ::close(*lockFd);
    *lockFd = fd;
  } else {
    ::close(fd);
  }
  return true;
}

}  // namespace

std::optional<std::string> ReadInputFile(const std::string& path, std::uint64_t maxBytes,
                                         std::string* problem) {
  // A device is never opened (opening some has effects); and should a pipe take the place of
  // the file meanwhile, the open does not wait for a writer.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    *problem = "cannot be read";
    return std::nullopt;
  }
  if (std::string kind = InputKindProblem(st, maxBytes); !kind.empty()) {
    *problem = kind;
    return std::nullopt;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *problem = "cannot be read";
    return std::nullopt;
  }
  std::optional<std::string> bytes;
  if (::fstat(fd, &st) != 0) {
    *problem = "cannot be read (" + Error() + ")";
  } else if (std::string kind = InputKindProblem(st, maxBytes); !kind.empty()) {
    *problem = kind;
  } else {
    bytes = ReadAll(fd, maxBytes, problem);
  }
  ::close(fd);
  return bytes;
}

runlayer::HostFiles& PosixFiles() {
  static Posix files;
  return files;
}

std::string OutputTarget(const std::string& path) {
  return runlayer::OutputTarget(PosixFiles(), path);
}

std::string OutputProblem(const std::string& path) {
  return runlayer::OutputProblem(PosixFiles(), path);
}

std::string CheckRunFiles(const std::vector<RunFile>& outputs, const std::vector<RunFile>& inputs) {
  return runlayer::CheckRunFiles(PosixFiles(), outputs, inputs);
}

namespace {

// The whole of bytes as content.
ContentWriter Whole(std::string_view bytes) {
  return [bytes](const std::function<void(std::string_view)>& write) { write(bytes); };
}

}  // namespace

bool ReplaceFile(const std::string& path, std::string_view bytes, std::string* problem) {
  return ReplaceTarget(OutputTarget(path), Whole(bytes), problem, nullptr);
}

bool ReplaceFileWith(const std::string& path, const ContentWriter& content, std::string* problem) {
  return ReplaceTarget(OutputTarget(path), content, problem, nullptr);
}

std::unique_ptr<LockedFile> LockedFile::Lock(const std::string& path, std::uint32_t waitMs,
                                             std::string* problem) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  const std::string target = OutputTarget(path);
  for (;;) {
    // Not following a link, not blocking: only a plain file is ever opened.
    int fd = ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
      fd = ::open(target.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd < 0 && errno == EEXIST) continue;  // another run made it first
      if (fd < 0) {
        *problem = "cannot create " + target + ": " + Error();
        return nullptr;
      }
    }
    if (fd < 0) {
      *problem = "cannot open " + target + ": " + Error();
      return nullptr;
    }
    struct stat held;
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
      ::close(fd);
      *problem = target + " is not a plain file";
      return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      // The holder may have replaced the file before letting go: the lock counts only on the
      // file that the name still stands for.
      struct stat named;
      if (::lstat(target.c_str(), &named) == 0 && SameFile(held, named)) {
        return std::unique_ptr<LockedFile>(new LockedFile(fd, target));
      }
      ::close(fd);
      continue;
    }
    const int error = errno;
    ::close(fd);
    if (error != EWOULDBLOCK) {
      errno = error;
      *problem = "cannot lock " + target + ": " + Error();
      return nullptr;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      *problem = "in use";
      return nullptr;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

LockedFile::~LockedFile() { ::close(fd_); }

std::optional<std::string> LockedFile::read(std::uint64_t maxBytes, std::string* problem) const {
  struct stat st;
  if (::fstat(fd_, &st) != 0) {
    *problem = "cannot be read (" + Error() + ")";
    return std::nullopt;
  }
  if (std::string kind = InputKindProblem(st, maxBytes); !kind.empty()) {
    *problem = kind;
    return std::nullopt;
  }
  return ReadAll(fd_, maxBytes, problem);
}

bool LockedFile::replace(std::string_view bytes, std::string* problem) {
  return ReplaceTarget(target_, Whole(bytes), problem, &fd_);
}

namespace {

class PosixInfo : public runlayer::HostInfo {
 public:
  std::string junitTimestamp() override {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    return text;
  }

  std::string hostName() override {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
    return name;
  }
};

}  // namespace

runlayer::HostInfo& PosixHostInfo() {
  static PosixInfo info;
  return info;
}

}  // namespace emu
