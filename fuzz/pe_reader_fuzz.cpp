// Executables from an untrusted source (the emulated handset loads any file it is given): the
// PE reader must refuse or read any bytes without reading outside them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/pe/pe_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly the input, so that a read past its end is caught.
  const std::vector<std::uint8_t> bytes(data, data + size);
  const pe::ReadResult result = pe::Read(bytes);
  if (result.image) {
    for (const pe::Resource& r : result.image->resources) {
      (void)pe::BytesAt(*result.image, bytes, r.dataRva, r.size);
    }
  }
  return 0;
}
