// The scenario runner behind scripts/run-scenarios.sh: runs every *.keys file under the folders
// given, in parallel, each with the program and options its header names (see scenario.h), each
// in its own process group under a time limit, and writes one line per scenario, the combined
// JUnit file and "N passed, N failed".

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/emu/host_files.h"
#include "platform/runlayer/key_script.h"
#include "platform/runlayer/quote.h"
#include "scenario.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "Runs scenario files: every *.keys file under the folders given (default: scenarios/), in\n"
    "parallel on all cores, each with the program and options its first comment lines name.\n"
    "Prints one line per scenario and a closing line \"N passed, N failed\".\n"
    "\n"
    "  scripts/run-scenarios.sh [--junit FILE] [--bin DIR] [--handset DIR] [--timeout SECONDS]\n"
    "                          [DIR...]\n"
    "\n"
    "  --junit FILE       one JUnit file with every scenario's test suite (checked before the\n"
    "                     first scenario runs; replaced as a whole at the end)\n"
    "  --bin DIR          where the programs are (default: build/bin)\n"
    "  --handset DIR      run the handset executables in DIR (PROGRAM.exe) on the emulated\n"
    "                     handset (the handset program in the --bin folder) instead\n"
    "  --timeout SECONDS  each scenario's time limit (default 60); over it, its processes are\n"
    "                     ended and it fails as \"timed out\"\n"
    "\n"
    "A scenario's first comment lines may name its program and options:\n"
    "  # program: vantor1\n"
    "  # options: --screen 240x400 --profile ../profiles/german.reg test\n"
    "The program runs in the scenario's folder (relative paths are relative to it); the words\n"
    "after the options are its command line. Words are separated by blanks; double quotes group\n"
    "a word with blanks (\"a b\"), and inside them \\\" is a quote and \\\\ a backslash. This\n"
    "runner adds --headless, --keys, --log and --junit itself. A scenario passes when its program\n"
    "exits 0 and its JUnit results count no failure and no error.\n"
    "\n"
    "Exit status: 0 when every scenario passed, 1 when one failed, 2 for a bad option, a missing\n"
    "folder, no scenario or an unwritable --junit file. Stopped by SIGTERM, SIGINT or SIGHUP, it\n"
    "ends every scenario's processes and dies of the same signal.\n";

volatile sig_atomic_t g_stop = 0;

extern "C" void OnStop(int signal) { g_stop = signal; }

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "run-scenarios: %s\n", message.c_str());
  std::exit(2);
}

std::string ReadAll(const std::string& path) {
  std::string problem;
  return emu::ReadInputFile(path, emu::kMaxInputBytes, &problem).value_or("");
}

// Every *.keys plain file under the arguments (symbolic links inside them are not followed), in
// byte order.
std::vector<std::string> FindScenarios(const std::vector<std::string>& dirs) {
  std::vector<std::string> files;
  const auto isScenario = [](const fs::path& p) {
    return p.filename().string().ends_with(".keys");
  };
  for (const std::string& dir : dirs) {
    std::error_code ec;
    const fs::file_status status = fs::status(dir, ec);
    if (fs::is_regular_file(status) && isScenario(dir)) {
      files.push_back(dir);
      continue;
    }
    if (!fs::is_directory(status)) Fail("no such folder: " + runlayer::PrintableText(dir));
    fs::recursive_directory_iterator it(dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
      if (it->symlink_status().type() == fs::file_type::regular && isScenario(it->path())) {
        files.push_back(it->path().string());
      }
    }
    if (ec) Fail(runlayer::PrintableText(dir) + ": cannot be read (" + ec.message() + ")");
  }
  std::sort(files.begin(), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());
  return files;
}

struct Running {
  pid_t group;
  std::size_t index;
  std::chrono::steady_clock::time_point deadline;
};

void WriteFile(const std::string& path, const std::string& text) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
}

