// Runs stopped from outside keep their outputs, and output that cannot reach the user fails the
// run: a signal stops a headless run as --until-ms would (status 3, every output written, no
// temporary file left), and a summary or debug output that standard output or error refused
// ends with status 2.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e_support.h"

namespace {

namespace fs = std::filesystem;
using e2e::ReadFile;

// The files of a folder whose names end with `suffix`.
std::vector<std::string> FilesEndingWith(const fs::path& dir, const std::string& suffix) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename();
    if (name.size() >= suffix.size() && name.ends_with(suffix)) names.push_back(name);
  }
  return names;
}

TEST(StopsE2E, SignalStopsAHeadlessRunWithEveryOutput) {
  e2e::ScratchDir dir("stops_signal");
  const fs::path d = dir.path();
  {
    // Long enough to be still running when the signal comes (several seconds).
    std::ofstream keys(d / "keys.txt");
    for (int i = 0; i < 200000; ++i) keys << "press Q\nwait 200\n";
  }
  for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal));
    for (const char* f : {"run.log", "run.json", "run.xml", "registry.reg"}) fs::remove(d / f);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (::chdir(d.c_str()) != 0) ::_exit(127);
      const std::string exe = std::string(VANTOR_BIN_DIR) + "/vantor";
      ::execl(exe.c_str(), exe.c_str(), "--headless", "--keys", "keys.txt", "--log", "run.log",
              "--report", "run.json", "--junit", "run.xml", "--registry", "registry.reg", "test",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Running: the program has set its harness flag in the registry file.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ReadFile(d / "registry.reg").find("Vantor") == std::string::npos &&
           std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, signal);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 3);
    const std::string log = ReadFile(d / "run.log");
    EXPECT_FALSE(log.empty());
    EXPECT_TRUE(log.ends_with("\r\n"));
    const std::string report = ReadFile(d / "run.json");
    EXPECT_NE(report.find("\"stopped\": true"), std::string::npos);
    EXPECT_TRUE(report.ends_with("}\n"));
    EXPECT_NE(ReadFile(d / "run.xml").find("</testsuite>"), std::string::npos);
    EXPECT_EQ(FilesEndingWith(d, ".tmp"), std::vector<std::string>{});
  }
}

TEST(StopsE2E, OutputRefusedByStandardOutputOrErrorFailsTheRun) {
  e2e::ScratchDir dir("stops_streams");
  const fs::path d = dir.path();
  std::ofstream(d / "keys.txt") << "press Q\nwait 100\n";
  // A device like /dev/full, made here so that the real one is never at risk.
  ASSERT_EQ(::mknod((d / "full").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0)
      << "the tests run as root";
  struct Case {
    const char* redirections;
    const char* options;
    const char* message;  // on standard error, when it can be written there
  };
  const Case cases[] = {
      {">full 2>stderr.txt", "--summary", "vantor: cannot write to standard output: No space"},
      {">&- 2>stderr.txt", "--summary", "vantor: cannot write to standard output: Bad file"},
      {"2>full", "", ""},  // the debug output, to a full standard error
      {"2>&-", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.redirections);
    fs::remove(d / "stderr.txt");
    const std::string command = "cd " + e2e::ShellQuoted(d.string()) + " && " +
                                e2e::ShellQuoted(std::string(VANTOR_BIN_DIR) + "/vantor") +
                                " --headless --keys keys.txt " + c.options + " test " +
                                c.redirections;
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 2);
    EXPECT_NE(ReadFile(d / "stderr.txt").find(c.message), std::string::npos)
        << ReadFile(d / "stderr.txt");
  }
  // Both still fine when they take what is written.
  EXPECT_EQ(e2e::RunProgram(d, "vantor", {"--headless", "--keys", "keys.txt", "--summary", "test"}),
            3);
}

}  // namespace
