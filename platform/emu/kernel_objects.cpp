#include "platform/emu/kernel_objects.h"

#include <algorithm>

#include "harness/platform_constants.h"

namespace emu {

using namespace harness;

KernelObjects::NamedHandles::NamedHandles(std::size_t slots, std::size_t textLength)
    : slots_(slots) {
  for (Slot& slot : slots_) slot.text.reserve(textLength);
}

void KernelObjects::NamedHandles::add(std::uintptr_t handle, std::u16string_view text) {
  auto slot =
      std::find_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.handle == 0; });
  if (slot == slots_.end()) slot = slots_.insert(slots_.end(), Slot{});
  slot->handle = handle;
  slot->text.assign(text);
}

const std::u16string* KernelObjects::NamedHandles::find(std::uintptr_t handle) const {
  if (handle == 0) return nullptr;
  const auto it =
      std::find_if(slots_.begin(), slots_.end(), [&](const Slot& s) { return s.handle == handle; });
  return it == slots_.end() ? nullptr : &it->text;
}

bool KernelObjects::NamedHandles::remove(std::uintptr_t handle) {
  if (handle == 0) return false;
  const auto it =
      std::find_if(slots_.begin(), slots_.end(), [&](const Slot& s) { return s.handle == handle; });
  if (it == slots_.end()) return false;
  it->handle = 0;
  return true;
}

bool KernelObjects::freeLibrary() {
  if (libraryRefs_ == 0) return false;
  --libraryRefs_;
  return true;
}

Hhook KernelObjects::installHook(HookProc proc) {
  const std::uintptr_t handle = hookHandles_.next([&](std::uint32_t h) {
    return std::any_of(hooks_.begin(), hooks_.end(), [&](const Hook& k) { return k.handle == h; });
  });
  if (handle == 0) return nullptr;
  hooks_.push_back(Hook{handle, ++installations_, proc});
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

// The round walks down the installation numbers from the newest without copying the list, which a
// hook may change while it runs.
bool KernelObjects::callHooks(Wparam message, KbdHookRecord* record) const {
  std::uint64_t below = UINT64_MAX;
  for (;;) {
    const Hook* next = nullptr;
    for (const Hook& h : hooks_) {
      if (h.installed < below && (!next || h.installed > next->installed)) next = &h;
    }
    if (!next) return false;
    below = next->installed;
    const HookProc proc = next->proc;  // the list may change during the call
    if (proc(HC_ACTION, message, reinterpret_cast<Lparam>(record)) != 0) return true;
  }
}

Handle KernelObjects::createEvent(std::u16string_view name) {
  const std::uintptr_t handle =
      eventHandles_.next([&](std::uint32_t h) { return events_.find(h) != nullptr; });
  if (handle == 0) return nullptr;
  events_.add(handle, name);
  return reinterpret_cast<Handle>(handle);
}

const std::u16string* KernelObjects::eventName(Handle event) const {
  return events_.find(reinterpret_cast<std::uintptr_t>(event));
}

bool KernelObjects::closeEvent(Handle event) {
  return events_.remove(reinterpret_cast<std::uintptr_t>(event));
}

Hicon KernelObjects::createIcon() {
  const std::uintptr_t handle =
      iconHandles_.next([&](std::uint32_t h) { return icons_.count(h) != 0; });
  if (handle == 0) return nullptr;
  icons_[handle] = true;
  return reinterpret_cast<Hicon>(handle);
}

bool KernelObjects::destroyIcon(Hicon icon) {
  return icons_.erase(reinterpret_cast<std::uintptr_t>(icon)) != 0;
}

Haccel KernelObjects::addAcceleratorTable(const void* source, std::vector<AcceleratorEntry> table) {
  if (const std::uint32_t loaded = accelTables_.handleWhere(
          [&](const AcceleratorTable& t) { return source != nullptr && t.source == source; })) {
    return reinterpret_cast<Haccel>(std::uintptr_t{loaded});
  }
  std::uint32_t handle = 0;
  AcceleratorTable* slot = accelTables_.add(&handle);
  if (!slot) return nullptr;
  slot->source = source;
  slot->entries = std::move(table);
  return reinterpret_cast<Haccel>(std::uintptr_t{handle});
}

const std::vector<AcceleratorEntry>* KernelObjects::acceleratorTable(Haccel table) const {
  const AcceleratorTable* t = accelTables_.find(reinterpret_cast<std::uintptr_t>(table));
  return t ? &t->entries : nullptr;
}

bool KernelObjects::removeAcceleratorTable(Haccel table) {
  return accelTables_.remove(reinterpret_cast<std::uintptr_t>(table));
}

Hglobal KernelObjects::loadResource(std::span<const std::uint8_t> data) {
  std::uint32_t handle =
      resources_.handleWhere([&](const std::uint8_t* d) { return d == data.data(); });
  if (handle == 0) {
    const std::uint8_t** slot = resources_.add(&handle);
    if (!slot) return nullptr;
    *slot = data.data();
  }
  return reinterpret_cast<Hglobal>(std::uintptr_t{handle});
}

const std::uint8_t* KernelObjects::resourceData(Hglobal handle) const {
  const std::uint8_t* const* data = resources_.find(reinterpret_cast<std::uintptr_t>(handle));
  return data ? *data : nullptr;
}

Hkey KernelObjects::openKey(std::u16string_view path) {
  const std::uintptr_t handle =
      keyHandles_.next([&](std::uint32_t h) { return openKeys_.find(h) != nullptr; });
  if (handle == 0) return nullptr;
  openKeys_.add(handle, path);
  return reinterpret_cast<Hkey>(handle);
}

const std::u16string* KernelObjects::keyPath(Hkey key) const {
  return openKeys_.find(reinterpret_cast<std::uintptr_t>(key));
}

bool KernelObjects::closeKey(Hkey key) {
  return openKeys_.remove(reinterpret_cast<std::uintptr_t>(key));
}

}  // namespace emu
