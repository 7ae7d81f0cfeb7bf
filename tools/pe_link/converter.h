// From a fixed-base ARM ELF executable (platform/handset/handset.ld) to a handset executable:
// the import thunks the link needs, the PE file itself, and the program's symbol map.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/pe_link/elf_file.h"
#include "tools/pe_link/resources.h"

namespace pe_link {

inline constexpr std::uint32_t kImageBase = 0x10000;
inline constexpr std::uint32_t kSectionAlignment = 0x1000;
inline constexpr std::uint32_t kFileAlignment = 0x200;
inline constexpr std::uint32_t kHeadersSize = 0x400;
// The slots of the import address table are named after the import with this prefix.
inline constexpr char kSlotPrefix[] = "__imp_";

// ARM assembly with, for each symbol `open` leaves undefined (weak ones aside), a thunk under
// the symbol's name that jumps through its address-table slot, and the slots themselves in
// section .pe_iat: one run per library (in the export table's order), each ended by a zero
// word. Throws Error listing the symbols no handset system library exports.
std::string ImportThunks(const ElfFile& open, const std::string& sourceName);

// The handset executable: PE32, machine ARM with interworking, subsystem 9 version 5.0, fixed
// base (no relocations), the ELF's allocated sections at their addresses, the import directory
// for the address table in .idata, the resource section, and the checksum.
std::vector<std::uint8_t> Convert(const ElfFile& elf, const std::vector<ResEntry>& resources);

// The program's functions and objects with their addresses, as JSON.
std::string SymbolsJson(const ElfFile& elf, const std::string& imageName);

}  // namespace pe_link
