// The converter's output is checked with the PE reader the emulated handset's loader uses.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/pe/pe_format.h"
#include "platform/pe/pe_reader.h"
#include "tools/pe_link/converter.h"
#include "tools/pe_link/elf_file.h"
#include "tools/pe_link/resources.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using pe_link::ElfFile;

using pe::Get32;
using pe::Put16;
using pe::Put32;

// A small ELF executable as the handset link writes one.
struct ElfBuilder {
  struct Section {
    std::string name;
    std::uint32_t type, flags, address;
    Bytes data;
    std::uint32_t size = 0;  // NOBITS
  };
  struct Symbol {
    std::string name;
    std::uint32_t value;
    std::uint8_t type, binding;
    std::string section;  // empty: undefined
  };
  std::uint16_t machine = pe_link::kElfMachineArm;
  std::uint32_t entry = 0x11000;
  std::vector<Section> sections;
  std::vector<Symbol> symbols;

  Bytes build() const {
    Bytes out(52, 0);
    const auto add = [&](const Bytes& data) {
      while (out.size() % 4 != 0) out.push_back(0);
      const std::size_t at = out.size();
      out.insert(out.end(), data.begin(), data.end());
      return static_cast<std::uint32_t>(at);
    };
    std::vector<Section> all = sections;
    // Symbol table and its strings.
    Bytes strtab(1, 0), symtab(16, 0);
    for (const Symbol& s : symbols) {
      const std::size_t at = symtab.size();
      symtab.resize(at + 16, 0);
      Put32(symtab, at, static_cast<std::uint32_t>(strtab.size()));
      strtab.insert(strtab.end(), s.name.begin(), s.name.end());
      strtab.push_back(0);
      Put32(symtab, at + 4, s.value);
      symtab[at + 12] = static_cast<std::uint8_t>(s.binding << 4 | s.type);
      std::uint16_t index = 0;
      for (std::size_t i = 0; i < sections.size(); ++i) {
        if (sections[i].name == s.section) index = static_cast<std::uint16_t>(i + 1);
      }
      Put16(symtab, at + 14, index);
    }
    const std::size_t strtabIndex = all.size() + 2;
    all.push_back({".symtab", pe_link::kShtSymtab, 0, 0, symtab});
    all.push_back({".strtab", 3, 0, 0, strtab});
    Bytes shstrtab(1, 0);
    std::vector<std::uint32_t> nameOffsets;
    all.push_back({".shstrtab", 3, 0, 0, {}});
    for (const Section& s : all) {
      nameOffsets.push_back(static_cast<std::uint32_t>(shstrtab.size()));
      shstrtab.insert(shstrtab.end(), s.name.begin(), s.name.end());
      shstrtab.push_back(0);
    }
    all.back().data = shstrtab;
    std::vector<std::uint32_t> offsets;
    for (const Section& s : all) offsets.push_back(add(s.data));
    while (out.size() % 4 != 0) out.push_back(0);
    const std::uint32_t shoff = static_cast<std::uint32_t>(out.size());
    out.resize(out.size() + (all.size() + 1) * 40, 0);
    for (std::size_t i = 0; i < all.size(); ++i) {
      const std::size_t at = shoff + (i + 1) * 40;
      Put32(out, at, nameOffsets[i]);
      Put32(out, at + 4, all[i].type);
      Put32(out, at + 8, all[i].flags);
      Put32(out, at + 12, all[i].address);
      Put32(out, at + 16, offsets[i]);
      Put32(out, at + 20,
            all[i].type == pe_link::kShtNobits ? all[i].size
                                               : static_cast<std::uint32_t>(all[i].data.size()));
      if (all[i].name == ".symtab") Put32(out, at + 24, static_cast<std::uint32_t>(strtabIndex));
    }
    Put32(out, 0, 0x464C457F);
    out[4] = 1;
    out[5] = 1;
    Put16(out, 16, pe_link::kElfTypeExec);
    Put16(out, 18, machine);
    Put32(out, 24, entry);
    Put32(out, 32, shoff);
    Put16(out, 46, 40);
    Put16(out, 48, static_cast<std::uint32_t>(all.size() + 1));
    Put16(out, 50, static_cast<std::uint32_t>(all.size()));
    return out;
  }
};

constexpr std::uint32_t kAx = pe_link::kShfAlloc | pe_link::kShfExecInstr;
constexpr std::uint32_t kWa = pe_link::kShfAlloc | pe_link::kShfWrite;

