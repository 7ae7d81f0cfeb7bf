// Fuzzes the window's keymap format with a stand-in for the window system's key names (every
// name but an empty one is a key of its own, so the parser itself is what is exercised). A
// keymap is accepted or rejected with a one-line message naming its line; an accepted one,
// written back, reads as the same bindings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "platform/emu/runner/window_module.h"
#include "platform/emu/window/keymap.h"

namespace {

std::int32_t KeyFromName(const char* name) {
  static std::map<std::string, std::int32_t> keys;
  if (*name == '\0') return 0;
  return keys.emplace(name, static_cast<std::int32_t>(keys.size() + 1)).first->second;
}

const emu::WindowModule kModule{KeyFromName, nullptr};
const bool kHandedOver = (emu::UseWindowModule(&kModule), true);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const runlayer::Result<emu::Keymap> map = emu::ParseKeymap(text, "fuzz.map");
  if (!map) {
    for (const char c : map.problem().message()) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();  // one line
    }
    return 0;
  }
  const std::string written = emu::KeymapText(*map);
  const runlayer::Result<emu::Keymap> reread = emu::ParseKeymap(written, "written.map");
  if (!reread || reread->bindings != map->bindings) std::abort();
  return 0;
}
