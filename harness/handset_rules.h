// The handset's rules that every backend imitating it follows, written once as plain functions:
// the shell's registry helpers over a minimal store, the shell's bars after full-screen requests,
// key paths, value decoding and the handset's own numbers. Plain C++ with no host calls and no
// exceptions, so that it builds for the handset as well.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "harness/platform_types.h"

namespace harness {

// ---- The handset's numbers ----

// The event whose pulses count as user activity.
inline constexpr std::u16string_view kActivityEvent = u"PowerManager/UserActivity_Active";
// SHFullScreen's flag that shows the input-panel button (the handset's header has no name).
inline constexpr std::uint32_t kShfsShowSipButton = 0x0004;
// The handset's predefined root keys: classes root, current user, local machine, users. The
// desktop's further two (performance data, current configuration) do not exist there.
inline constexpr std::uint32_t kFirstRootKey = 0x80000000u;
inline constexpr std::uint32_t kLastRootKey = 0x80000003u;

constexpr bool IsRootKey(std::uintptr_t key) { return key >= kFirstRootKey && key <= kLastRootKey; }

// ---- Key paths and values ----

// A key's full path: base, a separator and the subkey with its leading separators dropped; the
// base alone when no subkey is left. Built in scratch (its storage reused from call to call); the
// view lasts until scratch changes.
std::u16string_view JoinKeyPath(std::u16string_view base, const Wchar* subKey,
                                std::u16string& scratch);

// A DWORD as the registry stores it: four bytes, least significant first.
constexpr std::uint32_t LittleEndianDword(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
         (static_cast<std::uint32_t>(bytes[2]) << 16) |
         (static_cast<std::uint32_t>(bytes[3]) << 24);
}

// A string value's UTF-16 text from its bytes (an odd last byte ignored), up to its first
// terminator, whether or not it carries one.
void DecodeRegistryText(const std::uint8_t* bytes, std::size_t size, std::u16string& text);

// ---- The shell's registry helpers ----

// A value as a store hands it to the helpers.
struct StoredValue {
  enum class Kind { Dword, String, Other };
  Kind kind = Kind::Other;
  std::uint32_t dword = 0;
  std::u16string_view text;  // up to its first terminator; valid until the store's next call
};

// What the helpers need of a registry: keys by full path (root's long name first).
class RegistryStore {
 public:
  virtual bool keyExists(std::u16string_view path) = 0;
  // ERROR_SUCCESS with *value filled, or why not (ERROR_FILE_NOT_FOUND: no such key or value).
  virtual std::int32_t read(std::u16string_view path, std::u16string_view name,
                            StoredValue* value) = 0;
  virtual std::int32_t setDword(std::u16string_view path, std::u16string_view name,
                                std::uint32_t value) = 0;

 protected:
  ~RegistryStore() = default;
};

// The helpers over a key's full path (empty: the root was no key). A failed read leaves the
// destination as it was.
std::int32_t RegistryGetDword(RegistryStore& store, std::u16string_view path,
                              std::u16string_view name, std::uint32_t* data);
// At most bufferLength - 1 units of the text and a terminator.
std::int32_t RegistryGetString(RegistryStore& store, std::u16string_view path,
                               std::u16string_view name, Wchar* buffer, std::uint32_t bufferLength);
// Writes into an existing key only; a missing key is ERROR_FILE_NOT_FOUND.
std::int32_t RegistrySetDword(RegistryStore& store, std::u16string_view path,
                              std::u16string_view name, std::uint32_t value);

// ---- The shell's bars ----

enum class ShellBar { TaskBar, SipButton };

// The task bar and the input-panel button: both shown at the start, hidden and shown by
// SHFullScreen's flags and by ShowWindow of their windows. Full screen is the window's that asked
// for it: the task bar comes back when that top-level window is destroyed.
struct ShellState {
  bool taskBarVisible = true;
  bool sipButtonVisible = true;
  std::uintptr_t taskBarHiddenBy = 0;  // the top-level window that hid it; 0 for none
  friend bool operator==(const ShellState&, const ShellState&) = default;
};

// SHFullScreen(window, state), topLevel being the window's top-level window.
void ApplyFullScreen(ShellState& shell, std::uint32_t state, std::uintptr_t topLevel);
// ShowWindow of a bar's own window.
void ShowShellBar(ShellState& shell, ShellBar bar, bool visible);
// A top-level window destroyed; true when that brings the task bar back.
bool TopLevelDestroyed(ShellState& shell, std::uintptr_t topLevel);
// Whether SHInitDialog with this mask and these flags gives the dialog a menu bar.
bool DialogGetsMenuBar(std::uint32_t mask, std::uint32_t flags);

}  // namespace harness