// Starts scenario file as a process group of its own; false (with the problem in its .err file)
// when it cannot run.
bool Start(const std::string& file, const std::string& bin, const std::string& handset,
           const std::string& work, std::size_t index, pid_t* group) {
  const std::string base = work + "/" + std::to_string(index);
  std::string problem;
  const std::optional<std::string> text = emu::ReadInputFile(file, emu::kMaxInputBytes, &problem);
  if (!text) {
    WriteFile(base + ".err", runlayer::PrintableText(file) + ": " + problem + "\n");
    return false;
  }
  const std::optional<scenario::Header> header = scenario::ParseHeader(*text, &problem);
  if (!header) {
    WriteFile(base + ".err", runlayer::PrintableText(file) + ":" + problem.substr(5) + "\n");
    return false;
  }
  const fs::path path(file);
  const std::string folder = path.has_parent_path() ? path.parent_path().string() : ".";
  // The same options and script for a handset executable: the emulated handset runs it.
  std::vector<std::string> args;
  if (handset.empty()) {
    args = {bin + "/" + header->program};
  } else {
    args = {bin + "/handset", "--exe", handset + "/" + header->program + ".exe"};
  }
  args.insert(args.end(), {"--headless", "--keys", path.filename().string(), "--log", base + ".log",
                           "--junit", base + ".xml"});
  args.insert(args.end(), header->options.begin(), header->options.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string errPath = base + ".err";

  const pid_t pid = fork();
  if (pid < 0) {
    WriteFile(errPath, std::string("cannot start a process: ") + std::strerror(errno) + "\n");
    return false;
  }
  if (pid == 0) {
    setpgid(0, 0);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &dfl, nullptr);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null = open("/dev/null", O_RDWR);
    if (err < 0 || null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(err, 2) < 0) _exit(2);
    if (chdir(folder.c_str()) != 0) {
      dprintf(2, "cannot enter the scenario's folder: %s\n", std::strerror(errno));
      _exit(2);
    }
    execv(argv[0], argv.data());
    dprintf(2, "cannot run %s: %s\n", argv[0], std::strerror(errno));
    _exit(127);
  }
  setpgid(pid, pid);  // also here, so that a signal right after fork reaches the group
  *group = pid;
  return true;
}

