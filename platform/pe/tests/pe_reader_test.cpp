#include "platform/pe/pe_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/pe/pe_format.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

using pe::Get32;
using pe::Put16;
using pe::Put32;

// A small handset executable laid out by hand: .text at 0x1000 (entry 0x1000), .idata at 0x2000
// importing coredll.dll!GetTickCount, .rsrc at 0x3000 with RT_DIALOG 102 and a named "CEUX"
// resource, and a correct checksum.
constexpr std::size_t kPe = 0x40;
constexpr std::size_t kOpt = kPe + 4 + pe::kFileHeaderSize;
constexpr std::size_t kSections = kOpt + 224;
constexpr std::size_t kText = 0x200, kIdata = 0x400, kRsrc = 0x600, kEnd = 0x800;

void SetCheckSum(Bytes& b) {
  Put32(b, kOpt + pe::kOptCheckSum, 0);
  Put32(b, kOpt + pe::kOptCheckSum, pe::ComputeCheckSum(b, kOpt + pe::kOptCheckSum));
}

Bytes Sample() {
  Bytes b(kEnd, 0);
  Put16(b, 0, pe::kDosMagic);
  Put32(b, pe::kDosLfanewOffset, kPe);
  Put32(b, kPe, pe::kPeSignature);
  const std::size_t fh = kPe + 4;
  Put16(b, fh + pe::kFileMachine, pe::kMachineThumb);
  Put16(b, fh + pe::kFileNumberOfSections, 3);
  Put16(b, fh + pe::kFileSizeOfOptionalHeader, 224);
  Put16(b, fh + pe::kFileCharacteristics,
        pe::kRelocsStripped | pe::kExecutableImage | pe::k32BitMachine);
  Put16(b, kOpt + pe::kOptMagic, pe::kMagicPe32);
  Put32(b, kOpt + pe::kOptAddressOfEntryPoint, 0x1000);
  Put32(b, kOpt + pe::kOpt32ImageBase, 0x10000);
  Put32(b, kOpt + pe::kOptSectionAlignment, 0x1000);
  Put32(b, kOpt + pe::kOptFileAlignment, 0x200);
  Put16(b, kOpt + pe::kOptMajorSubsystemVersion, 5);
  Put32(b, kOpt + pe::kOptSizeOfImage, 0x4000);
  Put32(b, kOpt + pe::kOptSizeOfHeaders, 0x200);
  Put16(b, kOpt + pe::kOptSubsystem, pe::kSubsystemWindowsCeGui);
  Put32(b, kOpt + pe::kOpt32NumberOfRvaAndSizes, 16);
  const auto dir = [&](std::size_t i, std::uint32_t rva, std::uint32_t size) {
    Put32(b, kOpt + pe::kOpt32DataDirectories + i * 8, rva);
    Put32(b, kOpt + pe::kOpt32DataDirectories + i * 8 + 4, size);
  };
  dir(pe::kDirImport, 0x2000, 40);
  dir(pe::kDirResource, 0x3000, 0x100);
  const auto section = [&](int i, const char* name, std::uint32_t rva, std::uint32_t raw,
                           std::uint32_t flags) {
    const std::size_t at = kSections + i * pe::kSectionHeaderSize;
    for (std::size_t c = 0; name[c] != 0; ++c) b[at + c] = static_cast<std::uint8_t>(name[c]);
    Put32(b, at + pe::kSecVirtualSize, 0x200);
    Put32(b, at + pe::kSecVirtualAddress, rva);
    Put32(b, at + pe::kSecSizeOfRawData, 0x200);
    Put32(b, at + pe::kSecPointerToRawData, raw);
    Put32(b, at + pe::kSecCharacteristics, flags);
  };
  section(0, ".text", 0x1000, kText, pe::kScnCode | pe::kScnMemExecute | pe::kScnMemRead);
  section(1, ".idata", 0x2000, kIdata,
          pe::kScnInitializedData | pe::kScnMemRead | pe::kScnMemWrite);
  section(2, ".rsrc", 0x3000, kRsrc, pe::kScnInitializedData | pe::kScnMemRead);
  // Imports: descriptor, terminator, lookup table at +0x40, address table at +0x50, hint/name at
  // +0x60, library name at +0x80.
  Put32(b, kIdata + pe::kImpOriginalFirstThunk, 0x2040);
  Put32(b, kIdata + pe::kImpName, 0x2080);
  Put32(b, kIdata + pe::kImpFirstThunk, 0x2050);
  Put32(b, kIdata + 0x40, 0x2060);
  Put32(b, kIdata + 0x50, 0x2060);
  Put16(b, kIdata + 0x60, 7);
  const std::string fn = "GetTickCount", lib = "coredll.dll";
  std::copy(fn.begin(), fn.end(), b.begin() + kIdata + 0x62);
  std::copy(lib.begin(), lib.end(), b.begin() + kIdata + 0x80);
  // Resources: root (named "CEUX" + id 5) -> name tables -> language tables -> data entries.
  const auto table = [&](std::size_t at, int named, int ids) {
    Put16(b, kRsrc + at + pe::kResNumberOfNamedEntries, named);
    Put16(b, kRsrc + at + pe::kResNumberOfIdEntries, ids);
  };
  const auto entry = [&](std::size_t at, std::uint32_t name, std::uint32_t target) {
    Put32(b, kRsrc + at, name);
    Put32(b, kRsrc + at + 4, target);
  };
  table(0x00, 1, 1);
  entry(0x10, pe::kResNameIsString | 0xE0, pe::kResDataIsDirectory | 0x20);
  entry(0x18, 5, pe::kResDataIsDirectory | 0x38);
  table(0x20, 0, 1);
  entry(0x30, 1, pe::kResDataIsDirectory | 0x50);
  table(0x38, 0, 1);
  entry(0x48, 102, pe::kResDataIsDirectory | 0x68);
  table(0x50, 0, 1);
  entry(0x60, 0x409, 0x80);
  table(0x68, 0, 1);
  entry(0x78, 0x409, 0x90);
  Put32(b, kRsrc + 0x80, 0x30F0);  // the marker's data
  Put32(b, kRsrc + 0x84, 4);
  Put32(b, kRsrc + 0x90, 0x30F4);  // the dialog's data
  Put32(b, kRsrc + 0x94, 8);
  Put16(b, kRsrc + 0xE0, 4);
  const std::u16string ceux = u"CEUX";
  for (std::size_t i = 0; i < 4; ++i) Put16(b, kRsrc + 0xE2 + i * 2, ceux[i]);
  SetCheckSum(b);
  return b;
}

