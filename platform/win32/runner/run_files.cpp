// The desktop's side of the run's files: the host's file calls under the run layer's output
// rules, atomic writes, the registry file's lock, and .reg text applied to and exported from
// the run's private registry.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

#include "harness/wide_text.h"
#include "platform/runlayer/output_safety.h"
#include "platform/runlayer/reg_text.h"
#include "platform/win32/desktop.h"
#include "platform/win32/runner/runner.h"

namespace win32 {

namespace {

std::wstring WidePath(const std::string& file) {
  const std::u16string wide = harness::Utf8ToUtf16(file);
  return std::wstring(wide.begin(), wide.end());
}

std::string Utf8Path(const std::wstring& path) {
  return harness::Utf16ToUtf8(std::u16string(path.begin(), path.end()));
}

// A handle that asks about a file without reading or writing it (a device is not opened for
// input, a pipe does not wait for a writer), links followed.
HANDLE Examine(const std::wstring& path) {
  return ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Whether the name opens something that is not a disk file (a console, a pipe, a device).
bool IsDevice(const std::wstring& path) {
  const HANDLE h = Examine(path);
  if (h == INVALID_HANDLE_VALUE) return false;
  const DWORD type = ::GetFileType(h);
  ::CloseHandle(h);
  return type != FILE_TYPE_DISK;
}

std::wstring FullPath(const std::wstring& path) {
  const DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  const DWORD n = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  if (n == 0 || n >= size) return path;
  full.resize(n);
  return full;
}

std::string SystemMessage(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = n != 0 ? std::wstring(text, n) : L"error " + std::to_wstring(error);
  if (text != nullptr) ::LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L'.' || message.back() == L' ')) {
    message.pop_back();
  }
  return Utf8Path(message);
}

// Whether something that cannot be opened holds path's name: under Wine, a Unix symbolic link
// whose target is missing, which neither the attributes nor a folder's listing show. Creating
// the file exclusively fails on it; otherwise the new empty file goes again when closed (the
// run writes into that folder anyway).
bool NameTaken(const std::wstring& path) {
  const HANDLE h = ::CreateFileW(path.c_str(), DELETE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                 FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    ::CloseHandle(h);
    return false;
  }
  const DWORD error = ::GetLastError();
  return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

// The desktop's file calls under the run layer's rules. Under Wine a symbolic link of the Unix
// side looks like its target (no reparse point), and a device or pipe (/dev/null through Z:)
// has no attributes but opens with a type other than a disk file's; the final path of an open
// handle says where a link leads, on Wine and on Windows alike.
class DesktopHostFiles : public runlayer::HostFiles {
 public:
  runlayer::FileFacts facts(const std::string& file) override {
    const std::wstring path = WidePath(file);
    runlayer::FileFacts facts;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
      const DWORD error = ::GetLastError();
      if (IsDevice(path)) {
        facts.kind = runlayer::FileKind::Other;
        return facts;
      }
      if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
        facts.error = SystemMessage(error);
      } else if (NameTaken(path)) {
        // The desktop's calls cannot read such a link to follow it.
        facts.kind = runlayer::FileKind::Other;
        facts.error = "is a symbolic link to a missing file";
      }
      return facts;
    }
    const DWORD attributes = data.dwFileAttributes;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      facts.kind = runlayer::FileKind::Link;
      return facts;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      facts.kind = runlayer::FileKind::Folder;
      return facts;
    }
    if (IsDevice(path)) {
      facts.kind = runlayer::FileKind::Other;
      return facts;
    }
    facts.kind = runlayer::FileKind::Plain;
    facts.size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    // The desktop shows a file without write permission as read-only, for an administrator too.
    facts.readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    // Opened for writing without truncating it: whether this process may write it at all.
    const HANDLE w = ::CreateFileW(path.c_str(), FILE_WRITE_DATA,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (w != INVALID_HANDLE_VALUE) {
      ::CloseHandle(w);
    } else {
      facts.writable = ::GetLastError() == ERROR_SHARING_VIOLATION;
    }
    return facts;
  }

