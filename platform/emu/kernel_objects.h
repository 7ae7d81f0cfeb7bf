// The handset's kernel objects: the core library's load count, the low-level keyboard hooks,
// events, icons, accelerator tables, loaded resources and open registry keys. Each kind has its
// own handles, 32-bit values (handle_serial.h); a handle that was never given out, or was closed,
// or is another kind's, is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "harness/platform_types.h"
#include "platform/emu/handle_serial.h"
#include "platform/emu/resources.h"

namespace emu {

class KernelObjects {
 public:
  // ---- The core library ----
  void loadLibrary() { ++libraryRefs_; }
  // False when it is not loaded.
  bool freeLibrary();
  int libraryRefs() const { return libraryRefs_; }

  // ---- Low-level keyboard hooks ----
  harness::Hhook installHook(harness::HookProc proc);
  bool removeHook(harness::Hhook hook);
  std::size_t hookCount() const { return hooks_.size(); }
  // One key event through the hooks, newest first, as they were installed when it came: one
  // that an earlier hook of this round removed is skipped, one installed meanwhile waits for
  // the next event. True when a hook consumed it.
  bool callHooks(harness::Wparam message, harness::KbdHookRecord* record) const;

  // ---- Events ----
  harness::Handle createEvent(std::u16string_view name);
  // Its name ("" unnamed), or null for a handle that is not an open event.
  const std::u16string* eventName(harness::Handle event) const;
  bool closeEvent(harness::Handle event);

  // ---- Icons ----
  harness::Hicon createIcon();
  bool destroyIcon(harness::Hicon icon);

  // ---- Accelerator tables (they live as long as the device) ----
  // source: what the table was read from (its resource's bytes); loading the same source again
  // gives the same handle, as the handset does. Null when the table is full.
  harness::Haccel addAcceleratorTable(const void* source, std::vector<AcceleratorEntry> table);
  const std::vector<AcceleratorEntry>* acceleratorTable(harness::Haccel table) const;
  // Forgets a table: its handle is refused from then on.
  bool removeAcceleratorTable(harness::Haccel table);

  // ---- Loaded resources (they live as long as the device) ----
  // The handle of a resource's bytes, the same for every load of them; null when the table is
  // full.
  harness::Hglobal loadResource(std::span<const std::uint8_t> data);
  // The first of the bytes a handle names; null for anything else.
  const std::uint8_t* resourceData(harness::Hglobal handle) const;

  // ---- Open registry keys ----
  // A closed key's slot, with its path's storage, serves the next key opened, so that opening
  // and closing keys over and over makes no heap call.
  harness::Hkey openKey(std::u16string_view path);
  // The key's full path, or null for a handle that is not an open key.
  const std::u16string* keyPath(harness::Hkey key) const;
  bool closeKey(harness::Hkey key);

 private:
  // Handles with a text each (an event's name, a key's path) in slots that a closed handle
  // leaves, with the text's storage, to the next: creating and closing them over and over makes
  // no heap call. Slots with room for the handset's usual texts are made up front.
  class NamedHandles {
   public:
    NamedHandles(std::size_t slots, std::size_t textLength);
    void add(std::uintptr_t handle, std::u16string_view text);
    const std::u16string* find(std::uintptr_t handle) const;
    bool remove(std::uintptr_t handle);

   private:
    struct Slot {
      std::uintptr_t handle = 0;  // 0: free
      std::u16string text;
    };
    std::vector<Slot> slots_;
  };

  struct Hook {
    std::uintptr_t handle = 0;
    std::uint64_t installed = 0;  // grows with each installation, unlike handles, which wrap
    harness::HookProc proc = nullptr;
  };

  // Every kind's handles stay below the predefined root keys (0x80000000 and up).
  static constexpr std::uint32_t kLastHandle = 0x7FFFFFFF;

  int libraryRefs_ = 0;
  std::vector<Hook> hooks_;  // installation order
  std::uint64_t installations_ = 0;
  HandleSerial hookHandles_{0x100, 1, kLastHandle};
  NamedHandles events_{4, 64};  // handle -> name
  HandleSerial eventHandles_{0x100, 1, kLastHandle};
  std::map<std::uintptr_t, bool> icons_;
  HandleSerial iconHandles_{0x100, 1, kLastHandle};
  struct AcceleratorTable {
    const void* source = nullptr;
    std::vector<AcceleratorEntry> entries;
  };
  // Kinds of the handle tables here, apart from each other; 31 bits, below the root keys.
  static constexpr int kTableKindBits = 2;
  static constexpr int kTableHandleBits = 31;
  HandleTable<AcceleratorTable> accelTables_{1, kTableKindBits, kTableHandleBits};
  HandleTable<const std::uint8_t*> resources_{2, kTableKindBits, kTableHandleBits};
  NamedHandles openKeys_{8, 128};
  HandleSerial keyHandles_{0x1000, 1, kLastHandle};
};

}  // namespace emu