// Ends every running scenario's process group: SIGTERM, then SIGKILL to what is left after 2 s.
void EndAll(std::vector<Running>& running) {
  for (const Running& r : running) kill(-r.group, SIGTERM);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!running.empty() && std::chrono::steady_clock::now() < until) {
    std::erase_if(running, [](const Running& r) {
      if (waitpid(r.group, nullptr, WNOHANG) != r.group) return false;
      kill(-r.group, SIGKILL);  // what the program left behind in its group
      return true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  for (const Running& r : running) {
    kill(-r.group, SIGKILL);
    waitpid(r.group, nullptr, 0);
  }
  running.clear();
}

}  // namespace

int main(int argc, char** argv) {
  std::string junit;
  std::string bin;
  std::string root = ".";
  int timeoutSeconds = 60;
  std::string handset;
  std::vector<std::string> dirs;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&](const char* what) -> std::string {
      if (i + 1 >= argc) Fail(arg + " needs " + what);
      return argv[++i];
    };
    if (arg == "--junit") {
      junit = value("a file");
    } else if (arg == "--bin") {
      bin = value("a folder");
    } else if (arg == "--handset") {
      handset = value("a folder");
    } else if (arg == "--root") {
      root = value("a folder");
    } else if (arg == "--timeout") {
      const std::string word = value("a number of seconds");
      const std::optional<std::uint64_t> n = runlayer::ParseNumber(word, 1, 86400);
      if (!n) Fail("bad --timeout '" + runlayer::QuoteForMessage(word) + "' (1..86400 seconds)");
      timeoutSeconds = static_cast<int>(*n);
    } else if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg.starts_with("--")) {
      Fail("unknown option '" + runlayer::QuoteForMessage(arg) + "' (see --help)");
    } else {
      dirs.push_back(arg);
    }
  }
  if (dirs.empty()) dirs.push_back(root + "/scenarios");
  if (bin.empty()) bin = root + "/build/bin";
  std::error_code ec;
  if (!fs::is_directory(bin, ec))
    Fail("--bin " + runlayer::PrintableText(bin) + ": no such folder");
  bin = fs::absolute(bin).lexically_normal().string();
  if (!bin.empty() && bin.back() == '/' && bin.size() > 1) bin.pop_back();

  if (!handset.empty()) {
    if (!fs::is_directory(handset, ec))
      Fail("--handset " + runlayer::PrintableText(handset) + ": no such folder");
    handset = fs::absolute(handset).lexically_normal().string();
    if (handset.size() > 1 && handset.back() == '/') handset.pop_back();
  }

  const std::vector<std::string> files = FindScenarios(dirs);
  if (files.empty()) {
    std::string list;
    for (const std::string& d : dirs)
      list += (list.empty() ? "" : " ") + runlayer::PrintableText(d);
    std::fprintf(stderr, "no *.keys files in %s\n", list.c_str());
    return 2;
  }
  if (!junit.empty()) {
    std::vector<emu::RunFile> inputs;
    for (const std::string& f : files) inputs.push_back({f, "scenario " + f});
    const std::string problem = emu::CheckRunFiles({{junit, "--junit"}}, inputs);
    if (!problem.empty()) Fail(runlayer::PrintableText(problem));
  }

  struct sigaction stop {};
  stop.sa_handler = OnStop;
  sigemptyset(&stop.sa_mask);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &stop, nullptr);

  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = (tmp && *tmp ? std::string(tmp) : "/tmp") + "/run-scenarios.XXXXXX";
  const char* made = mkdtemp(pattern.data());
  if (made == nullptr) Fail(std::string("cannot make a work folder: ") + std::strerror(errno));
  const std::string work = made;

  std::vector<scenario::Outcome> outcomes(files.size());
  const std::string rootPrefix = root + "/";
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::string name = files[i];
    if (name.starts_with(rootPrefix)) name.erase(0, rootPrefix.size());
    outcomes[i].name = name;
    outcomes[i].timeLimitSeconds = timeoutSeconds;
  }
  const auto finish = [&](std::size_t index, int status) {
    const std::string base = work + "/" + std::to_string(index);
    outcomes[index].exitStatus = status;
    outcomes[index].errors = ReadAll(base + ".err");
    outcomes[index].suiteXml = ReadAll(base + ".xml");
  };

  const std::size_t jobs = std::max(1u, std::thread::hardware_concurrency());
  std::vector<Running> running;
  std::size_t next = 0;
  while (next < files.size() || !running.empty()) {
    if (g_stop != 0) {
      EndAll(running);
      fs::remove_all(work, ec);
      std::fprintf(stderr,
                   "run-scenarios: stopped by signal %d; every scenario's processes ended\n",
                   static_cast<int>(g_stop));
      const int signal = g_stop;
      struct sigaction dfl {};
      dfl.sa_handler = SIG_DFL;
      sigaction(signal, &dfl, nullptr);
      raise(signal);
      return 128 + signal;
    }
    while (running.size() < jobs && next < files.size()) {
      pid_t group = 0;
      const std::size_t index = next++;
      if (Start(files[index], bin, handset, work, index, &group)) {
        running.push_back(
            {group, index,
             std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds)});
      } else {
        finish(index, 2);
      }
    }
    int status = 0;
    pid_t pid;
    while ((pid = waitpid(-1, &status, WNOHANG)) > 0) {
      const auto it = std::find_if(running.begin(), running.end(),
                                   [&](const Running& r) { return r.group == pid; });
      if (it == running.end()) continue;
      kill(-pid, SIGKILL);  // anything the program left running in its group
      finish(it->index, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
      running.erase(it);
    }
    const auto now = std::chrono::steady_clock::now();
    for (Running& r : running) {
      if (now >= r.deadline && !outcomes[r.index].timedOut) {
        outcomes[r.index].timedOut = true;
        kill(-r.group, SIGKILL);
      }
    }
    if (!running.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  int passed = 0;
  int failed = 0;
  for (const scenario::Outcome& o : outcomes) {
    const scenario::Verdict v = scenario::Judge(o);
    const std::string name = runlayer::PrintableText(o.name);
    if (v.passed) {
      ++passed;
      std::printf("PASS  %s\n", name.c_str());
    } else {
      ++failed;
      std::printf("FAIL  %s: %s\n", name.c_str(), v.reason.c_str());
    }
  }
  std::fflush(stdout);
  fs::remove_all(work, ec);
  if (!junit.empty()) {
    std::string problem;
    if (!emu::ReplaceFile(junit,
                          scenario::CombinedJunit(outcomes, emu::PosixHostInfo().junitTimestamp(),
                                                  emu::PosixHostInfo().hostName()),
                          &problem)) {
      Fail("--junit " + runlayer::PrintableText(junit) + ": " + runlayer::PrintableText(problem));
    }
  }
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
