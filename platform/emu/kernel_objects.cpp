#include "platform/emu/kernel_objects.h"

#include <algorithm>

#include "harness/platform_constants.h"

namespace emu {

using namespace harness;

KernelObjects::KernelObjects() : openKeys_(kOpenKeysReserved) {
  for (OpenKey& key : openKeys_) key.path.reserve(kKeyPathReserved);
}

bool KernelObjects::freeLibrary() {
  if (libraryRefs_ == 0) return false;
  --libraryRefs_;
  return true;
}

Hhook KernelObjects::installHook(HookProc proc) {
  const std::uintptr_t handle = nextHookHandle_++;
  hooks_.push_back(Hook{handle, proc});
  return reinterpret_cast<Hhook>(handle);
}

bool KernelObjects::removeHook(Hhook hook) {
  const auto handle = reinterpret_cast<std::uintptr_t>(hook);
  const auto before = hooks_.size();
  hooks_.erase(std::remove_if(hooks_.begin(), hooks_.end(),
                              [&](const Hook& h) { return h.handle == handle; }),
               hooks_.end());
  return hooks_.size() != before;
}

// Handles grow with each installation, so the round walks down from the newest without copying
// the list, which a hook may change while it runs.
bool KernelObjects::callHooks(Wparam message, KbdHookRecord* record) const {
  std::uintptr_t below = UINTPTR_MAX;
  for (;;) {
    const Hook* next = nullptr;
    for (const Hook& h : hooks_) {
      if (h.handle < below && (!next || h.handle > next->handle)) next = &h;
    }
    if (!next) return false;
    below = next->handle;
    const HookProc proc = next->proc;  // the list may change during the call
    if (proc(HC_ACTION, message, reinterpret_cast<Lparam>(record)) != 0) return true;
  }
}

Handle KernelObjects::createEvent(std::u16string name) {
  const std::uintptr_t handle = nextEventHandle_++;
  events_[handle] = std::move(name);
  return reinterpret_cast<Handle>(handle);
}

const std::u16string* KernelObjects::eventName(Handle event) const {
  const auto it = events_.find(reinterpret_cast<std::uintptr_t>(event));
  return it == events_.end() ? nullptr : &it->second;
}

bool KernelObjects::closeEvent(Handle event) {
  return events_.erase(reinterpret_cast<std::uintptr_t>(event)) != 0;
}

Hicon KernelObjects::createIcon() {
  const std::uintptr_t handle = nextIconHandle_++;
  icons_[handle] = true;
  return reinterpret_cast<Hicon>(handle);
}

bool KernelObjects::destroyIcon(Hicon icon) {
  return icons_.erase(reinterpret_cast<std::uintptr_t>(icon)) != 0;
}

Haccel KernelObjects::addAcceleratorTable(std::vector<AcceleratorEntry> table) {
  accelTables_.push_back(std::move(table));
  return reinterpret_cast<Haccel>(accelTables_.size());
}

const std::vector<AcceleratorEntry>* KernelObjects::acceleratorTable(Haccel table) const {
  const auto index = reinterpret_cast<std::uintptr_t>(table);
  if (index == 0 || index > accelTables_.size()) return nullptr;
  return &accelTables_[index - 1];
}

Hkey KernelObjects::openKey(std::u16string_view path) {
  const std::uintptr_t handle = nextKeyHandle_++;
  auto slot = std::find_if(openKeys_.begin(), openKeys_.end(),
                           [](const OpenKey& k) { return k.handle == 0; });
  if (slot == openKeys_.end()) slot = openKeys_.insert(openKeys_.end(), OpenKey{});
  slot->handle = handle;
  slot->path.assign(path);
  return reinterpret_cast<Hkey>(handle);
}

const std::u16string* KernelObjects::keyPath(Hkey key) const {
  const auto handle = reinterpret_cast<std::uintptr_t>(key);
  if (handle == 0) return nullptr;
  const auto it = std::find_if(openKeys_.begin(), openKeys_.end(),
                               [&](const OpenKey& k) { return k.handle == handle; });
  return it == openKeys_.end() ? nullptr : &it->path;
}

bool KernelObjects::closeKey(Hkey key) {
  const auto handle = reinterpret_cast<std::uintptr_t>(key);
  if (handle == 0) return false;
  const auto it = std::find_if(openKeys_.begin(), openKeys_.end(),
                               [&](const OpenKey& k) { return k.handle == handle; });
  if (it == openKeys_.end()) return false;
  it->handle = 0;
  return true;
}

}  // namespace emu