  std::string followLink(const std::string& file) override {
    const std::wstring path = WidePath(file);
    const HANDLE h = Examine(path);
    if (h == INVALID_HANDLE_VALUE) return file;
    std::wstring final(MAX_PATH, L'\0');
    DWORD n = ::GetFinalPathNameByHandleW(h, final.data(), static_cast<DWORD>(final.size()), 0);
    if (n >= final.size()) {
      final.resize(n + 1);
      n = ::GetFinalPathNameByHandleW(h, final.data(), static_cast<DWORD>(final.size()), 0);
    }
    ::CloseHandle(h);
    if (n == 0 || n >= final.size()) return file;
    final.resize(n);
    if (final.rfind(L"\\\\?\\UNC\\", 0) == 0) {
      final = L"\\\\" + final.substr(8);
    } else if (final.rfind(L"\\\\?\\", 0) == 0) {
      final = final.substr(4);
    }
    std::wstring full = FullPath(path);
    // A folder's final path has no separator at its end.
    while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
    if (::CompareStringOrdinal(final.c_str(), static_cast<int>(final.size()), full.c_str(),
                               static_cast<int>(full.size()), TRUE) == CSTR_EQUAL) {
      return file;
    }
    return Utf8Path(final);
  }

  std::optional<runlayer::FileId> identity(const std::string& file) override {
    const HANDLE h = Examine(WidePath(file));
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const BOOL ok = ::GetFileInformationByHandle(h, &info);
    ::CloseHandle(h);
    if (!ok) return std::nullopt;
    return runlayer::FileId{info.dwVolumeSerialNumber,
                            (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow,
                            {}};
  }

  std::string folderOf(const std::string& path) override {
    const std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos) {
      return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : ".";
    }
    if (slash == 0) return path.substr(0, 1);
    if (slash == 2 && path[1] == ':') return path.substr(0, 3);  // "C:\"
    return path.substr(0, slash);
  }

  std::string nameOf(const std::string& path) override {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
  }
};

DesktopHostFiles g_hostFiles;

// The desktop's clock and name for the JUnit file.
class DesktopHostInfo : public runlayer::HostInfo {
 public:
  std::string junitTimestamp() override {
    SYSTEMTIME utc{};
    ::GetSystemTime(&utc);
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u", unsigned{utc.wYear},
                  unsigned{utc.wMonth}, unsigned{utc.wDay}, unsigned{utc.wHour},
                  unsigned{utc.wMinute}, unsigned{utc.wSecond});
    return text;
  }

  std::string hostName() override {
    wchar_t name[256] = {};
    DWORD size = 256;
    if (!::GetComputerNameExW(ComputerNameDnsHostname, name, &size) || size == 0) {
      return "localhost";
    }
    return Utf8Path(std::wstring(name, size));
  }
};

DesktopHostInfo g_hostInfo;

std::u16string JoinKey(const std::vector<std::u16string>& parts, std::size_t from) {
  std::u16string path;
  for (std::size_t i = from; i < parts.size(); ++i) path += (path.empty() ? u"" : u"\\") + parts[i];
  return path;
}

runlayer::Problem Refused(const std::string& file, int line, const std::string& what, LONG status) {
  return {file, line, "the registry refused " + what + " (error " + std::to_string(status) + ")"};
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

runlayer::HostFiles& DesktopHostFilesOf() { return g_hostFiles; }

runlayer::HostInfo& DesktopHostInfoOf() { return g_hostInfo; }

namespace {

// Reads an open file from its start: up to maxBytes, or nullopt with *problem.
std::optional<std::string> ReadOpen(HANDLE h, std::uint64_t maxBytes, std::string* problem) {
  if (::GetFileType(h) != FILE_TYPE_DISK) {
    *problem = "is not a plain file";
    return std::nullopt;
  }
  LARGE_INTEGER start{};
  ::SetFilePointerEx(h, start, nullptr, FILE_BEGIN);
  std::string bytes;
  char buffer[65536];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(h, buffer, sizeof buffer, &n, nullptr)) {
      *problem = "cannot be read (" + SystemMessage(::GetLastError()) + ")";
      return std::nullopt;
    }
    if (n == 0) return bytes;
    if (bytes.size() + n > maxBytes) {
      *problem = "is larger than " + runlayer::SizeText(maxBytes);
      return std::nullopt;
    }
    bytes.append(buffer, n);
  }
}

bool SameOpenFile(HANDLE a, const std::string& path) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(a, &info)) return false;
  const std::optional<runlayer::FileId> named = g_hostFiles.identity(path);
  return named && named->volume == info.dwVolumeSerialNumber &&
         named->index == ((std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow);
}

}  // namespace