TEST(PeReader, ReadsAHandsetExecutable) {
  const Bytes file = Sample();
  const pe::ReadResult r = pe::Read(file);
  ASSERT_TRUE(r.image) << r.error;
  const pe::Image& image = *r.image;
  EXPECT_EQ(image.machine, pe::kMachineThumb);
  EXPECT_EQ(image.subsystem, pe::kSubsystemWindowsCeGui);
  EXPECT_EQ(image.majorSubsystemVersion, 5);
  EXPECT_EQ(image.imageBase, 0x10000u);
  EXPECT_EQ(image.entryRva, 0x1000u);
  ASSERT_EQ(image.sections.size(), 3u);
  EXPECT_EQ(image.sections[1].name, ".idata");
  ASSERT_EQ(image.imports.size(), 1u);
  EXPECT_EQ(image.imports[0].name, "coredll.dll");
  ASSERT_EQ(image.imports[0].entries.size(), 1u);
  EXPECT_EQ(image.imports[0].entries[0].name, "GetTickCount");
  EXPECT_EQ(image.imports[0].entries[0].hint, 7);
  EXPECT_EQ(image.imports[0].entries[0].slotRva, 0x2050u);
  ASSERT_EQ(image.resources.size(), 2u);
  const pe::Resource* marker = image.findResource({0, u"CEUX"}, {1, {}});
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->language, 0x409);
  EXPECT_EQ(marker->size, 4u);
  const pe::Resource* dialog = image.findResource({5, {}}, {102, {}});
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->dataRva, 0x30F4u);
  const auto bytes = pe::BytesAt(image, file, dialog->dataRva, dialog->size);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->data(), file.data() + kRsrc + 0xF4);
  EXPECT_EQ(image.checkSum, image.computedCheckSum);
  // Nothing past a section's raw data.
  EXPECT_FALSE(pe::BytesAt(image, file, 0x31FE, 4));
}

