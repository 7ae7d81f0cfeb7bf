// pe_link: the handset build's converter from fixed-base ARM ELF executables to handset
// executables.
//
//   pe_link imports OPEN.elf OUT.s            thunks and slots for the calls OPEN.elf leaves open
//   pe_link convert PROGRAM.elf PROGRAM.res OUT.exe OUT.symbols.json
//   pe_link check FILE.exe [TYPE:NAME...]     a handset executable with these resources?
//
// Exit status 0 on success, 1 with a message on standard error otherwise.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/handset/system_api.h"
#include "platform/pe/pe_format.h"
#include "platform/pe/pe_reader.h"
#include "tools/pe_link/converter.h"

namespace {

using pe_link::Error;

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Written beside the target and renamed over it, so that a failed run leaves no half file.
void WriteFile(const std::string& path, const void* data, std::size_t size) {
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) throw Error("cannot write " + temporary);
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) throw Error("cannot replace " + path);
}

std::string FileName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// "5:102" or "CEUX:HI_RES_AWARE": a type and a name, each a number or a string.
pe::ResourceId ParseId(const std::string& text) {
  pe::ResourceId id;
  if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) {
    id.id = static_cast<std::uint16_t>(std::stoul(text));
  } else {
    id.name.assign(text.begin(), text.end());
  }
  return id;
}

int Check(const std::string& path, const std::vector<std::string>& wanted) {
  const std::vector<std::uint8_t> file = ReadFile(path);
  const pe::ReadResult read = pe::Read(file);
  if (!read.image) throw Error(path + ": " + read.error);
  const pe::Image& image = *read.image;
  std::vector<std::string> faults;
  if (image.machine != pe::kMachineThumb && image.machine != pe::kMachineArm) {
    faults.push_back("machine is not ARM");
  }
  if (image.pe32Plus) faults.push_back("not PE32");
  if (image.subsystem != pe::kSubsystemWindowsCeGui) faults.push_back("subsystem is not 9");
  if (image.majorSubsystemVersion != 5 || image.minorSubsystemVersion != 0) {
    faults.push_back("subsystem version is not 5.0");
  }
  if ((image.characteristics & pe::kRelocsStripped) == 0 ||
      image.directory(pe::kDirBaseReloc).size != 0) {
    faults.push_back("not a fixed-base image");
  }
  if (image.checkSum == 0) faults.push_back("no checksum");
  for (const pe::Section& section : image.sections) {
    const std::uint32_t writableCode = pe::kScnMemWrite | pe::kScnMemExecute;
    if ((section.characteristics & writableCode) == writableCode) {
      faults.push_back("section " + section.name + " is both writable and executable");
    }
  }
  std::size_t importCount = 0;
  for (const pe::ImportLibrary& library : image.imports) {
    for (const pe::ImportEntry& entry : library.entries) {
      ++importCount;
      const char* exporter = entry.byOrdinal ? nullptr : handset::sys::ExportingLibrary(entry.name);
      if (exporter == nullptr || library.name != exporter) {
        faults.push_back("imports " + library.name + "!" + entry.name +
                         ", which is not a handset system library's export");
      }
    }
  }
  for (const std::string& w : wanted) {
    const std::size_t colon = w.find(':');
    if (colon == std::string::npos) throw Error("resource " + w + " is not TYPE:NAME");
    if (image.findResource(ParseId(w.substr(0, colon)), ParseId(w.substr(colon + 1))) == nullptr) {
      faults.push_back("no resource " + w);
    }
  }
  for (const std::string& f : faults) std::cerr << path << ": " << f << "\n";
  std::cout << FileName(path) << ": " << image.sections.size() << " sections, " << importCount
            << " imports from " << image.imports.size() << " libraries, " << image.resources.size()
            << " resources, checksum " << std::hex << image.checkSum << std::dec << "\n";
  return faults.empty() ? 0 : 1;
}

int Run(const std::vector<std::string>& args) {
  if (args.size() == 3 && args[0] == "imports") {
    const std::vector<std::uint8_t> elf = ReadFile(args[1]);
    const std::string text = pe_link::ImportThunks(pe_link::ReadElf(elf), FileName(args[1]));
    WriteFile(args[2], text.data(), text.size());
    return 0;
  }
  if (args.size() == 5 && args[0] == "convert") {
    const std::vector<std::uint8_t> elfBytes = ReadFile(args[1]);
    const pe_link::ElfFile elf = pe_link::ReadElf(elfBytes);
    const std::vector<std::uint8_t> res = ReadFile(args[2]);
    const std::vector<std::uint8_t> exe = pe_link::Convert(elf, pe_link::ReadRes(res));
    // What we write must read back as valid.
    const pe::ReadResult check = pe::Read(exe);
    if (!check.image) throw Error("the converted image does not read back: " + check.error);
    const std::string symbols = pe_link::SymbolsJson(elf, FileName(args[3]));
    WriteFile(args[3], exe.data(), exe.size());
    WriteFile(args[4], symbols.data(), symbols.size());
    return 0;
  }
  if (args.size() >= 2 && args[0] == "check") {
    return Check(args[1], {args.begin() + 2, args.end()});
  }
  std::cerr << "usage: pe_link imports OPEN.elf OUT.s\n"
               "       pe_link convert PROGRAM.elf PROGRAM.res OUT.exe OUT.symbols.json\n"
               "       pe_link check FILE.exe [TYPE:NAME...]\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run({argv + 1, argv + argc});
  } catch (const Error& e) {
    std::cerr << "pe_link: " << e.what() << "\n";
    return 1;
  }
}
