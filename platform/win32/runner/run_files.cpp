// The desktop's side of the run's files: the checks the shared parser asks for, atomic writes,
// and .reg text applied to and exported from the real registry.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "harness/wide_text.h"
#include "platform/runlayer/reg_text.h"
#include "platform/win32/desktop.h"
#include "platform/win32/runner/runner.h"

namespace win32 {

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t kMaxInputBytes = std::uintmax_t{64} << 20;

// Paths arrive as UTF-8, whatever the desktop's code page.
fs::path PathOf(const std::string& file) {
  const std::u16string wide = harness::Utf8ToUtf16(file);
  return fs::path(std::wstring(wide.begin(), wide.end()));
}

// The file itself when it exists, else its folder's canonical path with its name: two
// spellings of one file compare equal either way.
fs::path Identity(const std::string& file) {
  std::error_code ec;
  fs::path canonical = fs::weakly_canonical(PathOf(file), ec);
  return ec ? PathOf(file) : canonical;
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (fs::exists(PathOf(a), ec) && fs::exists(PathOf(b), ec)) {
    const bool same = fs::equivalent(PathOf(a), PathOf(b), ec);
    if (!ec) return same;
  }
  return Identity(a) == Identity(b);
}

std::string OutputProblem(const std::string& file) {
  if (file.empty()) return "needs a file name";
  const fs::path path = PathOf(file);
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (fs::exists(status) && !fs::is_regular_file(status)) return "is not a plain file";
  fs::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  if (!fs::is_directory(folder, ec)) return "folder " + folder.string() + " does not exist";
  if (fs::exists(fs::status(fs::path(path) += ".tmp", ec)) &&
      !fs::is_regular_file(fs::path(path) += ".tmp", ec)) {
    return "something other than a plain file is in the way at " + file + ".tmp";
  }
  return {};
}

std::u16string JoinKey(const std::vector<std::u16string>& parts, std::size_t from) {
  std::u16string path;
  for (std::size_t i = from; i < parts.size(); ++i) path += (path.empty() ? u"" : u"\\") + parts[i];
  return path;
}

std::runtime_error Refused(const std::string& file, int line, const std::string& what,
                           LONG status) {
  return std::runtime_error(file + ":" + std::to_string(line) + ": the registry refused " + what +
                            " (error " + std::to_string(status) + ")");
}

// The keys below a root the programs use, each with its parents.
constexpr const char16_t* kProgramKeys[] = {u"Drivers\\BuiltIn\\keypad", u"System\\State\\Corvane"};

void AppendKey(std::u16string& out, HKEY root, const std::u16string& rootName,
               const std::u16string& path, bool withSubkeys) {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(root, reinterpret_cast<const wchar_t*>(path.c_str()), 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return;
  }
  out += u"[" + rootName + u"\\" + path + u"]\r\n";
  std::vector<std::pair<std::u16string, runlayer::RegistryData>> values;
  std::vector<std::u16string> subkeys;
  DWORD maxName = 0, maxData = 0, maxSubkey = 0;
  ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, &maxSubkey, nullptr, nullptr,
                     &maxName, &maxData, nullptr, nullptr);
  std::u16string name(maxName + 1, u'\0');
  std::vector<BYTE> data(maxData + 1);
  for (DWORD i = 0;; ++i) {
    DWORD nameLength = maxName + 1, dataSize = maxData + 1, type = 0;
    if (::RegEnumValueW(key, i, reinterpret_cast<wchar_t*>(name.data()), &nameLength, nullptr,
                        &type, data.data(), &dataSize) != ERROR_SUCCESS) {
      break;
    }
    values.emplace_back(name.substr(0, nameLength),
                        runlayer::RegistryData{type, {data.begin(), data.begin() + dataSize}});
  }
  if (withSubkeys) {
    std::u16string subkey(maxSubkey + 1, u'\0');
    for (DWORD i = 0;; ++i) {
      DWORD length = maxSubkey + 1;
      if (::RegEnumKeyExW(key, i, reinterpret_cast<wchar_t*>(subkey.data()), &length, nullptr,
                          nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
        break;
      }
      subkeys.push_back(subkey.substr(0, length));
    }
  }
  ::RegCloseKey(key);
  const auto byName = [](const auto& a, const auto& b) {
    return runlayer::FoldRegName(a) < runlayer::FoldRegName(b);
  };
  std::sort(values.begin(), values.end(),
            [&](const auto& a, const auto& b) { return byName(a.first, b.first); });
  std::sort(subkeys.begin(), subkeys.end(), byName);
  for (const auto& [valueName, valueData] : values) {
    runlayer::AppendRegValueLine(out, valueName, valueData);
  }
  out += u"\r\n";
  for (const std::u16string& s : subkeys) AppendKey(out, root, rootName, path + u"\\" + s, true);
}

}  // namespace

