#include "tools/pe_link/resources.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <variant>

#include "platform/emu/resources.h"
#include "platform/pe/pe_format.h"
#include "tools/pe_link/elf_file.h"

namespace pe_link {
namespace {

std::size_t Align(std::size_t v, std::size_t a) { return (v + a - 1) / a * a; }

using pe::Put16;
using pe::Put32;

ResId FromEmu(const emu::ResourceId& id) {
  ResId out;
  if (const auto* number = std::get_if<std::uint16_t>(&id)) {
    out.id = *number;
  } else {
    out.name = std::get<std::u16string>(id);
  }
  return out;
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
  // The emulated handset's reader: one reading of the format for the whole project.
  const emu::ResourceFile res(file);
  if (!res.error().empty()) throw Error("damaged .res file: " + res.error());
  std::vector<ResEntry> entries;
  for (const emu::ResourceEntry& e : res.entries()) {
    entries.push_back(
        {FromEmu(e.type), FromEmu(e.name), e.language, {e.data.begin(), e.data.end()}});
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
