// Reads and validates a portable executable held in memory: headers, sections, imports,
// resources and checksum. Every offset and size is checked against the file before use, so a
// damaged file yields an error that says what is wrong and where, never a read out of bounds.
// Plain C++ with no host calls: the build's converter tests and the emulated handset's loader
// use the same reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pe {

struct DataDirectory {
  std::uint32_t rva = 0;
  std::uint32_t size = 0;
};

struct Section {
  std::string name;
  std::uint32_t virtualAddress = 0;
  std::uint32_t virtualSize = 0;
  std::uint32_t rawOffset = 0;
  std::uint32_t rawSize = 0;
  std::uint32_t characteristics = 0;
};

struct ImportEntry {
  bool byOrdinal = false;
  std::uint16_t ordinal = 0;  // when byOrdinal
  std::uint16_t hint = 0;     // when by name
  std::string name;           // when by name
  std::uint32_t slotRva = 0;  // the address-table slot the loader fills
};

struct ImportLibrary {
  std::string name;
  std::uint32_t addressTableRva = 0;
  std::vector<ImportEntry> entries;
};

// A resource type or name: a number, or a string when `name` is not empty.
struct ResourceId {
  std::uint16_t id = 0;
  std::u16string name;
  friend bool operator==(const ResourceId&, const ResourceId&) = default;
};

struct Resource {
  ResourceId type;
  ResourceId name;
  std::uint16_t language = 0;
  std::uint32_t dataRva = 0;
  std::uint32_t size = 0;
  std::uint32_t codePage = 0;
};

struct Image {
  std::uint16_t machine = 0;
  std::uint16_t characteristics = 0;
  std::uint32_t timeDateStamp = 0;
  bool pe32Plus = false;
  std::uint64_t imageBase = 0;
  std::uint32_t entryRva = 0;
  std::uint32_t sectionAlignment = 0;
  std::uint32_t fileAlignment = 0;
  std::uint32_t sizeOfImage = 0;
  std::uint32_t sizeOfHeaders = 0;
  std::uint32_t checkSum = 0;          // as stored
  std::uint32_t computedCheckSum = 0;  // of the file as read
  std::uint16_t subsystem = 0;
  std::uint16_t majorSubsystemVersion = 0;
  std::uint16_t minorSubsystemVersion = 0;
  std::uint64_t stackReserve = 0;
  std::vector<DataDirectory> directories;  // NumberOfRvaAndSizes entries
  std::vector<Section> sections;
  std::vector<ImportLibrary> imports;
  std::vector<Resource> resources;

  const Section* sectionAt(std::uint32_t rva) const;
  DataDirectory directory(std::size_t index) const;
  const Resource* findResource(const ResourceId& type, const ResourceId& name) const;
};

struct ReadResult {
  std::optional<Image> image;
  std::string error;  // set when image is empty
};

// Parses and validates `file`. A non-zero stored checksum must match the file's.
ReadResult Read(std::span<const std::uint8_t> file);

// The bytes at an RVA as the file holds them (within one section's raw data, or the headers);
// nullopt when any of them is outside.
std::optional<std::span<const std::uint8_t>> BytesAt(const Image& image,
                                                     std::span<const std::uint8_t> file,
                                                     std::uint32_t rva, std::uint32_t size);

// The image checksum: the 16-bit ones'-complement sum of the file's little-endian words (an odd
// last byte counts as a word of its own), skipping the 4-byte checksum field at
// `checkSumOffset`, plus the file's length.
std::uint32_t ComputeCheckSum(std::span<const std::uint8_t> file, std::size_t checkSumOffset);

// The file offset of the checksum field, or nullopt when the headers do not reach it.
std::optional<std::size_t> CheckSumOffset(std::span<const std::uint8_t> file);

}  // namespace pe
