#include "tools/pe_link/converter.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string_view>

#include "platform/handset/system_api.h"
#include "platform/pe/pe_format.h"
#include "platform/pe/pe_reader.h"

namespace pe_link {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t Align(std::uint32_t v, std::uint32_t a) { return (v + a - 1) / a * a; }

using pe::Put16;
using pe::Put32;

std::string Hex(std::uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", v);
  return text;
}

// The libraries in the order of the export table.
std::vector<std::string> LibraryOrder() {
  std::vector<std::string> order;
  for (const handset::sys::Export& e : handset::sys::kExports) {
    if (std::find(order.begin(), order.end(), e.library) == order.end()) order.push_back(e.library);
  }
  return order;
}

struct PeSection {
  std::string name;
  std::uint32_t rva = 0;
  std::uint32_t virtualSize = 0;
  std::uint32_t characteristics = 0;
  Bytes data;  // empty for uninitialised data
};

struct Slot {
  std::string name;
  std::string library;
  std::uint32_t rva = 0;
};

// The import directory behind the address table in .idata, and the table's initial contents.
void AddImports(PeSection& idata, std::uint32_t iatSize, std::vector<Slot> slots,
                std::vector<pe::DataDirectory>& directories) {
  std::sort(slots.begin(), slots.end(), [](const Slot& a, const Slot& b) { return a.rva < b.rva; });
  // Runs of one library's slots, each followed by a zero slot that is no import's.
  struct Run {
    std::string library;
    std::uint32_t first;
    std::vector<const Slot*> slots;
  };
  std::vector<Run> runs;
  for (const Slot& s : slots) {
    if (!runs.empty() && runs.back().library == s.library &&
        runs.back().first + 4 * runs.back().slots.size() == s.rva) {
      runs.back().slots.push_back(&s);
      continue;
    }
    for (const Run& r : runs) {
      if (r.library == s.library) {
        throw Error("the address-table slots of " + s.library + " are not in one run (" + s.name +
                    ")");
      }
    }
    runs.push_back({s.library, s.rva, {&s}});
  }
  const std::uint32_t iatEnd = idata.rva + iatSize;
  for (const Run& r : runs) {
    const std::uint32_t end = r.first + 4 * static_cast<std::uint32_t>(r.slots.size());
    const bool endIsSlot =
        std::any_of(slots.begin(), slots.end(), [&](const Slot& s) { return s.rva == end; });
    if (r.first < idata.rva || end + 4 > iatEnd || endIsSlot || idata.data[end - idata.rva] != 0) {
      throw Error("the address-table slots of " + r.library + " are not ended by a zero slot");
    }
  }

  // Descriptors, lookup tables, hint/name entries, library names, after the table.
  Bytes& d = idata.data;
  std::uint32_t at = Align(static_cast<std::uint32_t>(d.size()), 4);
  const std::uint32_t descriptors = at;
  at += static_cast<std::uint32_t>((runs.size() + 1) * pe::kImportDescriptorSize);
  std::vector<std::uint32_t> lookups;
  for (const Run& r : runs) {
    lookups.push_back(at);
    at += static_cast<std::uint32_t>((r.slots.size() + 1) * 4);
  }
  d.resize(at, 0);
  const auto addText = [&](std::string_view text, bool withHint) {
    std::uint32_t offset = Align(static_cast<std::uint32_t>(d.size()), 2);
    d.resize(offset, 0);
    if (withHint) d.resize(d.size() + 2, 0);  // hint 0: imports are by name
    d.insert(d.end(), text.begin(), text.end());
    d.push_back(0);
    return offset;
  };
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const Run& r = runs[i];
    const std::size_t desc = descriptors + i * pe::kImportDescriptorSize;
    for (std::size_t j = 0; j < r.slots.size(); ++j) {
      const std::uint32_t hintName = idata.rva + addText(r.slots[j]->name, true);
      Put32(d, lookups[i] + 4 * j, hintName);
      // Before binding, the address table holds what the lookup table holds.
      Put32(d, r.slots[j]->rva - idata.rva, hintName);
    }
    Put32(d, desc + pe::kImpOriginalFirstThunk, idata.rva + lookups[i]);
    Put32(d, desc + pe::kImpName, idata.rva + addText(r.library, false));
    Put32(d, desc + pe::kImpFirstThunk, r.first);
  }
  idata.virtualSize = static_cast<std::uint32_t>(d.size());
  directories[pe::kDirImport] = {
      idata.rva + descriptors,
      static_cast<std::uint32_t>((runs.size() + 1) * pe::kImportDescriptorSize)};
  directories[pe::kDirIat] = {idata.rva, iatSize};
}

