#include "platform/pe/pe_reader.h"

#include <algorithm>
#include <cstdio>

#include "platform/pe/pe_format.h"

namespace pe {
namespace {

// Names longer than this in an import or a resource are taken for damage.
constexpr std::size_t kMaxNameLength = 512;
// Bounds the work a damaged table can cause.
constexpr std::size_t kMaxImportLibraries = 256;
constexpr std::size_t kMaxImportsPerLibrary = 4096;
constexpr std::size_t kMaxResources = 65536;

std::string Hex(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
  return text;
}

// Little-endian reads from a span with the bounds checked by the caller through `fits`.
class Bytes {
 public:
  explicit Bytes(std::span<const std::uint8_t> data) : data_(data) {}
  bool fits(std::uint64_t offset, std::uint64_t size) const {
    return offset <= data_.size() && size <= data_.size() - offset;
  }
  std::uint16_t u16(std::size_t offset) const {
    return static_cast<std::uint16_t>(data_[offset] | (data_[offset + 1] << 8));
  }
  std::uint32_t u32(std::size_t offset) const {
    return static_cast<std::uint32_t>(u16(offset)) |
           (static_cast<std::uint32_t>(u16(offset + 2)) << 16);
  }
  std::uint64_t u64(std::size_t offset) const {
    return static_cast<std::uint64_t>(u32(offset)) |
           (static_cast<std::uint64_t>(u32(offset + 4)) << 32);
  }
  std::span<const std::uint8_t> span() const { return data_; }

 private:
  std::span<const std::uint8_t> data_;
};

bool IsPowerOfTwo(std::uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// How much of the image a section takes: its virtual size, or its raw size when that is zero.
std::uint32_t MappedSize(const Section& s) {
  return s.virtualSize != 0 ? s.virtualSize : s.rawSize;
}

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> file) : file_(file), bytes_(file) {}

  ReadResult run() {
    if (!headers() || !sections() || !imports() || !resources() || !checkSum()) {
      return {std::nullopt, error_};
    }
    return {std::move(image_), {}};
  }

 private:
  bool fail(std::string message) {
    error_ = std::move(message);
    return false;
  }