// Each damage is refused with an error naming what is wrong; none reads out of bounds (the
// sanitizer build runs this table).
TEST(PeReader, RefusesDamagedFiles) {
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
    const char* error;
    bool keepCheckSum = false;
  };
  const std::size_t fh = kPe + 4;
  const std::vector<Case> cases = {
      {"empty", [](Bytes& b) { b.clear(); }, "no \"MZ\" header", true},
      {"no MZ", [](Bytes& b) { b[0] = 'X'; }, "no \"MZ\" header"},
      {"header offset past the end", [](Bytes& b) { Put32(b, pe::kDosLfanewOffset, 0xFFFFFFF0); },
       "no \"PE\" signature"},
      {"cut in the file header", [](Bytes& b) { b.resize(kPe + 10); }, "no \"PE\" signature", true},
      {"optional header longer than the file",
       [&](Bytes& b) {
         Put16(b, fh + pe::kFileSizeOfOptionalHeader, 0xFFFF);
         b.resize(0x100);
       },
       "runs past the end", true},
      {"unknown magic", [](Bytes& b) { Put16(b, kOpt, 0x107); }, "magic 0x107"},
      {"too many directories", [](Bytes& b) { Put32(b, kOpt + pe::kOpt32NumberOfRvaAndSizes, 17); },
       "data directories"},
      {"file alignment above section alignment",
       [](Bytes& b) { Put32(b, kOpt + pe::kOptFileAlignment, 0x2000); }, "bad alignment"},
      {"too many sections", [&](Bytes& b) { Put16(b, fh + pe::kFileNumberOfSections, 0xFFFF); },
       "65535 sections"},
      {"section table past the end",
       [&](Bytes& b) { Put16(b, fh + pe::kFileNumberOfSections, 60); }, "section table runs past"},
      {"raw data past the end",
       [](Bytes& b) { Put32(b, kSections + 2 * 40 + pe::kSecSizeOfRawData, 0x10000); },
       "section 3 \".rsrc\": raw data"},
      {"raw data offset wraps",
       [](Bytes& b) { Put32(b, kSections + pe::kSecPointerToRawData, 0xFFFFFF00); },
       "section 1 \".text\": raw data"},
      {"sections overlap",
       [](Bytes& b) { Put32(b, kSections + 40 + pe::kSecVirtualAddress, 0x1000); }, "overlaps"},
      {"section past the image", [](Bytes& b) { Put32(b, kOpt + pe::kOptSizeOfImage, 0x3100); },
       "ends past the size of the image"},
      {"entry outside code", [](Bytes& b) { Put32(b, kOpt + pe::kOptAddressOfEntryPoint, 0x2000); },
       "entry point 0x2000"},
      {"directory outside the image",
       [](Bytes& b) { Put32(b, kOpt + pe::kOpt32DataDirectories + 8, 0x7FFFFFFF); },
       "data directory 1"},
      {"library name unreadable", [](Bytes& b) { Put32(b, kIdata + pe::kImpName, 0x3FF0); },
       "library name at 0x3FF0"},
      {"library name without end",
       [](Bytes& b) { std::fill(b.begin() + kIdata + 0x80, b.begin() + kIdata + 0x200, 'a'); },
       "library name"},
      {"lookup table without end",
       [](Bytes& b) {
         for (std::size_t i = 0x100; i < 0x200; i += 4) Put32(b, kIdata + i, 0x2060);
         Put32(b, kIdata + pe::kImpOriginalFirstThunk, 0x2100);
       },
       "import of coredll.dll"},
      {"hint/name outside the file", [](Bytes& b) { Put32(b, kIdata + 0x40, 0x9000); },
       "names nothing readable at 0x9000"},
      {"resource entry past its table",
       [](Bytes& b) { Put16(b, kRsrc + pe::kResNumberOfIdEntries, 0x7FFF); },
       "entries past the directory's end"},
      {"resource table pointing back",
       [](Bytes& b) { Put32(b, kRsrc + 0x18 + 4, pe::kResDataIsDirectory | 0x00); }, "points back"},
      {"resource name damaged", [](Bytes& b) { Put16(b, kRsrc + 0xE0, 0x7000); },
       "resource name at 0xE0"},
      {"resource data outside the file", [](Bytes& b) { Put32(b, kRsrc + 0x94, 0x1000); },
       "resource data 0x30F4+0x1000"},
      {"tree too shallow", [](Bytes& b) { Put32(b, kRsrc + 0x18 + 4, 0x90); }, "too early"},
      {"checksum wrong", [](Bytes& b) { b[kText] ^= 1; }, "checksum", true},
  };
  for (const Case& c : cases) {
    Bytes file = Sample();
    c.damage(file);
    if (!c.keepCheckSum && file.size() > kOpt + pe::kOptCheckSum + 4) SetCheckSum(file);
    const pe::ReadResult r = pe::Read(file);
    EXPECT_FALSE(r.image) << c.what;
    EXPECT_NE(r.error.find(c.error), std::string::npos) << c.what << ": " << r.error;
  }
}

