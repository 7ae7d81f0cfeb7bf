// A 32-bit little-endian ARM ELF executable as the handset build's linker writes it: its
// sections and its symbols, every offset checked against the file.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace pe_link {

// What the converter refuses, with the reason.
struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

inline constexpr std::uint16_t kElfMachineArm = 40;
inline constexpr std::uint16_t kElfTypeExec = 2;
inline constexpr std::uint32_t kShtProgbits = 1;
inline constexpr std::uint32_t kShtSymtab = 2;
inline constexpr std::uint32_t kShtNobits = 8;
inline constexpr std::uint32_t kShfWrite = 0x1;
inline constexpr std::uint32_t kShfAlloc = 0x2;
inline constexpr std::uint32_t kShfExecInstr = 0x4;
inline constexpr std::uint8_t kSttObject = 1;
inline constexpr std::uint8_t kSttFunc = 2;
inline constexpr std::uint8_t kStbLocal = 0;
inline constexpr std::uint8_t kStbGlobal = 1;
inline constexpr std::uint8_t kStbWeak = 2;
inline constexpr std::uint16_t kShnUndef = 0;
inline constexpr std::uint16_t kShnLoReserve = 0xFF00;

struct ElfSection {
  std::string name;
  std::uint32_t type = 0;
  std::uint32_t flags = 0;
  std::uint32_t address = 0;
  std::uint32_t size = 0;
  std::span<const std::uint8_t> data;  // empty for NOBITS
};

struct ElfSymbol {
  std::string name;
  std::uint32_t value = 0;
  std::uint32_t size = 0;
  std::uint8_t type = 0;
  std::uint8_t binding = 0;
  std::uint16_t section = 0;  // index, or kShnUndef
};

struct ElfFile {
  std::uint32_t entry = 0;
  std::vector<ElfSection> sections;  // in the file's order, index 0 included
  std::vector<ElfSymbol> symbols;

  const ElfSection* section(const std::string& name) const;
  const ElfSymbol* symbol(const std::string& name) const;
};

// Parses an ARM executable; throws Error naming what is wrong. The sections' data point into
// `file`, which must outlive the result.
ElfFile ReadElf(std::span<const std::uint8_t> file);

}  // namespace pe_link