  bool headers() {
    if (!bytes_.fits(0, kDosHeaderSize) || bytes_.u16(0) != kDosMagic) {
      return fail("not an executable: no \"MZ\" header");
    }
    const std::uint32_t peOffset = bytes_.u32(kDosLfanewOffset);
    if (!bytes_.fits(peOffset, 4 + kFileHeaderSize) || bytes_.u32(peOffset) != kPeSignature) {
      return fail("not a portable executable: no \"PE\" signature at " + Hex(peOffset));
    }
    const std::size_t fileHeader = peOffset + 4;
    image_.machine = bytes_.u16(fileHeader + kFileMachine);
    sectionCount_ = bytes_.u16(fileHeader + kFileNumberOfSections);
    image_.timeDateStamp = bytes_.u32(fileHeader + kFileTimeDateStamp);
    const std::uint16_t optionalSize = bytes_.u16(fileHeader + kFileSizeOfOptionalHeader);
    image_.characteristics = bytes_.u16(fileHeader + kFileCharacteristics);
    optional_ = fileHeader + kFileHeaderSize;
    if (!bytes_.fits(optional_, optionalSize) || optionalSize < 2) {
      return fail("optional header (" + std::to_string(optionalSize) +
                  " bytes) runs past the end of the file");
    }
    const std::uint16_t magic = bytes_.u16(optional_ + kOptMagic);
    if (magic != kMagicPe32 && magic != kMagicPe32Plus) {
      return fail("unknown optional header magic " + Hex(magic));
    }
    image_.pe32Plus = magic == kMagicPe32Plus;
    const std::size_t dirs = image_.pe32Plus ? kOpt64DataDirectories : kOpt32DataDirectories;
    if (optionalSize < dirs) {
      return fail("optional header too short: " + std::to_string(optionalSize) + " bytes");
    }
    const std::uint32_t dirCount = bytes_.u32(
        optional_ + (image_.pe32Plus ? kOpt64NumberOfRvaAndSizes : kOpt32NumberOfRvaAndSizes));
    if (dirCount > kMaxDataDirectories || dirs + dirCount * kDataDirectorySize > optionalSize) {
      return fail(std::to_string(dirCount) + " data directories do not fit the optional header");
    }
    image_.entryRva = bytes_.u32(optional_ + kOptAddressOfEntryPoint);
    image_.imageBase = image_.pe32Plus ? bytes_.u64(optional_ + kOpt64ImageBase)
                                       : bytes_.u32(optional_ + kOpt32ImageBase);
    image_.sectionAlignment = bytes_.u32(optional_ + kOptSectionAlignment);
    image_.fileAlignment = bytes_.u32(optional_ + kOptFileAlignment);
    image_.majorSubsystemVersion = bytes_.u16(optional_ + kOptMajorSubsystemVersion);
    image_.minorSubsystemVersion = bytes_.u16(optional_ + kOptMinorSubsystemVersion);
    image_.sizeOfImage = bytes_.u32(optional_ + kOptSizeOfImage);
    image_.sizeOfHeaders = bytes_.u32(optional_ + kOptSizeOfHeaders);
    image_.checkSum = bytes_.u32(optional_ + kOptCheckSum);
    image_.subsystem = bytes_.u16(optional_ + kOptSubsystem);
    image_.stackReserve = image_.pe32Plus ? bytes_.u64(optional_ + kOpt32SizeOfStackReserve)
                                          : bytes_.u32(optional_ + kOpt32SizeOfStackReserve);
    for (std::uint32_t i = 0; i < dirCount; ++i) {
      const std::size_t at = optional_ + dirs + i * kDataDirectorySize;
      image_.directories.push_back({bytes_.u32(at), bytes_.u32(at + 4)});
    }
    if (!IsPowerOfTwo(image_.sectionAlignment) || !IsPowerOfTwo(image_.fileAlignment) ||
        image_.fileAlignment > image_.sectionAlignment) {
      return fail("bad alignment: sections " + Hex(image_.sectionAlignment) + ", file " +
                  Hex(image_.fileAlignment));
    }
    if (image_.imageBase % 0x10000 != 0) {
      return fail("image base " + Hex(image_.imageBase) + " is not a multiple of 64 KB");
    }
    sectionTable_ = optional_ + optionalSize;
    if (sectionCount_ > kMaxSections) {
      return fail(std::to_string(sectionCount_) + " sections (at most " +
                  std::to_string(kMaxSections) + ")");
    }
    if (!bytes_.fits(sectionTable_, sectionCount_ * kSectionHeaderSize)) {
      return fail("section table runs past the end of the file");
    }
    const std::uint64_t headersEnd = sectionTable_ + sectionCount_ * kSectionHeaderSize;
    if (image_.sizeOfHeaders < headersEnd || image_.sizeOfHeaders > file_.size() ||
        image_.sizeOfHeaders > image_.sizeOfImage) {
      return fail("size of headers " + Hex(image_.sizeOfHeaders) + " is wrong");
    }
    return true;
  }

