// The handset's rules (handset_rules.h).
#include "harness/handset_rules.h"

#include <algorithm>

#include "harness/platform_constants.h"

namespace harness {

std::u16string_view JoinKeyPath(std::u16string_view base, const Wchar* subKey,
                                std::u16string& scratch) {
  std::u16string_view sub = subKey ? std::u16string_view(subKey) : std::u16string_view();
  while (!sub.empty() && sub.front() == u'\\') sub.remove_prefix(1);
  if (sub.empty()) return base;
  scratch.assign(base);
  scratch += u'\\';
  scratch += sub;
  return scratch;
}

void DecodeRegistryText(const std::uint8_t* bytes, std::size_t size, std::u16string& text) {
  text.clear();
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    const auto unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    if (unit == u'\0') break;
    text += unit;
  }
}

std::int32_t RegistryGetDword(RegistryStore& store, std::u16string_view path,
                              std::u16string_view name, std::uint32_t* data) {
  if (path.empty() || !data) return ERROR_INVALID_PARAMETER;
  StoredValue value;
  const std::int32_t status = store.read(path, name, &value);
  if (status != ERROR_SUCCESS) return status;
  if (value.kind != StoredValue::Kind::Dword) return ERROR_INVALID_PARAMETER;
  *data = value.dword;
  return ERROR_SUCCESS;
}

std::int32_t RegistryGetString(RegistryStore& store, std::u16string_view path,
                               std::u16string_view name, Wchar* buffer,
                               std::uint32_t bufferLength) {
  if (path.empty() || !buffer || bufferLength == 0) return ERROR_INVALID_PARAMETER;
  StoredValue value;
  const std::int32_t status = store.read(path, name, &value);
  if (status != ERROR_SUCCESS) return status;
  if (value.kind != StoredValue::Kind::String) return ERROR_INVALID_PARAMETER;
  const std::size_t n = std::min<std::size_t>(value.text.size(), bufferLength - 1);
  std::copy_n(value.text.data(), n, buffer);
  buffer[n] = u'\0';
  return ERROR_SUCCESS;
}

std::int32_t RegistrySetDword(RegistryStore& store, std::u16string_view path,
                              std::u16string_view name, std::uint32_t value) {
  if (path.empty()) return ERROR_INVALID_PARAMETER;
  if (!store.keyExists(path)) return ERROR_FILE_NOT_FOUND;
  return store.setDword(path, name, value);
}

void ApplyFullScreen(ShellState& shell, std::uint32_t state, std::uintptr_t topLevel) {
  if (state & SHFS_HIDETASKBAR) {
    shell.taskBarVisible = false;
    shell.taskBarHiddenBy = topLevel;
  }
  if (state & SHFS_SHOWTASKBAR) {
    shell.taskBarVisible = true;
    shell.taskBarHiddenBy = 0;
  }
  if (state & SHFS_HIDESIPBUTTON) shell.sipButtonVisible = false;
  if (state & kShfsShowSipButton) shell.sipButtonVisible = true;
}

void ShowShellBar(ShellState& shell, ShellBar bar, bool visible) {
  (bar == ShellBar::TaskBar ? shell.taskBarVisible : shell.sipButtonVisible) = visible;
}

bool TopLevelDestroyed(ShellState& shell, std::uintptr_t topLevel) {
  if (topLevel == 0 || shell.taskBarHiddenBy != topLevel) return false;
  shell.taskBarHiddenBy = 0;
  shell.taskBarVisible = true;
  return true;
}

bool DialogGetsMenuBar(std::uint32_t mask, std::uint32_t flags) {
  const std::uint32_t given = (mask & SHIDIM_FLAGS) ? flags : 0;
  return (given & SHIDIF_FULLSCREENNOMENUBAR) == 0;
}

}  // namespace harness
