// Helpers shared by the end-to-end tests: a scratch folder per run, running a program
// executable from build/bin in it, reading files back, and reading reports (with the JSON library).
#pragma once

#include <stdlib.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace e2e {

using Json = nlohmann::json;

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::string ShellQuoted(const std::string& arg) {
  std::string out = "'";
  for (char c : arg) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// A fresh folder under /tmp, removed with everything in it at the end of the test.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& prefix) {
    std::string pattern = "/tmp/" + prefix + "_XXXXXX";
    dir_ = mkdtemp(pattern.data());
  }
  ~ScratchDir() { fs::remove_all(dir_); }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const fs::path& path() const { return dir_; }

 private:
  fs::path dir_;
};

// Runs build/bin/<program> with the arguments in `dir` (relative paths are relative to it),
// standard error going to dir/stderr.txt; returns the exit status (-1 when it did not exit).
inline int RunProgram(const fs::path& dir, const std::string& program,
                      const std::vector<std::string>& args) {
  std::string command = "cd " + ShellQuoted(dir.string()) + " && " +
                        ShellQuoted(std::string(VANTOR_BIN_DIR) + "/" + program);
  for (const auto& a : args) command += " " + ShellQuoted(a);
  command += " 2> stderr.txt";
  const int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// One harness flag write of a report, its key below "HKEY_LOCAL_MACHINE\System\State\Corvane\".
struct FlagWrite {
  std::string key;
  std::string name;
  std::uint32_t value;
  friend bool operator==(const FlagWrite&, const FlagWrite&) = default;
};
inline std::ostream& operator<<(std::ostream& os, const FlagWrite& f) {
  return os << f.key << "\\" << f.name << "=" << f.value;
}

// A report read with the JSON library; a report that is not JSON is discarded (and every
// check on it fails).
inline Json ParseReport(const std::string& text) { return Json::parse(text, nullptr, false); }

// A report's foreground window, as the report writes it.
inline Json Foreground(const std::string& className, const std::string& title) {
  return Json{{"class", className}, {"title", title}};
}

// The report's registry writes of numbers under the harness keys, in order.
inline std::vector<FlagWrite> FlagWrites(const std::string& report) {
  static const std::string kHarness = "HKEY_LOCAL_MACHINE\\System\\State\\Corvane\\";
  std::vector<FlagWrite> writes;
  const Json parsed = ParseReport(report);
  if (!parsed.is_object() || !parsed.contains("registry_writes")) return writes;
  for (const Json& write : parsed["registry_writes"]) {
    const std::string key = write.value("key", "");
    if (key.rfind(kHarness, 0) != 0 || !write["value"].is_number_unsigned()) continue;
    writes.push_back({key.substr(kHarness.size()), write.value("name", ""),
                      write["value"].get<std::uint32_t>()});
  }
  return writes;
}

}  // namespace e2e