  bool sections() {
    std::uint64_t previousEnd = image_.sizeOfHeaders;
    for (std::size_t i = 0; i < sectionCount_; ++i) {
      const std::size_t at = sectionTable_ + i * kSectionHeaderSize;
      Section s;
      for (std::size_t c = 0; c < kSectionNameSize && file_[at + c] != 0; ++c) {
        s.name.push_back(static_cast<char>(file_[at + c]));
      }
      s.virtualSize = bytes_.u32(at + kSecVirtualSize);
      s.virtualAddress = bytes_.u32(at + kSecVirtualAddress);
      s.rawSize = bytes_.u32(at + kSecSizeOfRawData);
      s.rawOffset = bytes_.u32(at + kSecPointerToRawData);
      s.characteristics = bytes_.u32(at + kSecCharacteristics);
      const std::string which = "section " + std::to_string(i + 1) + " \"" + s.name + "\"";
      if (s.rawSize != 0 && !bytes_.fits(s.rawOffset, s.rawSize)) {
        return fail(which + ": raw data " + Hex(s.rawOffset) + "+" + Hex(s.rawSize) +
                    " runs past the end of the file (" + Hex(file_.size()) + " bytes)");
      }
      if (s.virtualAddress % image_.sectionAlignment != 0) {
        return fail(which + ": address " + Hex(s.virtualAddress) + " is not aligned");
      }
      const std::uint64_t span = MappedSize(s);
      if (s.virtualAddress < previousEnd) {
        return fail(which + ": address " + Hex(s.virtualAddress) +
                    " overlaps the headers or the section before it");
      }
      if (s.virtualAddress + span > image_.sizeOfImage) {
        return fail(which + " ends past the size of the image " + Hex(image_.sizeOfImage));
      }
      previousEnd = s.virtualAddress + span;
      image_.sections.push_back(std::move(s));
    }
    if (image_.entryRva != 0) {
      const Section* code = image_.sectionAt(image_.entryRva);
      if (code == nullptr || (code->characteristics & kScnMemExecute) == 0) {
        return fail("entry point " + Hex(image_.entryRva) + " is not in an executable section");
      }
    }
    for (std::size_t i = 0; i < image_.directories.size(); ++i) {
      const DataDirectory d = image_.directories[i];
      if (d.size == 0) continue;
      if (static_cast<std::uint64_t>(d.rva) + d.size > image_.sizeOfImage) {
        return fail("data directory " + std::to_string(i) + " (" + Hex(d.rva) + "+" + Hex(d.size) +
                    ") lies outside the image");
      }
    }
    return true;
  }

  std::optional<std::span<const std::uint8_t>> at(std::uint32_t rva, std::uint32_t size) const {
    return BytesAt(image_, file_, rva, size);
  }
  std::optional<std::uint32_t> u32At(std::uint32_t rva) const {
    const auto b = at(rva, 4);
    if (!b) return std::nullopt;
    return Bytes(*b).u32(0);
  }
  std::optional<std::uint64_t> u64At(std::uint32_t rva) const {
    const auto b = at(rva, 8);
    if (!b) return std::nullopt;
    return Bytes(*b).u64(0);
  }
  // A NUL-terminated ASCII string at an RVA.
  std::optional<std::string> stringAt(std::uint32_t rva) const {
    std::string text;
    for (std::uint32_t i = 0; i <= kMaxNameLength; ++i) {
      const auto b = at(rva + i, 1);
      if (!b) return std::nullopt;
      if ((*b)[0] == 0) return text;
      text.push_back(static_cast<char>((*b)[0]));
    }
    return std::nullopt;
  }

  bool imports() {
    const DataDirectory dir = image_.directory(kDirImport);
    if (dir.rva == 0) return true;
    const std::uint32_t slotSize = image_.pe32Plus ? 8 : 4;
    for (std::size_t n = 0;; ++n) {
      if (n >= kMaxImportLibraries) return fail("import directory has no end");
      const std::uint32_t descriptor =
          dir.rva + static_cast<std::uint32_t>(n * kImportDescriptorSize);
      const auto d = at(descriptor, kImportDescriptorSize);
      if (!d)
        return fail("import descriptor " + std::to_string(n) + " at " + Hex(descriptor) +
                    " is outside the file");
      const Bytes b(*d);
      const std::uint32_t lookup = b.u32(kImpOriginalFirstThunk);
      const std::uint32_t nameRva = b.u32(kImpName);
      const std::uint32_t addressTable = b.u32(kImpFirstThunk);
      if (lookup == 0 && nameRva == 0 && addressTable == 0) break;
      ImportLibrary library;
      const auto name = stringAt(nameRva);
      if (!name || name->empty()) {
        return fail("import descriptor " + std::to_string(n) + ": library name at " + Hex(nameRva) +
                    " is unreadable");
      }
      library.name = *name;
      library.addressTableRva = addressTable;
      const std::string which = "import of " + library.name;
      const std::uint32_t table = lookup != 0 ? lookup : addressTable;
      for (std::size_t i = 0;; ++i) {
        if (i >= kMaxImportsPerLibrary) return fail(which + ": lookup table has no end");
        const std::uint32_t offset = static_cast<std::uint32_t>(i * slotSize);
        const std::uint32_t slot = addressTable + offset;
        if (static_cast<std::uint64_t>(slot) + slotSize > image_.sizeOfImage) {
          return fail(which + ": address table at " + Hex(addressTable) +
                      " lies outside the image");
        }
        std::uint64_t value = 0;
        if (image_.pe32Plus) {
          const auto v = u64At(table + offset);
          if (!v) return fail(which + ": lookup table at " + Hex(table) + " is outside the file");
          value = *v;
        } else {
          const auto v = u32At(table + offset);
          if (!v) return fail(which + ": lookup table at " + Hex(table) + " is outside the file");
          value = *v;
        }
        if (value == 0) break;
        ImportEntry entry;
        entry.slotRva = slot;
        const std::uint64_t ordinalFlag = image_.pe32Plus ? kImportByOrdinal64 : kImportByOrdinal32;
        if ((value & ordinalFlag) != 0) {
          entry.byOrdinal = true;
          entry.ordinal = static_cast<std::uint16_t>(value);
        } else {
          if (value > 0xFFFFFFFFu) return fail(which + ": bad hint/name address " + Hex(value));
          const auto hintName = static_cast<std::uint32_t>(value);
          const auto hint = at(hintName, 2);
          const auto entryName = stringAt(hintName + 2);
          if (!hint || !entryName || entryName->empty()) {
            return fail(which + ": entry " + std::to_string(i) + " names nothing readable at " +
                        Hex(hintName));
          }
          entry.hint = Bytes(*hint).u16(0);
          entry.name = *entryName;
        }
        library.entries.push_back(std::move(entry));
      }
      image_.imports.push_back(std::move(library));
    }
    return true;
  }