std::string DesktopFiles::readInput(const std::string& file) {
  const fs::path path = PathOf(file);
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (!fs::exists(status)) throw UsageError(file + ": cannot be read");
  if (!fs::is_regular_file(status)) throw UsageError(file + ": is not a plain file");
  if (fs::file_size(path, ec) > kMaxInputBytes) {
    throw UsageError(file + ": is larger than 64 MiB");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw UsageError(file + ": cannot be read");
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw UsageError(file + ": cannot be read");
  return bytes;
}

bool DesktopFiles::exists(const std::string& file) {
  std::error_code ec;
  return fs::exists(PathOf(file), ec);
}

std::string DesktopFiles::checkRunFiles(const std::vector<cli::RunFile>& outputs,
                                        const std::vector<cli::RunFile>& inputs) {
  for (const cli::RunFile& o : outputs) {
    if (std::string problem = OutputProblem(o.path); !problem.empty()) {
      return o.what + " " + o.path + ": " + problem;
    }
  }
  std::vector<const cli::RunFile*> all;
  for (const cli::RunFile& f : outputs) all.push_back(&f);
  for (const cli::RunFile& f : inputs) all.push_back(&f);
  for (std::size_t i = 0; i < all.size(); ++i) {
    for (std::size_t j = i + 1; j < all.size(); ++j) {
      if (all[i]->mayRepeat && all[j]->mayRepeat) continue;
      if (SameFile(all[i]->path, all[j]->path)) {
        return all[i]->what + " " + all[i]->path + " and " + all[j]->what + " " + all[j]->path +
               " are the same file";
      }
    }
  }
  return {};
}

bool ReplaceOutputFile(const std::string& file, const std::string& bytes, std::string* problem) {
  const std::u16string target = harness::Utf8ToUtf16(file);
  const std::u16string temporary = target + u".tmp";
  const auto wide = [](const std::u16string& s) {
    return reinterpret_cast<const wchar_t*>(s.c_str());
  };
  const HANDLE out = ::CreateFileW(wide(temporary), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    *problem = "cannot be written";
    return false;
  }
  DWORD written = 0;
  const bool ok =
      ::WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
      written == bytes.size() && ::FlushFileBuffers(out);
  ::CloseHandle(out);
  if (!ok || !::MoveFileExW(wide(temporary), wide(target),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ::DeleteFileW(wide(temporary));
    *problem = "cannot be written";
    return false;
  }
  return true;
}

harness::Hkey RootKeyNamed(std::u16string_view name) {
  const std::u16string_view canonical = runlayer::CanonicalRootName(name);
  for (const runlayer::RegRoot& root : runlayer::kRegRoots) {
    if (canonical == root.longName)
      return reinterpret_cast<harness::Hkey>(std::uintptr_t{root.handle});
  }
  return nullptr;
}

void ApplyRegText(const std::string& bytes, const std::string& file) {
  for (const runlayer::RegSection& section : runlayer::ParseRegText(bytes, file)) {
    const HKEY root = ToDesktopKey(RootKeyNamed(section.key[0]));
    const std::u16string path = JoinKey(section.key, 1);
    const auto* wide = reinterpret_cast<const wchar_t*>(path.c_str());
    if (section.remove) {
      const LONG status = path.empty() ? ERROR_ACCESS_DENIED : ::RegDeleteTreeW(root, wide);
      if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
        throw Refused(file, section.line, "to delete the key", status);
      }
      if (status == ERROR_SUCCESS) ::RegDeleteKeyW(root, wide);
      continue;
    }
    HKEY key = nullptr;
    LONG status =
        ::RegCreateKeyExW(root, wide, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) throw Refused(file, section.line, "to create the key", status);
    for (const runlayer::RegValueLine& value : section.values) {
      const auto* name = reinterpret_cast<const wchar_t*>(value.name.c_str());
      if (value.remove) {
        status = ::RegDeleteValueW(key, name);
        if (status == ERROR_FILE_NOT_FOUND) status = ERROR_SUCCESS;
      } else {
        status = ::RegSetValueExW(key, name, 0, value.data.type, value.data.bytes.data(),
                                  static_cast<DWORD>(value.data.bytes.size()));
      }
      if (status != ERROR_SUCCESS) {
        ::RegCloseKey(key);
        throw Refused(file, value.line, "the value", status);
      }
    }
    ::RegCloseKey(key);
  }
}

std::string ExportProgramKeys() {
  std::u16string out = u"Windows Registry Editor Version 5.00\r\n\r\n";
  const std::u16string rootName = u"HKEY_LOCAL_MACHINE";
  const HKEY root = HKEY_LOCAL_MACHINE;
  for (const char16_t* key : kProgramKeys) {
    const std::u16string full = key;
    HKEY opened = nullptr;
    if (::RegOpenKeyExW(root, reinterpret_cast<const wchar_t*>(full.c_str()), 0, KEY_READ,
                        &opened) != ERROR_SUCCESS) {
      continue;
    }
    ::RegCloseKey(opened);
    // Its parents as sections of their own, as the emulator lists every key (their values are
    // not the programs').
    for (std::size_t at = full.find(u'\\'); at != std::u16string::npos;
         at = full.find(u'\\', at + 1)) {
      const std::u16string section = u"[" + rootName + u"\\" + full.substr(0, at) + u"]\r\n";
      if (out.find(section) == std::u16string::npos) out += section + u"\r\n";
    }
    AppendKey(out, root, rootName, full, true);
  }
  return harness::Utf16ToUtf8(out);
}

}  // namespace win32
