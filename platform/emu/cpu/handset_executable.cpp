#include "platform/emu/cpu/handset_executable.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/emu/host_files.h"
#include "platform/pe/pe_format.h"

namespace emu::cpu {

namespace {

std::string Hex(std::uint32_t v, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, v);
  return text;
}

std::string MachineName(std::uint16_t machine) {
  switch (machine) {
    case pe::kMachineArm:
      return "ARM";
    case pe::kMachineThumb:
      return "ARM with Thumb interworking";
    case pe::kMachineArmNt:
      return "ARMv7 Thumb-2, a desktop ARM file";
    case pe::kMachineI386:
      return "x86";
    case pe::kMachineAmd64:
      return "x86-64";
    default:
      return "unknown";
  }
}

// The .res form of the resources (what the resource compiler writes and the device reads).
void AppendUnits(std::vector<std::uint8_t>& out, const pe::ResourceId& id) {
  const auto unit = [&](std::uint16_t u) {
    out.push_back(static_cast<std::uint8_t>(u));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
  };
  if (id.name.empty()) {
    unit(0xFFFF);
    unit(id.id);
  } else {
    for (char16_t c : id.name) unit(c);
    unit(0);
  }
}

void Append32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void Pad4(std::vector<std::uint8_t>& out) {
  while (out.size() % 4 != 0) out.push_back(0);
}

}  // namespace

std::optional<HandsetExecutable> HandsetExecutable::Read(const std::string& path,
                                                         std::string* error) {
  const runlayer::Result<std::string> bytes = ReadInputFile(path, kMaxInputBytes);
  if (!bytes) {
    *error = bytes.problem().message();
    return std::nullopt;
  }
  return Parse(std::vector<std::uint8_t>(bytes->begin(), bytes->end()),
               std::filesystem::path(path).filename().string(), error);
}

std::optional<HandsetExecutable> HandsetExecutable::Parse(std::vector<std::uint8_t> file,
                                                          const std::string& fileName,
                                                          std::string* error) {
  const auto refuse = [&](const std::string& why) {
    *error = fileName + ": not a handset executable: " + why;
    return std::nullopt;
  };
  pe::ReadResult read = pe::Read(file);
  if (!read.image) return refuse(read.error);
  const pe::Image& image = *read.image;
  if (image.machine != pe::kMachineArm && image.machine != pe::kMachineThumb) {
    return refuse("machine " + Hex(image.machine, 4) + " (" + MachineName(image.machine) +
                  "); the handset runs ARM (0x01C0) or ARM with Thumb interworking (0x01C2)");
  }
  if (image.pe32Plus) return refuse("a 64-bit (PE32+) image");
  if (image.subsystem != pe::kSubsystemWindowsCeGui) {
    return refuse("subsystem " + std::to_string(image.subsystem) +
                  "; the handset's programs have subsystem 9");
  }
  if ((image.characteristics & pe::kExecutableImage) == 0 ||
      (image.characteristics & pe::kDll) != 0) {
    return refuse("not marked as an executable program");
  }
  if (image.imageBase != kImageBase) {
    return refuse("fixed base " + Hex(static_cast<std::uint32_t>(image.imageBase), 8) +
                  "; the emulated handset loads executables at " + Hex(kImageBase, 8));
  }
  if (image.sizeOfImage == 0 || image.sizeOfImage > kImageLimit - kImageBase) {
    return refuse("image of " + std::to_string(image.sizeOfImage) + " bytes is too large");
  }
  if (image.entryRva == 0 || image.entryRva >= image.sizeOfImage) {
    return refuse("entry point " + Hex(image.entryRva, 8) + " outside the image");
  }
  for (const pe::ImportLibrary& library : image.imports) {
    for (const pe::ImportEntry& e : library.entries) {
      const std::string name = e.byOrdinal ? "#" + std::to_string(e.ordinal) : e.name;
      if (e.byOrdinal || !SystemLibraries::Provides(library.name, e.name)) {
        *error = fileName + " imports " + library.name + "!" + name +
                 ", which this handset does not provide";
        return std::nullopt;
      }
      if (e.slotRva > image.sizeOfImage - 4) return refuse("import slot outside the image");
    }
  }

  HandsetExecutable exe;
  exe.fileName_ = fileName;
  exe.res_ = std::make_unique<std::vector<std::uint8_t>>();
  std::vector<std::uint8_t>& res = *exe.res_;
  // The empty entry a .res file starts with.
  Append32(res, 0);
  Append32(res, 32);
  for (std::uint32_t v : {0x0000FFFFu, 0x0000FFFFu, 0u, 0u, 0u, 0u}) Append32(res, v);
  for (const pe::Resource& r : image.resources) {
    const auto data = pe::BytesAt(image, file, r.dataRva, r.size);
    if (!data) return refuse("resource data outside the file");
    std::vector<std::uint8_t> header;
    AppendUnits(header, r.type);
    AppendUnits(header, r.name);
    Pad4(header);
    Append32(header, 0);     // data version
    header.push_back(0x30);  // memory flags: moveable, pure
    header.push_back(0x10);  // discardable
    header.push_back(static_cast<std::uint8_t>(r.language));
    header.push_back(static_cast<std::uint8_t>(r.language >> 8));
    Append32(header, 0);  // version
    Append32(header, 0);  // characteristics
    Append32(res, r.size);
    Append32(res, static_cast<std::uint32_t>(header.size() + 8));
    res.insert(res.end(), header.begin(), header.end());
    exe.placements_.push_back({res.size(), r.size, r.dataRva});
    res.insert(res.end(), data->begin(), data->end());
    Pad4(res);
  }
  exe.image_ = std::move(*read.image);
  exe.file_ = std::move(file);
  return exe;
}

void HandsetExecutable::map(Cpu& cpu, SystemLibraries& libraries) const {
  const std::uint32_t headers =
      std::min<std::uint32_t>(image_.sizeOfHeaders, static_cast<std::uint32_t>(file_.size()));
  cpu.write(kImageBase, file_.data(), std::min(headers, cpu.imageSize()));
  for (const pe::Section& s : image_.sections) {
    const std::uint32_t size = std::min(s.rawSize, s.virtualSize ? s.virtualSize : s.rawSize);
    if (size == 0) continue;
    const auto bytes = pe::BytesAt(image_, file_, s.virtualAddress, size);
    if (bytes) cpu.write(kImageBase + s.virtualAddress, bytes->data(), size);
  }
  for (const pe::ImportLibrary& library : image_.imports) {
    for (const pe::ImportEntry& e : library.entries) {
      cpu.write32(kImageBase + e.slotRva, libraries.resolve(library.name, e.name));
    }
  }
  std::vector<ResourcePlacement> placements;
  for (const Placement& p : placements_) {
    placements.push_back({res_->data() + p.resOffset, p.size, kImageBase + p.rva});
  }
  libraries.setResources(std::move(placements));
}

std::uint32_t HandsetExecutable::entry() const { return kImageBase + image_.entryRva; }

}  // namespace emu::cpu