// A file truncated anywhere is refused and never read beyond its end.
TEST(PeReader, EveryTruncationIsRefused) {
  const Bytes whole = Sample();
  for (std::size_t size = 0; size < whole.size(); size += 7) {
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_FALSE(pe::Read(cut).image) << size;
  }
}

TEST(PeReader, CheckSumOfOddLengthsAndTheFieldItself) {
  // Known sums: words 0x0201 + 0x0003 (the odd byte alone) plus the length 3.
  EXPECT_EQ(pe::ComputeCheckSum(Bytes{1, 2, 3}, 100), 0x0201u + 0x0003u + 3u);
  // Carries fold back into 16 bits.
  EXPECT_EQ(pe::ComputeCheckSum(Bytes{0xFF, 0xFF, 0x02, 0x00}, 100), 0x0002u + 4u);
  // The field's bytes count as zero, even at an odd offset.
  EXPECT_EQ(pe::ComputeCheckSum(Bytes{1, 9, 9, 9, 9, 0, 0}, 1), 0x0001u + 7u);
  // A stored sum verifies; what CheckSumOffset finds is where SetCheckSum wrote.
  const Bytes file = Sample();
  EXPECT_EQ(pe::CheckSumOffset(file), kOpt + pe::kOptCheckSum);
  EXPECT_EQ(Get32(file, kOpt + pe::kOptCheckSum),
            pe::ComputeCheckSum(file, kOpt + pe::kOptCheckSum));
}

// Executables linked by mingw-w64 (one of odd length): their stored checksums are ours.
TEST(PeReader, ChecksumsMatchAnotherLinkers) {
  std::stringstream list(PE_CHECKSUM_SAMPLES);
  std::string path;
  bool oddLength = false;
  int samples = 0;
  while (std::getline(list, path, '|')) {
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    const Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    oddLength = oddLength || file.size() % 2 == 1;
    const pe::ReadResult r = pe::Read(file);
    ASSERT_TRUE(r.image) << path << ": " << r.error;
    EXPECT_NE(r.image->checkSum, 0u) << path;
    EXPECT_EQ(r.image->checkSum, r.image->computedCheckSum) << path;
    EXPECT_TRUE(r.image->pe32Plus);
    EXPECT_EQ(r.image->machine, pe::kMachineAmd64);
    EXPECT_FALSE(r.image->imports.empty()) << path;
    ++samples;
  }
  EXPECT_EQ(samples, 2);
  EXPECT_TRUE(oddLength) << "no sample of odd length";
}

}  // namespace
