// The portable executable format: the numbers and fixed layouts that both the writer
// (tools/pe_link) and the reader use. Offsets are from the start of each structure; all values
// are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace pe {

// DOS header.
inline constexpr std::uint16_t kDosMagic = 0x5A4D;  // "MZ"
inline constexpr std::size_t kDosHeaderSize = 64;
inline constexpr std::size_t kDosLfanewOffset = 0x3C;

// "PE\0\0" and the file header that follows it.
inline constexpr std::uint32_t kPeSignature = 0x00004550;
inline constexpr std::size_t kFileHeaderSize = 20;
inline constexpr std::size_t kFileMachine = 0;
inline constexpr std::size_t kFileNumberOfSections = 2;
inline constexpr std::size_t kFileTimeDateStamp = 4;
inline constexpr std::size_t kFileSizeOfOptionalHeader = 16;
inline constexpr std::size_t kFileCharacteristics = 18;

// Machines.
inline constexpr std::uint16_t kMachineI386 = 0x014C;
inline constexpr std::uint16_t kMachineArm = 0x01C0;
inline constexpr std::uint16_t kMachineThumb = 0x01C2;  // ARM with interworking
inline constexpr std::uint16_t kMachineArmNt = 0x01C4;  // Thumb-2 only (ARMv7)
inline constexpr std::uint16_t kMachineAmd64 = 0x8664;

// File characteristics.
inline constexpr std::uint16_t kRelocsStripped = 0x0001;
inline constexpr std::uint16_t kExecutableImage = 0x0002;
inline constexpr std::uint16_t kLineNumsStripped = 0x0004;
inline constexpr std::uint16_t kLocalSymsStripped = 0x0008;
inline constexpr std::uint16_t k32BitMachine = 0x0100;
inline constexpr std::uint16_t kDll = 0x2000;

// Optional header.
inline constexpr std::uint16_t kMagicPe32 = 0x010B;
inline constexpr std::uint16_t kMagicPe32Plus = 0x020B;
// Offsets common to both forms.
inline constexpr std::size_t kOptMagic = 0;
inline constexpr std::size_t kOptMajorLinkerVersion = 2;
inline constexpr std::size_t kOptSizeOfCode = 4;
inline constexpr std::size_t kOptSizeOfInitializedData = 8;
inline constexpr std::size_t kOptSizeOfUninitializedData = 12;
inline constexpr std::size_t kOptAddressOfEntryPoint = 16;
inline constexpr std::size_t kOptBaseOfCode = 20;
inline constexpr std::size_t kOptSectionAlignment = 32;
inline constexpr std::size_t kOptFileAlignment = 36;
inline constexpr std::size_t kOptMajorOsVersion = 40;
inline constexpr std::size_t kOptMinorOsVersion = 42;
inline constexpr std::size_t kOptMajorImageVersion = 44;
inline constexpr std::size_t kOptMajorSubsystemVersion = 48;
inline constexpr std::size_t kOptMinorSubsystemVersion = 50;
inline constexpr std::size_t kOptSizeOfImage = 56;
inline constexpr std::size_t kOptSizeOfHeaders = 60;
inline constexpr std::size_t kOptCheckSum = 64;
inline constexpr std::size_t kOptSubsystem = 68;
inline constexpr std::size_t kOptDllCharacteristics = 70;
// PE32 only.
inline constexpr std::size_t kOpt32BaseOfData = 24;
inline constexpr std::size_t kOpt32ImageBase = 28;
inline constexpr std::size_t kOpt32SizeOfStackReserve = 72;
inline constexpr std::size_t kOpt32NumberOfRvaAndSizes = 92;
inline constexpr std::size_t kOpt32DataDirectories = 96;
// PE32+ only.
inline constexpr std::size_t kOpt64ImageBase = 24;
inline constexpr std::size_t kOpt64NumberOfRvaAndSizes = 108;
inline constexpr std::size_t kOpt64DataDirectories = 112;

inline constexpr std::size_t kDataDirectorySize = 8;
inline constexpr std::size_t kMaxDataDirectories = 16;
inline constexpr std::size_t kDirExport = 0;
inline constexpr std::size_t kDirImport = 1;
inline constexpr std::size_t kDirResource = 2;
inline constexpr std::size_t kDirBaseReloc = 5;
inline constexpr std::size_t kDirIat = 12;

// Subsystems.
inline constexpr std::uint16_t kSubsystemWindowsGui = 2;
inline constexpr std::uint16_t kSubsystemWindowsCui = 3;
inline constexpr std::uint16_t kSubsystemWindowsCeGui = 9;

// Section headers.
inline constexpr std::size_t kSectionHeaderSize = 40;
inline constexpr std::size_t kSectionNameSize = 8;
inline constexpr std::size_t kSecVirtualSize = 8;
inline constexpr std::size_t kSecVirtualAddress = 12;
inline constexpr std::size_t kSecSizeOfRawData = 16;
inline constexpr std::size_t kSecPointerToRawData = 20;
inline constexpr std::size_t kSecCharacteristics = 36;
inline constexpr std::uint32_t kScnCode = 0x00000020;
inline constexpr std::uint32_t kScnInitializedData = 0x00000040;
inline constexpr std::uint32_t kScnUninitializedData = 0x00000080;
inline constexpr std::uint32_t kScnMemExecute = 0x20000000;
inline constexpr std::uint32_t kScnMemRead = 0x40000000;
inline constexpr std::uint32_t kScnMemWrite = 0x80000000;
// A loader maps at most this many sections; more is taken for damage.
inline constexpr std::size_t kMaxSections = 96;

// Import directory: one 20-byte descriptor per library, ended by an all-zero one.
inline constexpr std::size_t kImportDescriptorSize = 20;
inline constexpr std::size_t kImpOriginalFirstThunk = 0;  // the lookup table
inline constexpr std::size_t kImpTimeDateStamp = 4;
inline constexpr std::size_t kImpForwarderChain = 8;
inline constexpr std::size_t kImpName = 12;
inline constexpr std::size_t kImpFirstThunk = 16;  // the address table
inline constexpr std::uint32_t kImportByOrdinal32 = 0x80000000u;
inline constexpr std::uint64_t kImportByOrdinal64 = 0x8000000000000000ull;

// Resource directory: a 16-byte table header, then 8-byte entries (named ones first).
inline constexpr std::size_t kResDirectorySize = 16;
inline constexpr std::size_t kResNumberOfNamedEntries = 12;
inline constexpr std::size_t kResNumberOfIdEntries = 14;
inline constexpr std::size_t kResEntrySize = 8;
inline constexpr std::size_t kResDataEntrySize = 16;  // data RVA, size, code page, reserved
inline constexpr std::uint32_t kResNameIsString = 0x80000000u;
inline constexpr std::uint32_t kResDataIsDirectory = 0x80000000u;
// Type, name, language.
inline constexpr int kResourceLevels = 3;

// Little-endian values at an offset of a file being laid out or patched: the link writes them,
// tests build and damage files with them. Past the end is std::out_of_range.
inline void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  b.at(at) = static_cast<std::uint8_t>(v);
  b.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}
inline void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, v);
  Put16(b, at + 2, v >> 16);
}
// The caller keeps `at` inside.
inline std::uint32_t Get32(std::span<const std::uint8_t> b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

}  // namespace pe