std::string JsonText(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string Demangled(const std::string& name) {
  int status = 0;
  char* text = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
  if (status != 0 || text == nullptr) return name;
  std::string result(text);
  std::free(text);
  return result;
}

}  // namespace

std::string ImportThunks(const ElfFile& open, const std::string& sourceName) {
  std::map<std::string, std::set<std::string>> byLibrary;
  std::vector<std::string> unknown;
  for (const ElfSymbol& s : open.symbols) {
    if (s.section != kShnUndef || s.name.empty() || s.binding == kStbWeak) continue;
    const char* library = handset::sys::ExportingLibrary(s.name);
    if (library == nullptr) {
      if (std::find(unknown.begin(), unknown.end(), s.name) == unknown.end()) {
        unknown.push_back(s.name);
      }
      continue;
    }
    byLibrary[library].insert(s.name);
  }
  if (!unknown.empty()) {
    std::string list;
    for (const std::string& name : unknown) list += (list.empty() ? "" : ", ") + name;
    throw Error(sourceName + " needs " + list +
                ", which no handset system library exports (platform/handset/system_api.h)");
  }
  std::string s = "@ Generated by pe_link from " + sourceName +
                  ": an import thunk and an address-table slot for each system call.\n"
                  "\t.syntax unified\n\t.arm\n";
  s += "\t.section .pe_iat,\"aw\",%progbits\n\t.balign 4\n";
  for (const std::string& library : LibraryOrder()) {
    const auto it = byLibrary.find(library);
    if (it == byLibrary.end()) continue;
    s += "@ " + library + "\n";
    for (const std::string& name : it->second) {
      s += "\t.global " + std::string(kSlotPrefix) + name + "\n" + kSlotPrefix + name +
           ":\n\t.word 0\n";
    }
    s += "\t.word 0\n";
  }
  for (const auto& [library, names] : byLibrary) {
    for (const std::string& name : names) {
      s += "\t.section .text.pe_thunk." + name + ",\"ax\",%progbits\n\t.balign 4\n\t.global " +
           name + "\n\t.type " + name + ", %function\n" + name + ":\n\tldr ip, =" + kSlotPrefix +
           name + "\n\tldr ip, [ip]\n\tbx ip\n\t.ltorg\n\t.size " + name + ", . - " + name + "\n";
    }
  }
  return s;
}