// Code, read-only data, zeroed data and the address table: GetTickCount and malloc from the
// core library, SHFullScreen from the shell, each library's run ended by a zero slot.
ElfBuilder Program() {
  ElfBuilder b;
  b.sections = {
      {".text", pe_link::kShtProgbits, kAx, 0x11000, Bytes{0x1E, 0xFF, 0x2F, 0xE1}},
      {".rdata", pe_link::kShtProgbits, pe_link::kShfAlloc, 0x12000, Bytes(8, 0x5A)},
      {".bss", pe_link::kShtNobits, kWa, 0x13000, {}, 0x20},
      {".idata", pe_link::kShtProgbits, kWa, 0x14000, Bytes(20, 0)},
  };
  b.symbols = {
      {"WinMainCRTStartup", 0x11000, pe_link::kSttFunc, pe_link::kStbGlobal, ".text"},
      {"_ZN6vantor9testStateE", 0x13000, pe_link::kSttObject, pe_link::kStbGlobal, ".bss"},
      {"__imp_GetTickCount", 0x14000, 0, pe_link::kStbGlobal, ".idata"},
      {"__imp_malloc", 0x14004, 0, pe_link::kStbGlobal, ".idata"},
      {"__imp_SHFullScreen", 0x1400C, 0, pe_link::kStbGlobal, ".idata"},
  };
  return b;
}

std::vector<pe_link::ResEntry> SmallResources() {
  return {{{5, {}}, {102, {}}, 0x409, Bytes{1, 2, 3}},
          {{0, u"CEUX"}, {0, u"HI_RES_AWARE"}, 0x409, Bytes{1, 0}},
          {{2, {}}, {129, {}}, 0x409, Bytes(40, 7)}};
}

TEST(PeLink, ConvertsSectionsEntryAndImports) {
  const Bytes elfBytes = Program().build();
  const ElfFile elf = pe_link::ReadElf(elfBytes);
  const Bytes exe = pe_link::Convert(elf, SmallResources());
  const pe::ReadResult read = pe::Read(exe);
  ASSERT_TRUE(read.image) << read.error;
  const pe::Image& image = *read.image;
  EXPECT_EQ(image.machine, pe::kMachineThumb);
  EXPECT_FALSE(image.pe32Plus);
  EXPECT_EQ(image.subsystem, pe::kSubsystemWindowsCeGui);
  EXPECT_EQ(image.majorSubsystemVersion, 5);
  EXPECT_EQ(image.minorSubsystemVersion, 0);
  EXPECT_NE(image.characteristics & pe::kRelocsStripped, 0);
  EXPECT_EQ(image.imageBase, 0x10000u);
  EXPECT_EQ(image.entryRva, 0x1000u);
  EXPECT_NE(image.checkSum, 0u);
  EXPECT_EQ(image.checkSum, image.computedCheckSum);

  ASSERT_EQ(image.sections.size(), 5u);
  const std::vector<std::pair<std::string, std::uint32_t>> layout = {{".text", 0x1000},
                                                                     {".rdata", 0x2000},
                                                                     {".bss", 0x3000},
                                                                     {".idata", 0x4000},
                                                                     {".rsrc", 0x5000}};
  for (std::size_t i = 0; i < layout.size(); ++i) {
    EXPECT_EQ(image.sections[i].name, layout[i].first);
    EXPECT_EQ(image.sections[i].virtualAddress, layout[i].second);
  }
  EXPECT_EQ(image.sections[0].characteristics, pe::kScnCode | pe::kScnMemExecute | pe::kScnMemRead);
  EXPECT_EQ(image.sections[1].characteristics, pe::kScnInitializedData | pe::kScnMemRead);
  EXPECT_EQ(image.sections[2].rawSize, 0u);
  EXPECT_EQ(image.sections[2].virtualSize, 0x20u);
  EXPECT_NE(image.sections[2].characteristics & pe::kScnUninitializedData, 0u);
  EXPECT_NE(image.sections[3].characteristics & pe::kScnMemWrite, 0u);
  const auto code = pe::BytesAt(image, exe, 0x1000, 4);
  ASSERT_TRUE(code);
  EXPECT_EQ(Get32(*code, 0), 0xE12FFF1Eu);  // bx lr, copied as it was

  ASSERT_EQ(image.imports.size(), 2u);
  EXPECT_EQ(image.imports[0].name, "coredll.dll");
  EXPECT_EQ(image.imports[0].addressTableRva, 0x4000u);
  ASSERT_EQ(image.imports[0].entries.size(), 2u);
  EXPECT_EQ(image.imports[0].entries[0].name, "GetTickCount");
  EXPECT_EQ(image.imports[0].entries[1].name, "malloc");
  EXPECT_EQ(image.imports[0].entries[1].slotRva, 0x4004u);
  EXPECT_EQ(image.imports[1].name, "aygshell.dll");
  ASSERT_EQ(image.imports[1].entries.size(), 1u);
  EXPECT_EQ(image.imports[1].entries[0].name, "SHFullScreen");
  EXPECT_EQ(image.imports[1].entries[0].slotRva, 0x400Cu);
  EXPECT_EQ(image.directory(pe::kDirIat).rva, 0x4000u);
  EXPECT_EQ(image.directory(pe::kDirIat).size, 20u);
  // Before binding each slot holds its hint/name entry's address, as the lookup table does.
  const auto slot = pe::BytesAt(image, exe, 0x400C, 4);
  ASSERT_TRUE(slot);
  const auto hintName = pe::BytesAt(image, exe, Get32(*slot, 0) + 2, 13);
  ASSERT_TRUE(hintName);
  EXPECT_EQ(std::string(hintName->begin(), hintName->end()), std::string("SHFullScreen\0", 13));
}