  bool resources() {
    const DataDirectory dir = image_.directory(kDirResource);
    if (dir.rva == 0) return true;
    const auto root = at(dir.rva, dir.size);
    if (!root || dir.size < kResDirectorySize) {
      return fail("resource directory at " + Hex(dir.rva) + " is outside the file");
    }
    resourceSection_ = *root;
    ResourceId path[kResourceLevels];
    return resourceTable(0, 0, path);
  }

  bool resourceName(std::uint32_t offset, ResourceId& id) {
    const Bytes b(resourceSection_);
    if (!b.fits(offset, 2))
      return fail("resource name at " + Hex(offset) + " is outside the directory");
    const std::uint16_t length = b.u16(offset);
    if (length == 0 || length > kMaxNameLength || !b.fits(offset + 2, length * 2u)) {
      return fail("resource name at " + Hex(offset) + " is damaged");
    }
    id.name.clear();
    for (std::uint16_t i = 0; i < length; ++i) {
      id.name.push_back(static_cast<char16_t>(b.u16(offset + 2 + i * 2u)));
    }
    return true;
  }

  bool resourceTable(std::uint32_t offset, int level, ResourceId* path) {
    const Bytes b(resourceSection_);
    if (!b.fits(offset, kResDirectorySize)) {
      return fail("resource table at " + Hex(offset) + " is outside the directory");
    }
    const std::size_t count = static_cast<std::size_t>(b.u16(offset + kResNumberOfNamedEntries)) +
                              b.u16(offset + kResNumberOfIdEntries);
    const std::uint32_t entries = offset + kResDirectorySize;
    if (!b.fits(entries, count * kResEntrySize)) {
      return fail("resource table at " + Hex(offset) + " has entries past the directory's end");
    }
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint32_t e = entries + static_cast<std::uint32_t>(i * kResEntrySize);
      const std::uint32_t nameField = b.u32(e);
      const std::uint32_t target = b.u32(e + 4);
      ResourceId id;
      if ((nameField & kResNameIsString) != 0) {
        if (!resourceName(nameField & ~kResNameIsString, id)) return false;
      } else {
        id.id = static_cast<std::uint16_t>(nameField);
      }
      path[level] = id;
      const bool isTable = (target & kResDataIsDirectory) != 0;
      if (level + 1 < kResourceLevels) {
        if (!isTable) return fail("resource entry at " + Hex(e) + " ends the tree too early");
        // Offsets only ever point forward, which bounds the walk of a damaged tree.
        const std::uint32_t next = target & ~kResDataIsDirectory;
        if (next <= offset) return fail("resource table at " + Hex(offset) + " points back");
        if (!resourceTable(next, level + 1, path)) return false;
        continue;
      }
      if (isTable) return fail("resource tree at " + Hex(e) + " is deeper than three levels");
      if (!b.fits(target, kResDataEntrySize)) {
        return fail("resource data entry at " + Hex(target) + " is outside the directory");
      }
      Resource r;
      r.type = path[0];
      r.name = path[1];
      r.language = id.name.empty() ? id.id : 0;
      r.dataRva = b.u32(target);
      r.size = b.u32(target + 4);
      r.codePage = b.u32(target + 8);
      if (!at(r.dataRva, r.size)) {
        return fail("resource data " + Hex(r.dataRva) + "+" + Hex(r.size) + " is outside the file");
      }
      if (image_.resources.size() >= kMaxResources) return fail("too many resources");
      image_.resources.push_back(std::move(r));
    }
    return true;
  }

