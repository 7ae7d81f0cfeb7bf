// A program's compiled resources (.res, as windres writes them) and the resource section of a
// portable executable built from them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/pe/pe_reader.h"

namespace pe_link {

// A type or name: a number, or a string when `name` is not empty (the PE reader's own).
using ResId = pe::ResourceId;

struct ResEntry {
  ResId type;
  ResId name;
  std::uint16_t language = 0;
  std::vector<std::uint8_t> data;
};

// The entries of a .res file, the empty leading one left out; throws Error on damage.
std::vector<ResEntry> ReadRes(std::span<const std::uint8_t> file);

// The .rsrc section for `entries`, to be placed at `sectionRva`: the three-level directory
// (type, name, language; named entries before numbered ones, each in ascending order), then the
// data entries, the names and the data. Throws Error on a duplicate entry.
std::vector<std::uint8_t> BuildResourceSection(const std::vector<ResEntry>& entries,
                                               std::uint32_t sectionRva);

}  // namespace pe_link