TEST(PeLink, ResourceSectionHoldsEveryEntry) {
  const Bytes elfBytes = Program().build();
  const ElfFile elf = pe_link::ReadElf(elfBytes);
  const auto resources = SmallResources();
  const Bytes exe = pe_link::Convert(elf, resources);
  const pe::ReadResult read = pe::Read(exe);
  ASSERT_TRUE(read.image) << read.error;
  ASSERT_EQ(read.image->resources.size(), resources.size());
  // Named types come before numbered ones.
  EXPECT_EQ(read.image->resources[0].type.name, u"CEUX");
  EXPECT_EQ(read.image->resources[1].type.id, 2);
  for (const pe_link::ResEntry& e : resources) {
    const pe::Resource* r =
        read.image->findResource({e.type.id, e.type.name}, {e.name.id, e.name.name});
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->language, e.language);
    const auto data = pe::BytesAt(*read.image, exe, r->dataRva, r->size);
    ASSERT_TRUE(data);
    EXPECT_EQ(Bytes(data->begin(), data->end()), e.data);
  }
}

// The line test's own .res, as windres compiled it: every resource reaches the executable.
TEST(PeLink, CarriesTheLineTestResources) {
  std::ifstream in(VANTOR1_RES, std::ios::binary);
  ASSERT_TRUE(in) << VANTOR1_RES;
  const Bytes res{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto entries = pe_link::ReadRes(res);
  // Dialog, icon group and icon image(s), the marker, the keypad and 59 key images.
  EXPECT_GE(entries.size(), 63u);
  const Bytes elf = Program().build();
  const Bytes exe = pe_link::Convert(pe_link::ReadElf(elf), entries);
  const pe::ReadResult read = pe::Read(exe);
  ASSERT_TRUE(read.image) << read.error;
  EXPECT_EQ(read.image->resources.size(), entries.size());
  int keyImages = 0;
  for (const pe::Resource& r : read.image->resources) {
    if (r.type.id == 2 && r.name.id >= 130) ++keyImages;
  }
  EXPECT_EQ(keyImages, 59);
  for (const auto& [type, name] : std::vector<std::pair<pe::ResourceId, pe::ResourceId>>{
           {{5, {}}, {102, {}}},
           {{14, {}}, {128, {}}},
           {{2, {}}, {129, {}}},
           {{0, u"CEUX"}, {0, u"HI_RES_AWARE"}}}) {
    EXPECT_NE(read.image->findResource(type, name), nullptr);
  }
}

TEST(PeLink, RefusesWhatCannotBecomeAHandsetExecutable) {
  struct Case {
    const char* what;
    std::function<void(ElfBuilder&)> change;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"not ARM", [](ElfBuilder& b) { b.machine = 3; }, "not an ARM ELF file"},
      {"section off its page", [](ElfBuilder& b) { b.sections[1].address = 0x12010; },
       "section .rdata at 0x12010"},
      {"section in the headers' page", [](ElfBuilder& b) { b.sections[0].address = 0x10000; },
       "section .text at 0x10000"},
      {"entry outside code", [](ElfBuilder& b) { b.entry = 0x12000; }, "entry point 0x12000"},
      {"a library's run not ended", [](ElfBuilder& b) { b.symbols[4].value = 0x14008; },
       "not ended by a zero slot"},
      {"a library's slots split",
       [](ElfBuilder& b) {
         b.symbols[3].value = 0x14010;
         b.sections[3].data.resize(24, 0);
       },
       "coredll.dll are not in one run"},
      {"slot past the table", [](ElfBuilder& b) { b.symbols[4].value = 0x14010; },
       "not ended by a zero slot"},
      {"slot for no export", [](ElfBuilder& b) { b.symbols[4].name = "__imp_Frobnicate"; },
       "__imp_Frobnicate names no export"},
      {"table not last",
       [](ElfBuilder& b) {
         b.sections.push_back(
             {".late", pe_link::kShtProgbits, pe_link::kShfAlloc, 0x15000, Bytes(4, 0)});
       },
       "not in a last section .idata"},
  };
  for (const Case& c : cases) {
    ElfBuilder b = Program();
    c.change(b);
    try {
      const Bytes elf = b.build();
      pe_link::Convert(pe_link::ReadElf(elf), SmallResources());
      ADD_FAILURE() << c.what << ": converted";
    } catch (const pe_link::Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos)
          << c.what << ": " << e.what();
    }
  }
  // Cut anywhere, an ELF file or a .res file is refused, never read past its end.
  const Bytes elf = Program().build();
  for (std::size_t size = 0; size < elf.size(); size += 13) {
    EXPECT_THROW(pe_link::ReadElf(std::span(elf).first(size)), pe_link::Error) << size;
  }
  Bytes res(32, 0);  // the empty leading entry
  Put32(res, 4, 32);
  Put16(res, 8, 0xFFFF);
  Put16(res, 12, 0xFFFF);
  res.insert(res.end(), res.begin(), res.end());
  Put32(res, 32, 4);  // 4 bytes of data that are not there
  EXPECT_THROW(pe_link::ReadRes(res), pe_link::Error);
}