  bool checkSum() {
    image_.computedCheckSum = ComputeCheckSum(file_, optional_ + kOptCheckSum);
    if (image_.checkSum != 0 && image_.checkSum != image_.computedCheckSum) {
      return fail("checksum " + Hex(image_.checkSum) + " does not match the file's " +
                  Hex(image_.computedCheckSum));
    }
    return true;
  }

  std::span<const std::uint8_t> file_;
  Bytes bytes_;
  Image image_;
  std::string error_;
  std::size_t optional_ = 0;
  std::size_t sectionTable_ = 0;
  std::size_t sectionCount_ = 0;
  std::span<const std::uint8_t> resourceSection_;
};

}  // namespace

const Section* Image::sectionAt(std::uint32_t rva) const {
  for (const Section& s : sections) {
    const std::uint32_t span = MappedSize(s);
    if (rva >= s.virtualAddress && rva - s.virtualAddress < span) return &s;
  }
  return nullptr;
}

DataDirectory Image::directory(std::size_t index) const {
  return index < directories.size() ? directories[index] : DataDirectory{};
}

const Resource* Image::findResource(const ResourceId& type, const ResourceId& name) const {
  for (const Resource& r : resources) {
    if (r.type == type && r.name == name) return &r;
  }
  return nullptr;
}

std::optional<std::span<const std::uint8_t>> BytesAt(const Image& image,
                                                     std::span<const std::uint8_t> file,
                                                     std::uint32_t rva, std::uint32_t size) {
  const Bytes bytes(file);
  if (rva < image.sizeOfHeaders) {
    if (static_cast<std::uint64_t>(rva) + size > image.sizeOfHeaders) return std::nullopt;
    return file.subspan(rva, size);
  }
  const Section* s = image.sectionAt(rva);
  if (s == nullptr) return std::nullopt;
  const std::uint64_t inSection = rva - s->virtualAddress;
  if (inSection + size > std::min(s->rawSize, MappedSize(*s))) {
    return std::nullopt;
  }
  if (!bytes.fits(s->rawOffset + inSection, size)) return std::nullopt;
  return file.subspan(static_cast<std::size_t>(s->rawOffset + inSection), size);
}

std::uint32_t ComputeCheckSum(std::span<const std::uint8_t> file, std::size_t checkSumOffset) {
  // The checksum field counts as zero, wherever it lies.
  const auto byteAt = [&](std::size_t i) -> std::uint32_t {
    if (i >= file.size() || (i >= checkSumOffset && i - checkSumOffset < 4)) return 0;
    return file[i];
  };
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < file.size(); i += 2) {
    sum += byteAt(i) | (byteAt(i + 1) << 8);
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<std::uint32_t>(sum + file.size());
}

std::optional<std::size_t> CheckSumOffset(std::span<const std::uint8_t> file) {
  const Bytes bytes(file);
  if (!bytes.fits(0, kDosHeaderSize)) return std::nullopt;
  const std::uint64_t at = bytes.u32(kDosLfanewOffset) + 4ull + kFileHeaderSize + kOptCheckSum;
  if (!bytes.fits(at, 4)) return std::nullopt;
  return static_cast<std::size_t>(at);
}

ReadResult Read(std::span<const std::uint8_t> file) { return Reader(file).run(); }

}  // namespace pe