runlayer::Result<std::string> DesktopFiles::readInput(const std::string& file) {
  // Examined before it is opened: a device is never opened for reading.
  const std::string target = runlayer::OutputTarget(g_hostFiles, file);
  if (std::string problem =
          runlayer::InputProblem(g_hostFiles.facts(target), runlayer::kMaxInputBytes);
      !problem.empty()) {
    return runlayer::Problem{file, 0, problem};
  }
  const HANDLE h = ::CreateFileW(WidePath(target).c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return runlayer::Problem{file, 0, "cannot be read"};
  std::string problem;
  std::optional<std::string> bytes = ReadOpen(h, runlayer::kMaxInputBytes, &problem);
  ::CloseHandle(h);
  if (!bytes) return runlayer::Problem{file, 0, problem};
  return std::move(*bytes);
}

bool DesktopFiles::exists(const std::string& file) {
  return g_hostFiles.facts(file).kind != runlayer::FileKind::Missing;
}

std::string DesktopFiles::checkRunFiles(const std::vector<cli::RunFile>& outputs,
                                        const std::vector<cli::RunFile>& inputs) {
  return runlayer::CheckRunFiles(g_hostFiles, outputs, inputs);
}

// ReplaceOutputFile's work; false with *problem set.
static bool Replace(const std::string& file, const std::string& bytes, std::string* problem) {
  const std::string targetName = runlayer::OutputTarget(g_hostFiles, file);
  const runlayer::FileFacts old = g_hostFiles.facts(targetName);
  if (std::string why = runlayer::ReplaceProblem(old); !why.empty()) {
    *problem = "cannot replace " + targetName + ": " + why;
    return false;
  }
  // Full paths: the desktop's replace refuses some spellings (a Unix path under Wine).
  const std::wstring target = FullPath(WidePath(targetName));
  const std::string temporaryName = runlayer::TemporaryFileFor(targetName);
  const std::wstring temporary = FullPath(WidePath(temporaryName));
  if (g_hostFiles.facts(temporaryName).kind == runlayer::FileKind::Plain) {
    ::DeleteFileW(temporary.c_str());  // left by a run that was killed while writing
  }
  const HANDLE out = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    *problem = "cannot create " + temporaryName + ": " + SystemMessage(::GetLastError());
    return false;
  }
  DWORD written = 0;
  bool ok = ::WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
            written == bytes.size() && ::FlushFileBuffers(out);
  if (!ok) *problem = "cannot write " + temporaryName + ": " + SystemMessage(::GetLastError());
  ::CloseHandle(out);
  if (ok) {
    // Replacing keeps the old file's attributes and security (its permissions); a new one is
    // only moved into place, never over something that appeared meanwhile.
    ok = old.kind == runlayer::FileKind::Plain
             ? ::ReplaceFileW(target.c_str(), temporary.c_str(), nullptr,
                              REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS,
                              nullptr, nullptr) != 0
             : ::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
    if (!ok) *problem = "cannot replace " + targetName + ": " + SystemMessage(::GetLastError());
  }
  if (!ok) ::DeleteFileW(temporary.c_str());
  return ok;
}

runlayer::Result<void> ReplaceOutputFile(const std::string& file, const std::string& bytes) {
  std::string problem;
  if (!Replace(file, bytes, &problem)) return runlayer::Problem{file, 0, problem};
  return {};
}

runlayer::Result<std::unique_ptr<DesktopLockedFile>> DesktopLockedFile::Lock(
    const std::string& path, std::uint32_t waitMs) {
  const auto fail = [&](std::string what) { return runlayer::Problem{path, 0, std::move(what)}; };
  const ULONGLONG deadline = ::GetTickCount64() + waitMs;
  const std::string target = runlayer::OutputTarget(g_hostFiles, path);
  for (;;) {
    const runlayer::FileFacts facts = g_hostFiles.facts(target);
    if (facts.kind != runlayer::FileKind::Missing && facts.kind != runlayer::FileKind::Plain) {
      return fail(target + " is not a plain file");
    }
    const HANDLE h = ::CreateFileW(WidePath(target).c_str(), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      return fail("cannot open " + target + ": " + SystemMessage(::GetLastError()));
    }
    if (::GetFileType(h) != FILE_TYPE_DISK) {
      ::CloseHandle(h);
      return fail(target + " is not a plain file");
    }
    OVERLAPPED whole{};
    if (::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                     &whole)) {
      // The holder may have replaced the file before letting go: the lock counts only on the
      // file that the name still stands for.
      if (SameOpenFile(h, target)) {
        return std::unique_ptr<DesktopLockedFile>(new DesktopLockedFile(h, target));
      }
      ::CloseHandle(h);
      continue;
    }
    const DWORD error = ::GetLastError();
    ::CloseHandle(h);
    if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
      return fail("cannot lock " + target + ": " + SystemMessage(error));
    }
    if (::GetTickCount64() >= deadline) return fail("in use");
    ::Sleep(20);
  }
}

