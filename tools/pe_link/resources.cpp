#include "tools/pe_link/resources.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "platform/pe/pe_format.h"
#include "tools/pe_link/elf_file.h"

namespace pe_link {
namespace {

std::size_t Align(std::size_t v, std::size_t a) { return (v + a - 1) / a * a; }

std::uint16_t U16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
  return U16(b, at) | (static_cast<std::uint32_t>(U16(b, at + 2)) << 16);
}
void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, v);
  Put16(b, at + 2, v >> 16);
}

// A type or name field of a .res header; `at` moves past it. `end` bounds the header.
ResId ReadId(std::span<const std::uint8_t> b, std::size_t& at, std::size_t end) {
  if (at + 2 > end) throw Error("a resource header is cut short");
  ResId id;
  if (U16(b, at) == 0xFFFF) {
    if (at + 4 > end) throw Error("a resource header is cut short");
    id.id = U16(b, at + 2);
    at += 4;
    return id;
  }
  for (;;) {
    if (at + 2 > end) throw Error("a resource name runs past its header");
    const char16_t c = static_cast<char16_t>(U16(b, at));
    at += 2;
    if (c == 0) break;
    id.name.push_back(c);
  }
  if (id.name.empty()) throw Error("a resource has an empty name");
  return id;
}

// The directory's order: named entries first (by their text), then numbered ones.
struct IdOrder {
  bool operator()(const ResId& a, const ResId& b) const {
    return std::make_tuple(a.name.empty(), a.name, a.id) <
           std::make_tuple(b.name.empty(), b.name, b.id);
  }
};

}  // namespace

std::vector<ResEntry> ReadRes(std::span<const std::uint8_t> file) {
  std::vector<ResEntry> entries;
  std::size_t at = 0;
  while (at < file.size()) {
    if (file.size() - at < 8) throw Error("the last resource header is cut short");
    const std::uint32_t dataSize = U32(file, at);
    const std::uint32_t headerSize = U32(file, at + 4);
    if (headerSize < 8 + 4 + 4 + 16 || headerSize > file.size() - at ||
        dataSize > file.size() - at - headerSize) {
      throw Error("resource at offset " + std::to_string(at) + " runs past the end of the file");
    }
    const std::size_t headerEnd = at + headerSize;
    std::size_t field = at + 8;
    ResEntry entry;
    entry.type = ReadId(file, field, headerEnd);
    entry.name = ReadId(file, field, headerEnd);
    field = at + Align(field - at, 4);
    if (field + 16 > headerEnd) throw Error("a resource header is cut short");
    entry.language = U16(file, field + 6);
    const auto data = file.subspan(headerEnd, dataSize);
    entry.data.assign(data.begin(), data.end());
    // The file starts with an empty entry that only marks it as 32-bit.
    if (!(dataSize == 0 && entry.type.name.empty() && entry.type.id == 0)) {
      entries.push_back(std::move(entry));
    }
    at = Align(headerEnd + dataSize, 4);
  }
  return entries;
}

std::vector<std::uint8_t> BuildResourceSection(const std::vector<ResEntry>& entries,
                                               std::uint32_t sectionRva) {
  using Languages = std::map<std::uint16_t, const ResEntry*>;
  using Names = std::map<ResId, Languages, IdOrder>;
  std::map<ResId, Names, IdOrder> tree;
  for (const ResEntry& e : entries) {
    const ResEntry*& slot = tree[e.type][e.name][e.language];
    if (slot != nullptr) throw Error("a resource appears twice in the .res file");
    slot = &e;
  }

  // Offsets: tables, data entries, names, data.
  std::size_t size = pe::kResDirectorySize + tree.size() * pe::kResEntrySize;
  std::size_t leaves = 0;
  for (const auto& [type, names] : tree) {
    size += pe::kResDirectorySize + names.size() * pe::kResEntrySize;
    for (const auto& [name, languages] : names) {
      size += pe::kResDirectorySize + languages.size() * pe::kResEntrySize;
      leaves += languages.size();
    }
  }
  const std::size_t dataEntries = size;
  size += leaves * pe::kResDataEntrySize;
  std::map<std::u16string, std::size_t> nameOffsets;
  for (const auto& [type, names] : tree) {
    if (!type.name.empty()) nameOffsets.emplace(type.name, 0);
    for (const auto& [name, languages] : names) {
      if (!name.name.empty()) nameOffsets.emplace(name.name, 0);
    }
  }
  for (auto& [text, offset] : nameOffsets) {
    offset = size;
    size += 2 + text.size() * 2;
  }
  std::vector<std::uint8_t> out(Align(size, 8), 0);

  const auto idField = [&](const ResId& id) -> std::uint32_t {
    if (id.name.empty()) return id.id;
    return pe::kResNameIsString | static_cast<std::uint32_t>(nameOffsets.at(id.name));
  };
  const auto table = [&](std::size_t at, std::size_t named, std::size_t numbered) {
    Put16(out, at + pe::kResNumberOfNamedEntries, static_cast<std::uint32_t>(named));
    Put16(out, at + pe::kResNumberOfIdEntries, static_cast<std::uint32_t>(numbered));
  };
  const auto countNamed = [](const auto& map) {
    return static_cast<std::size_t>(std::count_if(
        map.begin(), map.end(), [](const auto& kv) { return !kv.first.name.empty(); }));
  };
  for (const auto& [text, offset] : nameOffsets) {
    Put16(out, offset, static_cast<std::uint32_t>(text.size()));
    for (std::size_t i = 0; i < text.size(); ++i) Put16(out, offset + 2 + i * 2, text[i]);
  }

  std::size_t next = pe::kResDirectorySize + tree.size() * pe::kResEntrySize;  // next table
  std::size_t leaf = dataEntries;
  table(0, countNamed(tree), tree.size() - countNamed(tree));
  std::size_t rootEntry = pe::kResDirectorySize;
  for (const auto& [type, names] : tree) {
    const std::size_t typeTable = next;
    next += pe::kResDirectorySize + names.size() * pe::kResEntrySize;
    Put32(out, rootEntry, idField(type));
    Put32(out, rootEntry + 4, pe::kResDataIsDirectory | static_cast<std::uint32_t>(typeTable));
    rootEntry += pe::kResEntrySize;
    table(typeTable, countNamed(names), names.size() - countNamed(names));
    std::size_t typeEntry = typeTable + pe::kResDirectorySize;
    for (const auto& [name, languages] : names) {
      const std::size_t nameTable = next;
      next += pe::kResDirectorySize + languages.size() * pe::kResEntrySize;
      Put32(out, typeEntry, idField(name));
      Put32(out, typeEntry + 4, pe::kResDataIsDirectory | static_cast<std::uint32_t>(nameTable));
      typeEntry += pe::kResEntrySize;
      table(nameTable, 0, languages.size());
      std::size_t nameEntry = nameTable + pe::kResDirectorySize;
      for (const auto& [language, entry] : languages) {
        Put32(out, nameEntry, language);
        Put32(out, nameEntry + 4, static_cast<std::uint32_t>(leaf));
        nameEntry += pe::kResEntrySize;
        // The data itself, 8-aligned after everything before it.
        const std::size_t dataAt = out.size();
        out.resize(Align(dataAt + entry->data.size(), 8), 0);
        std::copy(entry->data.begin(), entry->data.end(), out.begin() + dataAt);
        Put32(out, leaf, sectionRva + static_cast<std::uint32_t>(dataAt));
        Put32(out, leaf + 4, static_cast<std::uint32_t>(entry->data.size()));
        leaf += pe::kResDataEntrySize;
      }
    }
  }
  return out;
}

}  // namespace pe_link
