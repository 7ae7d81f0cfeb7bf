// A handset executable on the emulated handset: the file read and checked (machine, subsystem,
// headers, imports against the system libraries the emulated handset provides), its resources
// handed to the device as the built-in programs' are, its sections mapped into the guest's
// memory with the imports bound, and its entry called.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/emu/cpu/system_libraries.h"
#include "platform/pe/pe_reader.h"

namespace emu::cpu {

class HandsetExecutable {
 public:
  // Reads and checks the file; nullopt with *error set (complete, as the command line prints
  // it) when it is not a handset executable the emulated handset can run.
  static std::optional<HandsetExecutable> Read(const std::string& path, std::string* error);
  // The same for bytes in memory; fileName names the file in messages.
  static std::optional<HandsetExecutable> Parse(std::vector<std::uint8_t> file,
                                                const std::string& fileName, std::string* error);

  const std::string& fileName() const { return fileName_; }  // "vantor.exe"
  const pe::Image& image() const { return image_; }
  // The resources as the device reads them (.res bytes); they live as long as this object.
  const std::vector<std::uint8_t>& resourceBytes() const { return *res_; }

  // Maps the image into the CPU's memory and binds every import; the placement of each resource
  // is given to the system libraries.
  void map(Cpu& cpu, SystemLibraries& libraries) const;
  std::uint32_t entry() const;  // guest address of WinMain

 private:
  std::string fileName_;
  std::vector<std::uint8_t> file_;
  pe::Image image_;
  std::unique_ptr<std::vector<std::uint8_t>> res_;  // stable address for the device
  struct Placement {
    std::size_t resOffset;
    std::uint32_t size;
    std::uint32_t rva;
  };
  std::vector<Placement> placements_;
};

}  // namespace emu::cpu
