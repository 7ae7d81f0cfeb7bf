#include "harness/testing/recording_platform.h"

#include <algorithm>
#include <cstdio>

#include "harness/ascii.h"
#include "harness/wide_text.h"

namespace harness {
namespace {

constexpr std::uintptr_t kCoreModule = 0xC0DE;
constexpr std::uintptr_t kOtherModule = 0x0DD0;
constexpr std::uintptr_t kHook = 0x400C;
constexpr std::uintptr_t kEvent = 0xE7E7;
constexpr std::uintptr_t kDialogTemplate = 0x7E;
constexpr std::uintptr_t kLoadedTemplate = 0x7F;  // the template loaded: a handle, not its bytes
constexpr std::uintptr_t kAccelerators = 0xACC;
constexpr std::uint32_t kCreatedNew = 1;  // RegCreateKeyExW's dispositions
constexpr std::uint32_t kOpenedExisting = 2;
// Reserved up front so that the key path's lines allocate nothing: about four times what a whole
// run of either program with every key played records.
constexpr std::size_t kTextReserve = 256u << 10;
constexpr std::size_t kLineReserve = 8192;
constexpr std::size_t kDebugTextReserve = 64u << 10;
constexpr std::size_t kDebugLineReserve = 2048;
constexpr std::size_t kValueReserve = 1024;  // brush colours, image copies

}  // namespace

// One line built in a fixed buffer: formatting it allocates nothing.
class RecordingPlatform::Line {
 public:
  // Off, nothing is formatted: a platform that records nothing costs nothing per call.
  explicit Line(bool on = true) : on_(on) {}
  Line& operator<<(std::string_view text) {
    if (!on_) return *this;
    for (char c : text) put(c);
    return *this;
  }
  Line& operator<<(const char* text) { return *this << std::string_view(text); }
  Line& operator<<(long long value) {
    if (!on_) return *this;
    char digits[24];
    const int n = std::snprintf(digits, sizeof digits, "%lld", value);
    return *this << std::string_view(digits, static_cast<std::size_t>(n));
  }
  Line& operator<<(int value) { return *this << static_cast<long long>(value); }
  Line& operator<<(long value) { return *this << static_cast<long long>(value); }
  Line& operator<<(unsigned value) { return *this << static_cast<long long>(value); }
  Line& operator<<(unsigned long value) { return *this << static_cast<unsigned long long>(value); }
  Line& operator<<(unsigned long long value) {
    if (!on_) return *this;
    char digits[24];
    const int n = std::snprintf(digits, sizeof digits, "%llu", value);
    return *this << std::string_view(digits, static_cast<std::size_t>(n));
  }
  Line& hex(std::uintptr_t value) {
    if (!on_) return *this;
    char digits[24];
    const int n =
        std::snprintf(digits, sizeof digits, "0x%llx", static_cast<unsigned long long>(value));
    return *this << std::string_view(digits, static_cast<std::size_t>(n));
  }
  // A name or resource id, as Narrow() shows it.
  Line& wide(const Wchar* text) {
    if (!on_) return *this;
    if (text == nullptr) return *this << "(null)";
    if (IsIntResource(text)) return *this << "#" << static_cast<unsigned>(IntResourceId(text));
    for (; *text != 0; ++text) {
      std::uint32_t c = *text;
      if (c >= 0xD800 && c < 0xDC00 && text[1] >= 0xDC00 && text[1] < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (text[1] - 0xDC00);
        ++text;
      } else if (c >= 0xD800 && c < 0xE000) {
        c = 0xFFFD;
      }
      if (c < 0x80) {
        put(static_cast<char>(c));
      } else if (c < 0x800) {
        put(static_cast<char>(0xC0 | c >> 6));
        put(static_cast<char>(0x80 | (c & 0x3F)));
      } else if (c < 0x10000) {
        put(static_cast<char>(0xE0 | c >> 12));
        put(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        put(static_cast<char>(0x80 | (c & 0x3F)));
      } else {
        put(static_cast<char>(0xF0 | c >> 18));
        put(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
        put(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        put(static_cast<char>(0x80 | (c & 0x3F)));
      }
    }
    return *this;
  }
  Line& rect(const Rect& r) {
    return *this << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
  }
  std::string_view text() const { return {buffer_.data(), size_}; }

 private:
  void put(char c) {
    if (size_ < buffer_.size()) buffer_[size_++] = c;
  }
  bool on_;
  std::array<char, 1024> buffer_;
  std::size_t size_ = 0;
};

std::string Narrow(const Wchar* text) {
  if (text == nullptr) return "(null)";
  if (IsIntResource(text)) return "#" + std::to_string(IntResourceId(text));
  return Utf16ToUtf8(std::u16string_view(text));
}

RecordingPlatform::RecordingPlatform(Record record) : recording(record != Record::Off) {
  if (record == Record::On) {
    text_.reserve(kTextReserve);
    lines_.reserve(kLineReserve);
    debugText_.reserve(kDebugTextReserve);
    debugLines_.reserve(kDebugLineReserve);
    brushColours.reserve(kValueReserve);
    blits.reserve(kValueReserve);
  }
  current_ = this;
  SetPlatform(this);
}

RecordingPlatform::~RecordingPlatform() {
  if (current_ != this) return;  // a newer one is installed
  current_ = nullptr;
  SetPlatform(nullptr);
}

// ---- The record ----

void RecordingPlatform::append(std::string_view line) {
  if (!recording) return;
  lines_.push_back(Span{text_.size(), line.size()});
  text_.append(line);
}

std::vector<std::string> RecordingPlatform::calls() const {
  std::vector<std::string> out;
  for (const Span& s : lines_) out.emplace_back(text_.substr(s.start, s.length));
  return out;
}

std::vector<std::string> RecordingPlatform::callsStartingWith(std::string_view prefix) const {
  std::vector<std::string> out;
  for (const Span& s : lines_) {
    const std::string_view line = std::string_view(text_).substr(s.start, s.length);
    if (line.substr(0, prefix.size()) == prefix) out.emplace_back(line);
  }
  return out;
}

int RecordingPlatform::countCalls(std::string_view line) const {
  int n = 0;
  for (const Span& s : lines_) n += std::string_view(text_).substr(s.start, s.length) == line;
  return n;
}

void RecordingPlatform::clearCalls() {
  lines_.clear();
  text_.clear();
}

std::vector<std::u16string> RecordingPlatform::debugLines() const {
  std::vector<std::u16string> out;
  for (const Span& s : debugLines_) out.emplace_back(debugText_.substr(s.start, s.length));
  return out;
}

void RecordingPlatform::clearDebugLines() {
  debugLines_.clear();
  debugText_.clear();
}

void RecordingPlatform::nameWindow(Hwnd window, std::string_view name) {
  names_[ValueOf(window)] = std::string(name);
}

void RecordingPlatform::name(Line& line, Hwnd window) const {
  auto it = names_.find(ValueOf(window));
  if (it != names_.end()) {
    line << it->second;
  } else if (window == dialog) {
    line << "dialog";
  } else {
    line.hex(ValueOf(window));
  }
}

// ---- Dialog window, queue, focus ----

void RecordingPlatform::post(const Msg& message) {
  if (queued_ == kQueueCapacity) return;
  queue_[(queueHead_ + queued_) % kQueueCapacity] = message;
  ++queued_;
}

void RecordingPlatform::key(std::uint32_t vk, std::uint32_t scan, bool up) {
  KbdHookRecord record{vk, scan, up ? LLKHF_UP : 0u, 0, 0};
  const std::uint32_t message = up ? WM_KEYUP : WM_KEYDOWN;
  if (installedHook != nullptr &&
      installedHook(HC_ACTION, message, reinterpret_cast<Lparam>(&record)) != 0) {
    return;
  }
  if (!up && focused) post(Msg{dialog, message, vk, static_cast<Lparam>(scan << 16 | 1)});
}

void RecordingPlatform::press(std::uint32_t vk, std::uint32_t scan) {
  steps.push_back([=, this] { key(vk, scan, false); });
  steps.push_back([=, this] { key(vk, scan, true); });
}

void RecordingPlatform::activateOther() {
  if (focused) takeFocus(other);
}

void RecordingPlatform::repaint() {
  if (alive) dialogProc(dialog, WM_ERASEBKGND, reinterpret_cast<Wparam>(screenSurface), 0);
}

void RecordingPlatform::takeFocus(Hwnd next) {
  focused = false;
  dialogProc(dialog, WM_KILLFOCUS, reinterpret_cast<Wparam>(next), 0);
}

// ---- Core library and hook ----

Hhook RecordingPlatform::SetHook(int type, HookProc proc, Hinstance, std::uint32_t thread) {
  RecordingPlatform* self = current_;
  Line line{self->recording};
  line << "SetWindowsHookExW " << type << " thread " << thread;
  self->append(line.text());
  if (!self->hookLibrary.installs) return nullptr;
  self->installedHook = proc;
  return HandleOf<Hhook>(kHook);
}

int RecordingPlatform::Unhook(Hhook hook) {
  RecordingPlatform* self = current_;
  Line line{self->recording};
  line << "UnhookWindowsHookEx ";
  line.hex(ValueOf(hook));
  self->append(line.text());
  self->installedHook = nullptr;
  return 1;
}

Hmodule RecordingPlatform::LoadLibraryW(const Wchar* name) {
  Line line{recording};
  line << "LoadLibraryW ";
  line.wide(name);
  append(line.text());
  // Every library is there; only the core library (coredll.dll) has the hook operations.
  const bool core = name != nullptr && !IsIntResource(name) && SameAsciiText(name, u"coredll.dll");
  if (!core) return HandleOf<Hmodule>(kOtherModule);
  return hookLibrary.loads ? HandleOf<Hmodule>(kCoreModule) : nullptr;
}

FarProc RecordingPlatform::GetProcAddressW(Hmodule module, const Wchar* procName) {
  Line name;
  name.wide(procName);
  Line line{recording};
  line << "GetProcAddressW " << name.text();
  append(line.text());
  const std::string_view n = name.text();
  if (ValueOf(module) != kCoreModule) return nullptr;
  if (n == "SetWindowsHookExW" && hookLibrary.hasSetHook) {
    return reinterpret_cast<FarProc>(&SetHook);
  }
  if (n == "UnhookWindowsHookEx" && hookLibrary.hasUnhook) {
    return reinterpret_cast<FarProc>(&Unhook);
  }
  return nullptr;
}

int RecordingPlatform::FreeLibrary(Hmodule module) {
  Line line{recording};
  line << "FreeLibrary ";
  line.hex(ValueOf(module));
  append(line.text());
  return 1;
}

// ---- Registry ----

namespace {

const char* RootName(Hkey root) {
  switch (ValueOf(root)) {
    case 0x80000000u:
      return "HKCR";
    case 0x80000001u:
      return "HKCU";
    case 0x80000002u:
      return "HKLM";
    case 0x80000003u:
      return "HKU";
    default:
      return "?";
  }
}

}  // namespace

const char* RecordingPlatform::keyPath(Hkey key) const {
  for (const OpenKey& k : openKeys_) {
    if (k.handle != 0 && k.handle == ValueOf(key)) return k.path.data();
  }
  return nullptr;
}

std::int32_t RecordingPlatform::RegCreateKeyExW(Hkey root, const Wchar* subKey,
                                                std::uint32_t reserved, const Wchar* keyClass,
                                                std::uint32_t options, std::uint32_t samDesired,
                                                const void* security, Hkey* result,
                                                std::uint32_t* disposition) {
  Line path;
  path.wide(subKey);
  Line line{recording};
  line << "RegCreateKeyExW " << RootName(root) << " " << path.text();
  // Arguments the programs leave at their usual values show only when they differ.
  if (reserved != 0) line << " reserved " << reserved;
  if (keyClass == nullptr) {
    line << " class (null)";
  } else if (*keyClass != 0) {
    line << " class '";
    line.wide(keyClass) << "'";
  }
  if (options != 0) line << " options " << options;
  if (samDesired != KEY_WRITE) line << " access " << samDesired;
  if (security != nullptr) line << " security";
  append(line.text());
  if (createKeyError != ERROR_SUCCESS) return createKeyError;
  auto slot = std::find_if(openKeys_.begin(), openKeys_.end(),
                           [](const OpenKey& k) { return k.handle == 0; });
  if (slot == openKeys_.end() || path.text().size() >= slot->path.size()) {
    return ERROR_INVALID_PARAMETER;
  }
  const bool existed = dwords.find(path.text()) != dwords.end();
  if (!existed) dwords.try_emplace(std::string(path.text()));
  if (disposition != nullptr) *disposition = existed ? kOpenedExisting : kCreatedNew;
  slot->handle = nextHandle();
  std::copy_n(path.text().data(), path.text().size(), slot->path.data());
  slot->path[path.text().size()] = 0;
  *result = HandleOf<Hkey>(slot->handle);
  return ERROR_SUCCESS;
}

std::int32_t RecordingPlatform::RegOpenKeyExW(Hkey root, const Wchar* subKey, std::uint32_t options,
                                              std::uint32_t samDesired, Hkey* result) {
  Line path;
  path.wide(subKey);
  Line line{recording};
  line << "RegOpenKeyExW " << RootName(root) << " " << path.text();
  if (options != 0) line << " options " << options;
  line << " access " << samDesired;
  append(line.text());
  if (dwords.find(path.text()) == dwords.end() && strings.find(path.text()) == strings.end()) {
    return ERROR_FILE_NOT_FOUND;
  }
  auto slot = std::find_if(openKeys_.begin(), openKeys_.end(),
                           [](const OpenKey& k) { return k.handle == 0; });
  if (slot == openKeys_.end() || path.text().size() >= slot->path.size()) {
    return ERROR_INVALID_PARAMETER;
  }
  dwords.try_emplace(std::string(path.text()));  // where values set through it go
  slot->handle = nextHandle();
  std::copy_n(path.text().data(), path.text().size(), slot->path.data());
  slot->path[path.text().size()] = 0;
  *result = HandleOf<Hkey>(slot->handle);
  return ERROR_SUCCESS;
}

std::int32_t RecordingPlatform::RegSetValueExW(Hkey key, const Wchar* valueName,
                                               std::uint32_t reserved, std::uint32_t type,
                                               const std::uint8_t* data, std::uint32_t size) {
  const char* path = keyPath(key);
  Line name;
  name.wide(valueName);
  Line line{recording};
  line << "RegSetValueExW ";
  if (path != nullptr) {
    line << path;
  } else {
    line << "(not open) ";
    line.hex(ValueOf(key));
  }
  line << " " << name.text();
  const bool dword = type == REG_DWORD && size == 4;
  std::uint32_t value = 0;
  if (dword) {
    // The handset's byte order: little-endian.
    value = data[0] | data[1] << 8 | data[2] << 16 | static_cast<std::uint32_t>(data[3]) << 24;
    line << "=" << value;
  } else {
    line << " type " << type << " bytes";
    for (std::uint32_t i = 0; i < size; ++i) line << " " << static_cast<unsigned>(data[i]);
  }
  if (reserved != 0) line << " reserved " << reserved;
  append(line.text());
  if (path == nullptr) return ERROR_INVALID_PARAMETER;
  if (setValueError != ERROR_SUCCESS) return setValueError;
  if (!dword) return ERROR_INVALID_PARAMETER;  // the store holds numbers only
  auto& values = dwords.find(std::string_view(path))->second;
  if (auto it = values.find(name.text()); it != values.end()) {
    it->second = value;
  } else {
    values.emplace(std::string(name.text()), value);
  }
  return ERROR_SUCCESS;
}

std::int32_t RecordingPlatform::RegCloseKey(Hkey key) {
  Line line{recording};
  line << "RegCloseKey ";
  for (OpenKey& k : openKeys_) {
    if (k.handle != 0 && k.handle == ValueOf(key)) {
      line << k.path.data();
      append(line.text());
      k.handle = 0;
      return ERROR_SUCCESS;
    }
  }
  line << "(not open) ";
  line.hex(ValueOf(key));
  append(line.text());
  return ERROR_INVALID_PARAMETER;
}

std::int32_t RecordingPlatform::RegistryGetDWORD(Hkey root, const Wchar* subKey,
                                                 const Wchar* valueName, std::uint32_t* data) {
  Line path, name;
  path.wide(subKey);
  name.wide(valueName);
  Line line{recording};
  line << "RegistryGetDWORD " << RootName(root) << " " << path.text() << " " << name.text();
  append(line.text());
  auto key = dwords.find(path.text());
  if (key == dwords.end()) return ERROR_FILE_NOT_FOUND;
  auto value = key->second.find(name.text());
  if (value == key->second.end()) return ERROR_FILE_NOT_FOUND;
  *data = value->second;
  return ERROR_SUCCESS;
}

std::int32_t RecordingPlatform::RegistryGetString(Hkey root, const Wchar* subKey,
                                                  const Wchar* valueName, Wchar* buffer,
                                                  std::uint32_t length) {
  Line path, name;
  path.wide(subKey);
  name.wide(valueName);
  Line line{recording};
  line << "RegistryGetString " << RootName(root) << " " << path.text() << " " << name.text() << " "
       << length;
  append(line.text());
  auto key = strings.find(path.text());
  if (key == strings.end()) return ERROR_FILE_NOT_FOUND;
  auto value = key->second.find(name.text());
  if (value == key->second.end() || length == 0) return ERROR_FILE_NOT_FOUND;
  const std::size_t n = std::min<std::size_t>(value->second.size(), length - 1);
  std::copy_n(value->second.begin(), n, buffer);
  buffer[n] = 0;
  return ERROR_SUCCESS;
}

// Like the shell's helper on the handset: fails when the key does not exist.
std::int32_t RecordingPlatform::RegistrySetDWORD(Hkey root, const Wchar* subKey,
                                                 const Wchar* valueName, std::uint32_t value) {
  Line path, name;
  path.wide(subKey);
  name.wide(valueName);
  Line line{recording};
  line << "RegistrySetDWORD " << RootName(root) << " " << path.text() << " " << name.text() << "="
       << value;
  append(line.text());
  auto key = dwords.find(path.text());
  if (key == dwords.end()) return ERROR_FILE_NOT_FOUND;
  if (auto it = key->second.find(name.text()); it != key->second.end()) {
    it->second = value;
  } else {
    key->second.emplace(std::string(name.text()), value);
  }
  return ERROR_SUCCESS;
}

// ---- Debug output, sound, processes, events ----

void RecordingPlatform::DebugOutput(const Wchar* text) {
  if (!recording) return;
  const std::u16string_view line(text);
  debugLines_.push_back(Span{debugText_.size(), line.size()});
  debugText_.append(line);
}

int RecordingPlatform::PlaySoundW(const Wchar* sound, Hmodule module, std::uint32_t flags) {
  Line line{recording};
  line << "PlaySoundW ";
  line.wide(sound) << " ";
  line.hex(ValueOf(module)) << " " << flags;
  append(line.text());
  return 1;
}

int RecordingPlatform::CreateProcessW(const Wchar* image, Wchar* commandLine, const void*,
                                      const void*, int, std::uint32_t, void*, const Wchar*, void*,
                                      void*) {
  Line line{recording};
  line << "CreateProcessW ";
  line.wide(image) << " ";
  line.wide(commandLine);
  append(line.text());
  return processStarts;
}

Handle RecordingPlatform::CreateEventW(const void*, int manualReset, int initialState,
                                       const Wchar* name) {
  Line line{recording};
  line << "CreateEventW ";
  line.wide(name) << " " << manualReset << " " << initialState;
  append(line.text());
  return HandleOf<Handle>(kEvent);
}

int RecordingPlatform::EventModify(Handle event, std::uint32_t function) {
  Line line{recording};
  line << "EventModify ";
  line.hex(ValueOf(event)) << " " << function;
  append(line.text());
  return 1;
}

int RecordingPlatform::CloseHandle(Handle object) {
  Line line{recording};
  line << "CloseHandle ";
  line.hex(ValueOf(object));
  append(line.text());
  return 1;
}

// ---- Resources ----

Hrsrc RecordingPlatform::FindResourceW(Hinstance, const Wchar* name, const Wchar* type) {
  Line line{recording};
  line << "FindResourceW ";
  line.wide(name) << " ";
  line.wide(type);
  append(line.text());
  const bool found =
      dialogTemplateExists && IsIntResource(type) && IntResourceId(type) == RT_DIALOG;
  return found ? HandleOf<Hrsrc>(kDialogTemplate) : nullptr;
}

Hglobal RecordingPlatform::LoadResource(Hinstance, Hrsrc resource) {
  return ValueOf(resource) == kDialogTemplate ? HandleOf<Hglobal>(kLoadedTemplate) : nullptr;
}

const void* RecordingPlatform::LockResource(Hglobal data) {
  return ValueOf(data) == kLoadedTemplate ? &templateBytes_ : nullptr;
}

Haccel RecordingPlatform::LoadAcceleratorsW(Hinstance, const Wchar* name) {
  Line line{recording};
  line << "LoadAcceleratorsW ";
  line.wide(name);
  append(line.text());
  return HandleOf<Haccel>(kAccelerators);
}

Hicon RecordingPlatform::LoadIconW(Hinstance, const Wchar* name) {
  return HandleOf<Hicon>(kIconBase + IntResourceId(name));
}

Hbitmap RecordingPlatform::LoadBitmapW(Hinstance, const Wchar* name) {
  const int id = IsIntResource(name) ? IntResourceId(name) : 0;
  if (id == 0) return nullptr;
  GdiObject* bitmap = addObject(nextHandle(), kBitmap);
  if (bitmap == nullptr) return nullptr;
  bitmap->resourceId = id;
  return HandleOf<Hbitmap>(bitmap->handle);
}

// ---- Windows and dialogs ----

Hwnd RecordingPlatform::CreateWindowExW(std::uint32_t exStyle, const Wchar* className,
                                        const Wchar* windowName, std::uint32_t style, int x, int y,
                                        int width, int height, Hwnd parent, std::uintptr_t menuOrId,
                                        Hinstance, void*) {
  Line line{recording};
  line << "CreateWindowExW " << exStyle << " ";
  line.wide(className) << " ";
  line.wide(windowName) << " ";
  line.hex(style) << " " << x << "," << y << " " << width << "x" << height << " parent ";
  name(line, parent);
  line << " id " << static_cast<unsigned long long>(menuOrId);
  append(line.text());
  return HandleOf<Hwnd>(nextHandle());
}

Hwnd RecordingPlatform::CreateDialogIndirectParamW(Hinstance, const void* dialogTemplate,
                                                   Hwnd parent, DlgProc proc, Lparam initParam) {
  Line line{recording};
  line << "CreateDialogIndirectParamW" << (dialogTemplate == &templateBytes_ ? " template" : " ?")
       << (parent == nullptr ? " no-parent" : " parent") << " "
       << static_cast<long long>(initParam);
  append(line.text());
  dialogProc = proc;
  alive = true;
  if (!sendInitDialog) return dialog;
  if (proc(dialog, WM_INITDIALOG, 0, initParam) != 0 && alive && dialogTakesFocus) focused = true;
  return alive ? dialog : nullptr;
}

int RecordingPlatform::EndDialog(Hwnd window, std::intptr_t result) {
  Line line{recording};
  line << "EndDialog ";
  name(line, window);
  line << " " << static_cast<long long>(result);
  append(line.text());
  if (window == dialog && focused) takeFocus(nullptr);  // hiding the dialog takes its focus
  return 1;
}

int RecordingPlatform::IsDialogMessageW(Hwnd window, Msg* msg) {
  Line line{recording};
  line << "IsDialogMessageW ";
  name(line, window);
  line << " " << msg->message << " " << static_cast<unsigned long long>(msg->wParam);
  append(line.text());
  if (msg->message != WM_KEYDOWN || dialogProc == nullptr) return 0;
  if (msg->wParam == VK_ESCAPE || msg->wParam == VK_RETURN) {
    dialogProc(window, WM_COMMAND, msg->wParam == VK_ESCAPE ? IDCANCEL : IDOK, 0);
    return 1;
  }
  return dialogManagerTakesNavigation &&
         (msg->wParam == VK_TAB || (msg->wParam >= VK_LEFT && msg->wParam <= VK_DOWN));
}

int RecordingPlatform::ShowWindow(Hwnd window, int command) {
  Line line{recording};
  line << "ShowWindow ";
  name(line, window);
  line << " " << command;
  append(line.text());
  return 1;
}

int RecordingPlatform::UpdateWindow(Hwnd window) {
  Line line{recording};
  line << "UpdateWindow ";
  name(line, window);
  append(line.text());
  return 1;
}

int RecordingPlatform::DestroyWindow(Hwnd window) {
  Line line{recording};
  line << "DestroyWindow ";
  name(line, window);
  if (window == dialog && !alive) {
    line << " -> 0";  // already gone
    append(line.text());
    return 0;
  }
  append(line.text());
  if (window == dialog) {
    if (focused) takeFocus(nullptr);
    dialogProc(dialog, WM_DESTROY, 0, 0);
    alive = false;
  }
  return 1;
}

Lresult RecordingPlatform::DefWindowProcW(Hwnd, std::uint32_t message, Wparam, Lparam) {
  Line line{recording};
  line << "DefWindowProcW " << message;
  append(line.text());
  return defWindowProcResult;
}

Lresult RecordingPlatform::DefDlgProcW(Hwnd window, std::uint32_t message, Wparam wParam,
                                       Lparam lParam) {
  Line line{recording};
  line << "DefDlgProcW ";
  name(line, window);
  line << " " << message << " " << static_cast<unsigned long long>(wParam);
  append(line.text());
  if (defDlgProcAsksBack && dialogProc != nullptr) dialogProc(window, message, wParam, lParam);
  return defDlgProcResult;
}

Hwnd RecordingPlatform::SetFocus(Hwnd window) {
  Line line{recording};
  line << "SetFocus ";
  name(line, window);
  append(line.text());
  return nullptr;
}

Hwnd RecordingPlatform::FindWindowW(const Wchar* className, const Wchar* title) {
  Line c, t;
  c.wide(className);
  if (title != nullptr) t.wide(title);
  Line line{recording};
  line << "FindWindowW " << c.text();
  if (title != nullptr) line << " " << t.text();
  append(line.text());
  for (const KnownWindow& w : windows) {
    if (w.className == c.text() && (title == nullptr || w.title == t.text())) return w.handle;
  }
  return nullptr;
}

int RecordingPlatform::SetForegroundWindow(Hwnd window) {
  const std::uintptr_t v = ValueOf(window);
  Line line{recording};
  line << "SetForegroundWindow ";
  name(line, HandleOf<Hwnd>(v & ~std::uintptr_t{1}));
  if ((v & 1) != 0) line << "|1";
  append(line.text());
  return 1;
}

int RecordingPlatform::MoveWindow(Hwnd window, int x, int y, int width, int height, int repaint) {
  Line line{recording};
  line << "MoveWindow ";
  name(line, window);
  line << " " << x << "," << y << " " << width << "x" << height << " " << repaint;
  append(line.text());
  if (IsWindow(window)) {
    dialogProc(dialog, WM_SIZE, 0, static_cast<Lparam>(height) << 16 | width);
  }
  return 1;
}

int RecordingPlatform::SetWindowPos(Hwnd window, Hwnd insertAfter, int x, int y, int cx, int cy,
                                    std::uint32_t flags) {
  Line line{recording};
  line << "SetWindowPos ";
  name(line, window);
  line << " " << static_cast<long long>(reinterpret_cast<std::intptr_t>(insertAfter)) << " " << x
       << "," << y << " " << cx << "x" << cy << " " << flags;
  append(line.text());
  return 1;
}

int RecordingPlatform::GetClientRect(Hwnd, Rect* rect) {
  *rect = clientRect;
  return 1;
}

int RecordingPlatform::SetWindowTextW(Hwnd window, const Wchar* text) {
  Line line{recording};
  line << "SetWindowTextW ";
  name(line, window);
  line << " ";
  line.wide(text);
  append(line.text());
  return window == dialog ? IsWindow(window) : 1;
}

int RecordingPlatform::GetSystemMetrics(int index) {
  return index == SM_CXSCREEN ? screenWidth : index == SM_CYSCREEN ? screenHeight : 0;
}

int RecordingPlatform::MessageBoxW(Hwnd owner, const Wchar* text, const Wchar* caption,
                                   std::uint32_t type) {
  Line line{recording};
  line << "MessageBoxW ";
  name(line, owner);
  line << " ";
  line.wide(caption) << ": ";
  line.wide(text) << " type " << type;
  append(line.text());
  BoxAnswer a;
  if (repeatBoxAnswers && !boxAnswers.empty()) {
    a = boxAnswers[nextBoxAnswer_++ % boxAnswers.size()];
  } else if (!boxAnswers.empty()) {
    a = boxAnswers.front();
    boxAnswers.pop_front();
  }
  const bool hadFocus = focused;
  boxShown = true;
  if (focused) takeFocus(box);  // the box takes the keyboard focus from its owner
  // The box's own loop dispatches what is queued meanwhile.
  while (queued_ > 0 && alive) {
    const Msg m = queue_[queueHead_];
    queueHead_ = (queueHead_ + 1) % kQueueCapacity;
    --queued_;
    DispatchMessageW(&m);
  }
  boxShown = false;
  if (hadFocus && !a.otherWindowActivated && alive) focused = true;  // back to the owner
  Line answer{recording};
  answer << "MessageBoxW answered " << a.answer;
  append(answer.text());
  return alive || owner != dialog ? a.answer : 0;
}

// ---- Messages ----

int RecordingPlatform::GetMessageW(Msg* msg, Hwnd, std::uint32_t, std::uint32_t) {
  ++getMessageCalls;
  while (queued_ == 0 && !steps.empty()) {
    auto step = std::move(steps.front());
    steps.pop_front();
    step();
  }
  if (queued_ == 0) {
    *msg = Msg{};
    msg->message = WM_QUIT;
    msg->wParam = static_cast<Wparam>(quitCode);
    return 0;
  }
  *msg = queue_[queueHead_];
  queueHead_ = (queueHead_ + 1) % kQueueCapacity;
  --queued_;
  return 1;
}

Lresult RecordingPlatform::DispatchMessageW(const Msg* msg) {
  Line line{recording};
  line << "DispatchMessageW ";
  name(line, msg->hwnd);
  line << " " << msg->message << " " << static_cast<unsigned long long>(msg->wParam) << " "
       << static_cast<long long>(msg->lParam);
  append(line.text());
  return IsWindow(msg->hwnd) ? dialogProc(dialog, msg->message, msg->wParam, msg->lParam) : 0;
}

int RecordingPlatform::TranslateAcceleratorW(Hwnd window, Haccel table, Msg* msg) {
  Line line{recording};
  line << "TranslateAcceleratorW ";
  name(line, window);
  line << " ";
  line.hex(ValueOf(table)) << " " << msg->message;
  append(line.text());
  return acceleratorsTakeKeyDowns && msg->message == WM_KEYDOWN ? 1 : 0;
}

int RecordingPlatform::PostMessageW(Hwnd window, std::uint32_t message, Wparam wParam,
                                    Lparam lParam) {
  Line line{recording};
  line << "PostMessageW ";
  name(line, window);
  line << " " << message << " " << static_cast<unsigned long long>(wParam) << " "
       << static_cast<long long>(lParam);
  int result = 1;
  if (window == dialog) {
    if (!alive || (keepPosted && queued_ == kQueueCapacity)) {
      result = 0;
    } else if (keepPosted) {
      post(Msg{window, message, wParam, lParam});
    }
  }
  if (result == 0) line << " -> 0";
  append(line.text());
  return result;
}

Lresult RecordingPlatform::SendMessageW(Hwnd window, std::uint32_t message, Wparam wParam,
                                        Lparam lParam) {
  Line line{recording};
  line << "SendMessageW ";
  name(line, window);
  line << " " << message << " " << static_cast<unsigned long long>(wParam) << " "
       << static_cast<long long>(lParam);
  append(line.text());
  return IsWindow(window) ? dialogProc(window, message, wParam, lParam) : 0;
}

void RecordingPlatform::PostQuitMessage(int exitCode) {
  Line line{recording};
  line << "PostQuitMessage " << exitCode;
  append(line.text());
  quitPosted = exitCode;
}

std::uintptr_t RecordingPlatform::SetTimer(Hwnd window, std::uintptr_t id, std::uint32_t elapseMs,
                                           TimerProc proc) {
  Line line{recording};
  line << "SetTimer ";
  name(line, window);
  line << " " << static_cast<unsigned long long>(id) << " " << elapseMs;
  if (proc != nullptr) line << " proc";
  append(line.text());
  return id;
}

int RecordingPlatform::KillTimer(Hwnd window, std::uintptr_t id) {
  Line line{recording};
  line << "KillTimer ";
  name(line, window);
  line << " " << static_cast<unsigned long long>(id);
  append(line.text());
  return 1;
}

// ---- Painting ----

RecordingPlatform::GdiObject* RecordingPlatform::findObject(std::uintptr_t handle) {
  for (GdiObject& o : objects_) {
    if (o.handle != 0 && o.handle == handle) return &o;
  }
  return nullptr;
}

RecordingPlatform::GdiObject* RecordingPlatform::addObject(std::uintptr_t handle, Kind kind) {
  for (GdiObject& o : objects_) {
    if (o.handle == 0) {
      o = GdiObject{handle, kind, 0, kDefaultImage};
      return &o;
    }
  }
  return nullptr;  // full: the test made more objects than a handset would keep
}

int RecordingPlatform::liveObjects() const {
  return static_cast<int>(
      std::count_if(objects_.begin(), objects_.end(), [](const GdiObject& o) { return o.handle; }));
}

int RecordingPlatform::liveObjects(int kind) const {
  return static_cast<int>(std::count_if(objects_.begin(), objects_.end(), [kind](const auto& o) {
    return o.handle != 0 && o.kind == kind;
  }));
}

int RecordingPlatform::surfacesHoldingObjects() const {
  return static_cast<int>(std::count_if(objects_.begin(), objects_.end(), [](const auto& o) {
    return o.handle != 0 && o.kind == kMemorySurface && o.selected != kDefaultImage;
  }));
}

int RecordingPlatform::InvalidateRect(Hwnd window, const Rect* rect, int erase) {
  Line line{recording};
  line << "InvalidateRect ";
  name(line, window);
  line << " ";
  if (rect == nullptr) {
    line << "all";
  } else {
    line.rect(*rect);
  }
  line << " " << erase;
  append(line.text());
  return 1;
}

Hdc RecordingPlatform::GetDC(Hwnd window) {
  Line line{recording};
  line << "GetDC ";
  name(line, window);
  if (failGetDc) line << " -> 0";
  append(line.text());
  if (failGetDc) return nullptr;
  if (findObject(ValueOf(windowSurface)) == nullptr)
    addObject(ValueOf(windowSurface), kWindowSurface);
  return windowSurface;
}

int RecordingPlatform::ReleaseDC(Hwnd window, Hdc surface) {
  Line line{recording};
  line << "ReleaseDC ";
  name(line, window);
  append(line.text());
  GdiObject* o = findObject(ValueOf(surface));
  if (o == nullptr || o->kind != kWindowSurface) return 0;
  o->handle = 0;
  return 1;
}

Hdc RecordingPlatform::CreateCompatibleDC(Hdc surface) {
  Line line{recording};
  line << "CreateCompatibleDC ";
  line.hex(ValueOf(surface));
  append(line.text());
  GdiObject* o = addObject(nextHandle(), kMemorySurface);
  return o != nullptr ? HandleOf<Hdc>(o->handle) : nullptr;
}

Hbitmap RecordingPlatform::CreateCompatibleBitmap(Hdc, int width, int height) {
  Line line{recording};
  line << "CreateCompatibleBitmap " << width << "x" << height;
  append(line.text());
  GdiObject* o = addObject(nextHandle(), kBitmap);
  return o != nullptr ? HandleOf<Hbitmap>(o->handle) : nullptr;
}

Hgdiobj RecordingPlatform::SelectObject(Hdc surface, Hgdiobj object) {
  Line line{recording};
  line << "SelectObject ";
  line.hex(ValueOf(object));
  append(line.text());
  GdiObject* s = findObject(ValueOf(surface));
  if (s == nullptr) return nullptr;
  const std::uintptr_t previous = s->selected;
  s->selected = ValueOf(object);
  return HandleOf<Hgdiobj>(previous);
}

Hgdiobj RecordingPlatform::GetStockObject(int index) {
  return index == WHITE_BRUSH ? HandleOf<Hgdiobj>(kWhiteBrush) : nullptr;
}

Hbrush RecordingPlatform::CreateSolidBrush(ColorRef color) {
  if (recording) brushColours.push_back(color);
  GdiObject* o = addObject(nextHandle(), kBrush);
  return o != nullptr ? HandleOf<Hbrush>(o->handle) : nullptr;
}

int RecordingPlatform::FillRect(Hdc, const Rect* rect, Hbrush brush) {
  Line line{recording};
  line << "FillRect ";
  line.rect(*rect) << (ValueOf(brush) == kWhiteBrush ? " white-stock" : " brush");
  append(line.text());
  return 1;
}

int RecordingPlatform::SetBkMode(Hdc, int mode) {
  Line line{recording};
  line << "SetBkMode " << mode;
  append(line.text());
  return 1;
}

int RecordingPlatform::DrawTextW(Hdc, const Wchar* text, int length, Rect* rect,
                                 std::uint32_t format) {
  Line line{recording};
  line << "DrawTextW ";
  line.wide(text) << " " << length << " ";
  line.rect(*rect) << " " << format;
  append(line.text());
  return 1;
}

int RecordingPlatform::BitBlt(Hdc dest, int x, int y, int width, int height, Hdc source,
                              int sourceX, int sourceY, std::uint32_t rop) {
  Line line{recording};
  line << "BitBlt ";
  line.hex(ValueOf(dest)) << " " << x << "," << y << " " << width << "x" << height << " from "
                          << sourceX << "," << sourceY << " ";
  line.hex(rop);
  append(line.text());
  int bitmapId = 0;
  if (const GdiObject* s = findObject(ValueOf(source)); s != nullptr) {
    if (const GdiObject* b = findObject(s->selected); b != nullptr) bitmapId = b->resourceId;
  }
  if (recording) blits.push_back(Blit{dest, x, y, width, height, bitmapId, rop});
  return 1;
}

int RecordingPlatform::DeleteDC(Hdc surface) {
  GdiObject* o = findObject(ValueOf(surface));
  if (o == nullptr || o->kind != kMemorySurface) return 0;
  Line line{recording};
  line << "DeleteDC";
  if (o->selected != kDefaultImage) {
    line << " holding ";
    line.hex(o->selected);
    ++surfacesDeletedHoldingObjects;
  }
  append(line.text());
  o->handle = 0;
  return 1;
}

int RecordingPlatform::DeleteObject(Hgdiobj object) {
  GdiObject* o = findObject(ValueOf(object));
  if (o == nullptr || o->kind == kWindowSurface || o->kind == kMemorySurface) return 0;
  o->handle = 0;
  return 1;
}

// ---- Shell ----

int RecordingPlatform::SHInitExtraControls() {
  append("SHInitExtraControls");
  return 1;
}

int RecordingPlatform::SHInitDialog(const ShInitDlgInfo* info) {
  Line line{recording};
  line << "SHInitDialog " << info->mask << " ";
  name(line, info->hDlg);
  line << " ";
  line.hex(info->flags);
  append(line.text());
  return 1;
}

int RecordingPlatform::SHFullScreen(Hwnd window, std::uint32_t state) {
  Line line{recording};
  line << "SHFullScreen ";
  name(line, window);
  line << " " << state;
  append(line.text());
  return 1;
}

int RecordingPlatform::ShowMenuBar(Hwnd bar, int show) {
  Line line{recording};
  line << "ShowMenuBar ";
  name(line, bar);
  line << " " << show;
  append(line.text());
  return 1;
}

void RecordingPlatform::ShellSwitch(std::uint32_t a, std::uint32_t b) {
  Line line{recording};
  line << "ShellSwitch " << a << " " << b;
  append(line.text());
}

void RecordingPlatform::SystemSwitch(std::uint32_t on) {
  Line line{recording};
  line << "SystemSwitch " << on;
  append(line.text());
}

int RecordingPlatform::RelayoutDialog(Hinstance, Hwnd window, const Wchar* templateName) {
  Line line{recording};
  line << "RelayoutDialog ";
  name(line, window);
  line << " ";
  line.wide(templateName);
  append(line.text());
  return 1;
}

}  // namespace harness
