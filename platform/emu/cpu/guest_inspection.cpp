#include "platform/emu/cpu/guest_inspection.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "vantor/inspection.h"
#include "vantor/test_state.h"
#include "vantor1/handset_layout.h"
#include "vantor1/inspection.h"

namespace emu::cpu {

namespace {

// Vantor's test state on the handset: two handles and five words, the key table, then the
// verdict byte and the last key's index (32-bit ARM layout).
constexpr std::uint32_t kKeyTableOffset = 2 * 4 + 5 * 4;
constexpr std::uint32_t kTestStateSize = kKeyTableOffset + sizeof(vantor::KeyTable) + 8;
// The key table holds only 32-bit words and UTF-16 text: the host lays it out as the handset.
static_assert(std::is_trivially_copyable_v<vantor::KeyTable>);
static_assert(sizeof(vantor::KeyTable) ==
              vantor::kKeyTableCapacity * (8 * 4 + vantor::kLabelUnits * 2) + 4);

struct Symbol {
  std::uint32_t address = 0;
  std::uint32_t size = 0;
};

// The program's symbols named in *wanted (demangled names), from the map beside the executable;
// false with *whyNot set when the map cannot be read or one of them is missing or of another
// size than given.
bool FindSymbols(const std::string& exePath, std::map<std::string, Symbol>* wanted,
                 std::string* whyNot) {
  const std::filesystem::path map =
      std::filesystem::path(exePath).replace_extension(".symbols.json");
  std::ifstream in(map);
  if (!in) {
    *whyNot = "no symbol map " + map.string();
    return false;
  }
  std::map<std::string, Symbol> found;
  try {
    const nlohmann::json symbols = nlohmann::json::parse(in);
    for (const nlohmann::json& s : symbols.at("symbols")) {
      const std::string name = s.at("demangled").get<std::string>();
      if (wanted->contains(name)) {
        found[name] = {s.at("address").get<std::uint32_t>(), s.at("size").get<std::uint32_t>()};
      }
    }
  } catch (const nlohmann::json::exception& e) {
    *whyNot = map.string() + ": " + e.what();
    return false;
  }
  for (auto& [name, symbol] : *wanted) {
    const auto it = found.find(name);
    if (it == found.end() || it->second.address == 0 || it->second.size != symbol.size) {
      *whyNot = map.string() + ": no " + name + " of " + std::to_string(symbol.size) + " bytes";
      return false;
    }
    symbol.address = it->second.address;
  }
  return true;
}

Inspector VantorInspector(const std::string& exePath, Cpu& cpu, std::string* whyNot) {
  std::map<std::string, Symbol> symbols{{"vantor::testState", {0, kTestStateSize}}};
  if (!FindSymbols(exePath, &symbols, whyNot)) return {};
  const std::uint32_t address = symbols.at("vantor::testState").address;
  return [&cpu, address](const runlayer::RunTrace& trace) {
    // The host's copy of the program's state (the built-in program does not run here) takes
    // the guest's key table and verdict, and the built-in program's inspector reads it.
    vantor::KeyTable table;
    std::uint8_t passed = 0;
    cpu.read(address + kKeyTableOffset, &table, sizeof table);
    cpu.read(address + kKeyTableOffset + sizeof table, &passed, 1);
    vantor::testState.keyTable = table;
    vantor::testState.passed = passed;
    return vantor::InspectKeyTable(trace);
  };
}

// Vantor1's slots and pressed count from the guest's dialog at dialog (vantor1/handset_layout.h);
// false, *out untouched, when they are not all in guest memory.
bool ReadSlots(Cpu& cpu, std::uint32_t dialog, vantor1::FinalSlots* out) {
  namespace layout = vantor1::handset_layout;
  constexpr std::uint32_t kSize = layout::kDialogPressedCount + 4 - layout::kDialogKeySlots;
  std::uint8_t bytes[kSize];
  if (dialog == 0 ||
      dialog > std::numeric_limits<std::uint32_t>::max() - layout::kDialogKeySlots - kSize ||
      !cpu.read(dialog + layout::kDialogKeySlots, bytes, kSize)) {
    return false;
  }
  const auto word = [&bytes](std::uint32_t at) {
    std::int32_t v = 0;  // little-endian on both sides
    std::memcpy(&v, bytes + at, 4);
    return v;
  };
  vantor1::FinalSlots slots;
  for (std::uint32_t i = 0; i < vantor1::KEY_SLOT_COUNT; ++i) {
    const std::uint32_t at = i * layout::kKeySlotSize;
    vantor1::KeySlot& slot = slots.slots[i];
    slot.Set(word(at + layout::kKeySlotVkCode), word(at + layout::kKeySlotX),
             word(at + layout::kKeySlotY), word(at + layout::kKeySlotWidth),
             word(at + layout::kKeySlotHeight), word(at + layout::kKeySlotBitmapId));
    if (bytes[at + layout::kKeySlotPressed] != 0) slot.SetPressed();
  }
  slots.pressedCount = word(layout::kDialogPressedCount - layout::kDialogKeySlots);
  *out = slots;
  return true;
}

GuestInspection Vantor1Inspection(const std::string& exePath, Cpu& cpu, std::string* whyNot) {
  const std::string dialogName = "vantor1::g_pLineTestDialog";
  const std::string endedName = "vantor1::g_pfnLineTestEnded";
  std::map<std::string, Symbol> symbols{{dialogName, {0, 4}}, {endedName, {0, 4}}};
  if (!FindSymbols(exePath, &symbols, whyNot)) return {};
  const std::uint32_t dialogPointer = symbols.at(dialogName).address;
  const std::uint32_t endedHook = symbols.at(endedName).address;
  // The copy taken as the dialog ends, as the built-in program's host keeps one.
  const auto kept = std::make_shared<vantor1::FinalSlots>();
  GuestInspection inspection;
  inspection.prepare = [&cpu, endedHook, kept] {
    // The program calls its g_pfnLineTestEnded with the dialog as the dialog is destroyed: a
    // host function there, as an import is served, reads the slots before they are gone.
    const runlayer::Result<std::uint32_t> copySlots = cpu.addThunk([kept](Cpu& c) -> std::uint32_t {
      ReadSlots(c, c.arg(0), kept.get());
      return 0;
    });
    // Thunks never run out (the static_assert in system_libraries.cpp).
    if (copySlots) cpu.write32(endedHook, *copySlots);
  };
  inspection.inspect = [&cpu, dialogPointer, kept](const runlayer::RunTrace& trace) {
    // While the dialog exists (a run stopped with it standing) its slots are the final ones.
    vantor1::FinalSlots now = *kept;
    ReadSlots(cpu, cpu.read32(dialogPointer), &now);
    return vantor1::InspectFinalSlots(now, trace);
  };
  return inspection;
}

}  // namespace

GuestInspection InspectGuest(const std::string& exePath, const std::string& program, Cpu& cpu,
                             std::string* whyNot) {
  if (program == "vantor") return {VantorInspector(exePath, cpu, whyNot), {}};
  if (program == "vantor1") return Vantor1Inspection(exePath, cpu, whyNot);
  *whyNot = "the per-key fields of " + program + " are not read from a handset executable";
  return {};
}

}  // namespace emu::cpu
