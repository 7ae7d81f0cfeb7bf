#include "platform/emu/cpu/guest_inspection.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "vantor/inspection.h"
#include "vantor/test_state.h"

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

}  // namespace

Inspector GuestInspector(const std::string& exePath, const std::string& program, Cpu& cpu,
                         std::string* whyNot) {
  if (program != "vantor") {
    *whyNot = "the per-key fields of " + program + " are not read from a handset executable";
    return {};
  }
  const std::filesystem::path map =
      std::filesystem::path(exePath).replace_extension(".symbols.json");
  std::ifstream in(map);
  if (!in) {
    *whyNot = "no symbol map " + map.string();
    return {};
  }
  std::uint32_t address = 0;
  std::uint32_t size = 0;
  try {
    const nlohmann::json symbols = nlohmann::json::parse(in);
    for (const nlohmann::json& s : symbols.at("symbols")) {
      if (s.at("demangled").get<std::string>() == "vantor::testState") {
        address = s.at("address").get<std::uint32_t>();
        size = s.at("size").get<std::uint32_t>();
      }
    }
  } catch (const nlohmann::json::exception& e) {
    *whyNot = map.string() + ": " + e.what();
    return {};
  }
  if (address == 0 || size != kTestStateSize) {
    *whyNot =
        map.string() + ": no vantor::testState of " + std::to_string(kTestStateSize) + " bytes";
    return {};
  }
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

}  // namespace emu::cpu
