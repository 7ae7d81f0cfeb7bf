#include "tools/pe_link/elf_file.h"

namespace pe_link {
namespace {

class Bytes {
 public:
  explicit Bytes(std::span<const std::uint8_t> data) : data_(data) {}
  void need(std::uint64_t offset, std::uint64_t size, const std::string& what) const {
    if (offset > data_.size() || size > data_.size() - offset) {
      throw Error(what + " lies past the end of the file");
    }
  }
  std::uint8_t u8(std::size_t at) const { return data_[at]; }
  std::uint16_t u16(std::size_t at) const {
    return static_cast<std::uint16_t>(data_[at] | (data_[at + 1] << 8));
  }
  std::uint32_t u32(std::size_t at) const {
    return u16(at) | (static_cast<std::uint32_t>(u16(at + 2)) << 16);
  }
  std::span<const std::uint8_t> span(std::size_t at, std::size_t size) const {
    return data_.subspan(at, size);
  }

 private:
  std::span<const std::uint8_t> data_;
};

// A NUL-terminated name inside a string table.
std::string Name(std::span<const std::uint8_t> table, std::uint32_t offset) {
  std::string name;
  for (std::size_t i = offset; i < table.size(); ++i) {
    if (table[i] == 0) return name;
    name.push_back(static_cast<char>(table[i]));
  }
  throw Error("a name at " + std::to_string(offset) + " runs past its string table");
}

}  // namespace

const ElfSection* ElfFile::section(const std::string& name) const {
  for (const ElfSection& s : sections) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

const ElfSymbol* ElfFile::symbol(const std::string& name) const {
  for (const ElfSymbol& s : symbols) {
    if (s.name == name && s.section != kShnUndef) return &s;
  }
  return nullptr;
}

ElfFile ReadElf(std::span<const std::uint8_t> file) {
  const Bytes b(file);
  b.need(0, 52, "the ELF header");
  if (b.u32(0) != 0x464C457F) throw Error("not an ELF file");
  if (b.u8(4) != 1 || b.u8(5) != 1) throw Error("not a 32-bit little-endian ELF file");
  if (b.u16(18) != kElfMachineArm) throw Error("not an ARM ELF file");
  if (b.u16(16) != kElfTypeExec)
    throw Error("not a linked executable (ELF type " + std::to_string(b.u16(16)) + ")");
  ElfFile elf;
  elf.entry = b.u32(24);
  const std::uint32_t shoff = b.u32(32);
  const std::uint16_t shentsize = b.u16(46);
  const std::uint16_t shnum = b.u16(48);
  const std::uint16_t shstrndx = b.u16(50);
  if (shentsize != 40) throw Error("unexpected section header size " + std::to_string(shentsize));
  b.need(shoff, static_cast<std::uint64_t>(shnum) * 40, "the section header table");
  if (shstrndx >= shnum) throw Error("no section name table");

  struct Raw {
    std::uint32_t name, type, flags, addr, offset, size, link;
  };
  std::vector<Raw> raw;
  for (std::uint16_t i = 0; i < shnum; ++i) {
    const std::size_t at = shoff + i * 40u;
    raw.push_back({b.u32(at), b.u32(at + 4), b.u32(at + 8), b.u32(at + 12), b.u32(at + 16),
                   b.u32(at + 20), b.u32(at + 24)});
  }
  const auto contents = [&](const Raw& r, const std::string& what) {
    if (r.type == kShtNobits) return std::span<const std::uint8_t>{};
    b.need(r.offset, r.size, what);
    return b.span(r.offset, r.size);
  };
  const std::span<const std::uint8_t> names = contents(raw[shstrndx], "the section name table");
  for (std::size_t i = 0; i < raw.size(); ++i) {
    ElfSection s;
    s.name = Name(names, raw[i].name);
    s.type = raw[i].type;
    s.flags = raw[i].flags;
    s.address = raw[i].addr;
    s.size = raw[i].size;
    s.data = contents(raw[i], "section " + s.name);
    elf.sections.push_back(std::move(s));
  }
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i].type != kShtSymtab) continue;
    if (raw[i].link >= raw.size()) throw Error("symbol table without its string table");
    const std::span<const std::uint8_t> table = elf.sections[i].data;
    const std::span<const std::uint8_t> strings = elf.sections[raw[i].link].data;
    const Bytes t(table);
    for (std::size_t at = 16; at + 16 <= table.size(); at += 16) {  // entry 0 is empty
      ElfSymbol sym;
      sym.name = Name(strings, t.u32(at));
      sym.value = t.u32(at + 4);
      sym.size = t.u32(at + 8);
      sym.type = t.u8(at + 12) & 0xF;
      sym.binding = t.u8(at + 12) >> 4;
      sym.section = t.u16(at + 14);
      elf.symbols.push_back(std::move(sym));
    }
  }
  return elf;
}

}  // namespace pe_link