DesktopLockedFile::~DesktopLockedFile() { ::CloseHandle(handle_); }

runlayer::Result<std::string> DesktopLockedFile::read(std::uint64_t maxBytes) const {
  std::string problem;
  std::optional<std::string> bytes = ReadOpen(handle_, maxBytes, &problem);
  if (!bytes) return runlayer::Problem{target_, 0, problem};
  return std::move(*bytes);
}

harness::Hkey RootKeyNamed(std::u16string_view name) {
  const std::u16string_view canonical = runlayer::CanonicalRootName(name);
  for (const runlayer::RegRoot& root : runlayer::kRegRoots) {
    if (canonical == root.longName)
      return reinterpret_cast<harness::Hkey>(std::uintptr_t{root.handle});
  }
  return nullptr;
}

runlayer::Result<void> ApplyRegText(const std::string& bytes, const std::string& file) {
  const runlayer::Result<std::vector<runlayer::RegSection>> sections =
      runlayer::ParseRegText(bytes, file);
  if (!sections) return sections.problem();
  for (const runlayer::RegSection& section : *sections) {
    const HKEY root = ToDesktopKey(RootKeyNamed(section.key[0]));
    const std::u16string path = JoinKey(section.key, 1);
    const auto* wide = reinterpret_cast<const wchar_t*>(path.c_str());
    if (section.remove) {
      const LONG status = path.empty() ? ERROR_ACCESS_DENIED : ::RegDeleteTreeW(root, wide);
      if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
        return Refused(file, section.line, "to delete the key", status);
      }
      if (status == ERROR_SUCCESS) ::RegDeleteKeyW(root, wide);
      continue;
    }
    HKEY key = nullptr;
    LONG status = ::RegCreateKeyExW(root, wide, 0, nullptr, KeyOptions(0), KEY_SET_VALUE, nullptr,
                                    &key, nullptr);
    if (status != ERROR_SUCCESS) return Refused(file, section.line, "to create the key", status);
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
        return Refused(file, value.line, "the value", status);
      }
    }
    ::RegCloseKey(key);
  }
  return {};
}

std::string ExportProgramKeys() {
  std::u16string out = u"Windows Registry Editor Version 5.00\r\n\r\n";
  const std::u16string rootName = u"HKEY_LOCAL_MACHINE";
  const HKEY root = ToDesktopKey(RootKeyNamed(rootName));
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

runlayer::Result<void> PrivateRegistry::open() {
  const runlayer::Problem refused{{},
                                  0,
                                  "cannot create the run's private registry under "
                                  "HKEY_CURRENT_USER"};
  // Volatile and named after the process, so that nothing of it outlives the desktop's
  // session, and two runs at once each have their own.
  const std::wstring name = L"Software\\Vantor run " + std::to_wstring(::GetCurrentProcessId());
  ::RegDeleteTreeW(HKEY_CURRENT_USER, name.c_str());  // a killed run's, whose number this is now
  ::RegDeleteKeyW(HKEY_CURRENT_USER, name.c_str());
  if (::RegCreateKeyExW(HKEY_CURRENT_USER, name.c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &store_, nullptr) != ERROR_SUCCESS) {
    store_ = nullptr;
    return refused;
  }
  name_ = name;
  for (const runlayer::RegRoot& root : runlayer::kRegRoots) {
    HKEY key = nullptr;
    const auto* rootName = reinterpret_cast<const wchar_t*>(root.longName);
    if (::RegCreateKeyExW(store_, rootName, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                          nullptr, &key, nullptr) != ERROR_SUCCESS) {
      close();
      return refused;
    }
    g_privateRoots[root.handle - harness::kFirstRootKey] = key;
  }
  return {};
}

PrivateRegistry::~PrivateRegistry() { close(); }

void PrivateRegistry::close() {
  for (HKEY& key : g_privateRoots) {
    if (key != nullptr) ::RegCloseKey(key);
    key = nullptr;
  }
  if (store_ == nullptr) return;
  ::RegCloseKey(store_);
  store_ = nullptr;
  ::RegDeleteTreeW(HKEY_CURRENT_USER, name_.c_str());
  ::RegDeleteKeyW(HKEY_CURRENT_USER, name_.c_str());
}

}  // namespace win32