std::vector<std::uint8_t> Convert(const ElfFile& elf, const std::vector<ResEntry>& resources) {
  // The allocated sections, each on pages of its own above the headers' page.
  std::vector<PeSection> sections;
  std::uint32_t previousEnd = kImageBase + kSectionAlignment;
  std::vector<const ElfSection*> allocated;
  for (const ElfSection& s : elf.sections) {
    if ((s.flags & kShfAlloc) != 0 && s.size != 0) allocated.push_back(&s);
  }
  std::sort(allocated.begin(), allocated.end(),
            [](const ElfSection* a, const ElfSection* b) { return a->address < b->address; });
  for (const ElfSection* s : allocated) {
    if (s->address < previousEnd || s->address % kSectionAlignment != 0) {
      throw Error("section " + s->name + " at " + Hex(s->address) +
                  " is not on pages of its own above the headers (see handset.ld)");
    }
    if (s->name.size() > pe::kSectionNameSize) {
      throw Error("section name " + s->name + " is longer than 8 characters");
    }
    PeSection p;
    p.name = s->name;
    p.rva = s->address - kImageBase;
    p.virtualSize = s->size;
    if ((s->flags & kShfExecInstr) != 0) {
      p.characteristics = pe::kScnCode | pe::kScnMemExecute | pe::kScnMemRead;
    } else if (s->type == kShtNobits) {
      p.characteristics = pe::kScnUninitializedData | pe::kScnMemRead | pe::kScnMemWrite;
    } else {
      p.characteristics = pe::kScnInitializedData | pe::kScnMemRead |
                          ((s->flags & kShfWrite) != 0 ? pe::kScnMemWrite : 0);
    }
    if (s->type != kShtNobits) p.data.assign(s->data.begin(), s->data.end());
    previousEnd = Align(s->address + s->size, kSectionAlignment);
    sections.push_back(std::move(p));
  }
  if (sections.empty()) throw Error("the ELF file has no allocated sections");

  std::vector<pe::DataDirectory> directories(pe::kMaxDataDirectories);

  // Imports: the slots named __imp_<name> in .idata.
  std::vector<Slot> slots;
  for (const ElfSymbol& sym : elf.symbols) {
    if (sym.section == kShnUndef || sym.name.rfind(kSlotPrefix, 0) != 0) continue;
    const std::string name = sym.name.substr(std::string_view(kSlotPrefix).size());
    const char* library = handset::sys::ExportingLibrary(name);
    if (library == nullptr) throw Error("address-table slot " + sym.name + " names no export");
    slots.push_back({name, library, sym.value - kImageBase});
  }
  const auto idata = std::find_if(sections.begin(), sections.end(),
                                  [](const PeSection& s) { return s.name == ".idata"; });
  if (!slots.empty()) {
    if (idata == sections.end() || idata != sections.end() - 1) {
      throw Error("the address-table slots are not in a last section .idata (see handset.ld)");
    }
    AddImports(*idata, idata->virtualSize, std::move(slots), directories);
  } else if (idata != sections.end()) {
    throw Error("section .idata holds no address-table slot");
  }

  // Resources, on the pages after the last section.
  if (!resources.empty()) {
    PeSection rsrc;
    rsrc.name = ".rsrc";
    rsrc.rva = Align(sections.back().rva + sections.back().virtualSize, kSectionAlignment);
    rsrc.data = BuildResourceSection(resources, rsrc.rva);
    rsrc.virtualSize = static_cast<std::uint32_t>(rsrc.data.size());
    rsrc.characteristics = pe::kScnInitializedData | pe::kScnMemRead;
    directories[pe::kDirResource] = {rsrc.rva, rsrc.virtualSize};
    sections.push_back(std::move(rsrc));
  }

  const std::uint32_t entryRva = elf.entry - kImageBase;
  const auto code = std::find_if(sections.begin(), sections.end(), [&](const PeSection& s) {
    return (s.characteristics & pe::kScnMemExecute) != 0 && elf.entry >= kImageBase &&
           entryRva >= s.rva && entryRva - s.rva < s.virtualSize;
  });
  if (code == sections.end()) throw Error("the entry point " + Hex(elf.entry) + " is not in code");

  // Headers.
  constexpr std::uint32_t kPe = 0x40;
  constexpr std::uint32_t kOpt = kPe + 4 + pe::kFileHeaderSize;
  constexpr std::uint32_t kOptSize = pe::kOpt32DataDirectories + 16 * pe::kDataDirectorySize;
  const std::uint32_t sectionTable = kOpt + kOptSize;
  if (sectionTable + sections.size() * pe::kSectionHeaderSize > kHeadersSize) {
    throw Error("too many sections for the headers' page");
  }
  std::uint32_t fileEnd = kHeadersSize;
  std::vector<std::uint32_t> rawOffsets;
  for (const PeSection& s : sections) {
    rawOffsets.push_back(s.data.empty() ? 0 : fileEnd);
    fileEnd += Align(static_cast<std::uint32_t>(s.data.size()), kFileAlignment);
  }
  Bytes out(fileEnd, 0);
  Put16(out, 0, pe::kDosMagic);
  Put32(out, pe::kDosLfanewOffset, kPe);
  Put32(out, kPe, pe::kPeSignature);
  const std::uint32_t fh = kPe + 4;
  Put16(out, fh + pe::kFileMachine, pe::kMachineThumb);
  Put16(out, fh + pe::kFileNumberOfSections, static_cast<std::uint32_t>(sections.size()));
  Put32(out, fh + pe::kFileTimeDateStamp, 0);  // reproducible builds
  Put16(out, fh + pe::kFileSizeOfOptionalHeader, kOptSize);
  Put16(out, fh + pe::kFileCharacteristics,
        pe::kRelocsStripped | pe::kExecutableImage | pe::kLineNumsStripped |
            pe::kLocalSymsStripped | pe::k32BitMachine);

  std::uint32_t sizeOfCode = 0, initialized = 0, uninitialized = 0, baseOfCode = 0, baseOfData = 0;
  for (const PeSection& s : sections) {
    const std::uint32_t raw = Align(static_cast<std::uint32_t>(s.data.size()), kFileAlignment);
    if ((s.characteristics & pe::kScnCode) != 0) {
      sizeOfCode += raw;
      if (baseOfCode == 0) baseOfCode = s.rva;
    } else {
      if (baseOfData == 0) baseOfData = s.rva;
      if ((s.characteristics & pe::kScnUninitializedData) != 0) {
        uninitialized += Align(s.virtualSize, kFileAlignment);
      } else {
        initialized += raw;
      }
    }
  }
  const PeSection& last = sections.back();
  const std::uint32_t sizeOfImage = Align(last.rva + last.virtualSize, kSectionAlignment);
  Put16(out, kOpt + pe::kOptMagic, pe::kMagicPe32);
  out[kOpt + pe::kOptMajorLinkerVersion] = 1;
  Put32(out, kOpt + pe::kOptSizeOfCode, sizeOfCode);
  Put32(out, kOpt + pe::kOptSizeOfInitializedData, initialized);
  Put32(out, kOpt + pe::kOptSizeOfUninitializedData, uninitialized);
  Put32(out, kOpt + pe::kOptAddressOfEntryPoint, entryRva);
  Put32(out, kOpt + pe::kOptBaseOfCode, baseOfCode);
  Put32(out, kOpt + pe::kOpt32BaseOfData, baseOfData);
  Put32(out, kOpt + pe::kOpt32ImageBase, kImageBase);
  Put32(out, kOpt + pe::kOptSectionAlignment, kSectionAlignment);
  Put32(out, kOpt + pe::kOptFileAlignment, kFileAlignment);
  Put16(out, kOpt + pe::kOptMajorOsVersion, 5);
  Put16(out, kOpt + pe::kOptMajorSubsystemVersion, 5);
  Put16(out, kOpt + pe::kOptMinorSubsystemVersion, 0);
  Put32(out, kOpt + pe::kOptSizeOfImage, sizeOfImage);
  Put32(out, kOpt + pe::kOptSizeOfHeaders, kHeadersSize);
  Put16(out, kOpt + pe::kOptSubsystem, pe::kSubsystemWindowsCeGui);
  Put32(out, kOpt + pe::kOpt32SizeOfStackReserve, 0x10000);
  Put32(out, kOpt + pe::kOpt32SizeOfStackReserve + 4, 0x1000);    // stack commit
  Put32(out, kOpt + pe::kOpt32SizeOfStackReserve + 8, 0x100000);  // heap reserve
  Put32(out, kOpt + pe::kOpt32SizeOfStackReserve + 12, 0x1000);   // heap commit
  Put32(out, kOpt + pe::kOpt32NumberOfRvaAndSizes, 16);
  for (std::size_t i = 0; i < directories.size(); ++i) {
    Put32(out, kOpt + pe::kOpt32DataDirectories + i * 8, directories[i].rva);
    Put32(out, kOpt + pe::kOpt32DataDirectories + i * 8 + 4, directories[i].size);
  }
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const PeSection& s = sections[i];
    const std::size_t at = sectionTable + i * pe::kSectionHeaderSize;
    std::copy(s.name.begin(), s.name.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
    Put32(out, at + pe::kSecVirtualSize, s.virtualSize);
    Put32(out, at + pe::kSecVirtualAddress, s.rva);
    Put32(out, at + pe::kSecSizeOfRawData,
          Align(static_cast<std::uint32_t>(s.data.size()), kFileAlignment));
    Put32(out, at + pe::kSecPointerToRawData, rawOffsets[i]);
    Put32(out, at + pe::kSecCharacteristics, s.characteristics);
    std::copy(s.data.begin(), s.data.end(), out.begin() + rawOffsets[i]);
  }
  Put32(out, kOpt + pe::kOptCheckSum, pe::ComputeCheckSum(out, kOpt + pe::kOptCheckSum));
  return out;
}