TEST(PeLink, ThunksForTheOpenCallsOnly) {
  ElfBuilder b = Program();
  b.symbols = {
      {"WinMainCRTStartup", 0x11000, pe_link::kSttFunc, pe_link::kStbGlobal, ".text"},
      {"SHFullScreen", 0, 0, pe_link::kStbGlobal, ""},
      {"memset", 0, 0, pe_link::kStbGlobal, ""},
      {"GetTickCount", 0, 0, pe_link::kStbGlobal, ""},
      {"__optional_hook", 0, 0, pe_link::kStbWeak, ""},
  };
  const std::string text = pe_link::ImportThunks(pe_link::ReadElf(b.build()), "p.elf");
  // Slots: the core library's run (sorted), its end, then the shell's.
  const std::size_t tick = text.find("__imp_GetTickCount:\n\t.word 0\n");
  const std::size_t set = text.find("__imp_memset:\n\t.word 0\n\t.word 0\n");
  const std::size_t shell = text.find("__imp_SHFullScreen:\n\t.word 0\n\t.word 0\n");
  ASSERT_NE(tick, std::string::npos) << text;
  ASSERT_NE(set, std::string::npos) << text;
  ASSERT_NE(shell, std::string::npos) << text;
  EXPECT_LT(tick, set);
  EXPECT_LT(set, shell);
  EXPECT_NE(text.find("memset:\n\tldr ip, =__imp_memset\n\tldr ip, [ip]\n\tbx ip\n"),
            std::string::npos);
  EXPECT_EQ(text.find("__optional_hook"), std::string::npos);
  EXPECT_EQ(text.find("WinMainCRTStartup"), std::string::npos);

  b.symbols.push_back({"SetWindowsHookExW", 0, 0, pe_link::kStbGlobal, ""});
  b.symbols.push_back({"_ZN7harness8platformEv", 0, 0, pe_link::kStbGlobal, ""});
  try {
    pe_link::ImportThunks(pe_link::ReadElf(b.build()), "p.elf");
    ADD_FAILURE() << "a call no system library exports was given a thunk";
  } catch (const pe_link::Error& e) {
    EXPECT_NE(std::string(e.what()).find("p.elf needs SetWindowsHookExW, _ZN7harness8platformEv"),
              std::string::npos)
        << e.what();
  }
}

TEST(PeLink, SymbolMapListsTheProgramsState) {
  const std::string json = pe_link::SymbolsJson(pe_link::ReadElf(Program().build()), "p.exe");
  EXPECT_NE(json.find("{\"name\": \"_ZN6vantor9testStateE\", \"demangled\": \"vantor::testState\", "
                      "\"address\": 77824, \"size\": 0, \"kind\": \"object\", \"binding\": "
                      "\"global\", \"section\": \".bss\"}"),
            std::string::npos)
      << json;
  // Slots are neither functions nor objects.
  EXPECT_EQ(json.find("__imp_"), std::string::npos);
}

}  // namespace