std::string SymbolsJson(const ElfFile& elf, const std::string& imageName) {
  std::vector<const ElfSymbol*> symbols;
  for (const ElfSymbol& s : elf.symbols) {
    if ((s.type == kSttObject || s.type == kSttFunc) && s.section != kShnUndef &&
        s.section < kShnLoReserve && s.section < elf.sections.size() && !s.name.empty()) {
      symbols.push_back(&s);
    }
  }
  std::stable_sort(symbols.begin(), symbols.end(), [](const ElfSymbol* a, const ElfSymbol* b) {
    return a->value != b->value ? a->value < b->value : a->name < b->name;
  });
  std::string out = "{\n  \"image\": " + JsonText(imageName) +
                    ",\n  \"imageBase\": " + std::to_string(kImageBase) + ",\n  \"symbols\": [";
  bool first = true;
  for (const ElfSymbol* s : symbols) {
    out += first ? "\n" : ",\n";
    first = false;
    out +=
        "    {\"name\": " + JsonText(s->name) + ", \"demangled\": " + JsonText(Demangled(s->name)) +
        ", \"address\": " + std::to_string(s->value) + ", \"size\": " + std::to_string(s->size) +
        ", \"kind\": " + (s->type == kSttFunc ? "\"function\"" : "\"object\"") + ", \"binding\": " +
        (s->binding == kStbLocal  ? "\"local\""
         : s->binding == kStbWeak ? "\"weak\""
                                  : "\"global\"") +
        ", \"section\": " + JsonText(elf.sections[s->section].name) + "}";
  }
  return out + "\n  ]\n}\n";
}

}  // namespace pe_link
