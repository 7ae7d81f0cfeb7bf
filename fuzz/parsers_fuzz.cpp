// Fuzzes the two text formats a user hands the emulated handset: key scripts and .reg files.
// Either input is accepted or rejected with the format's own error, never anything else; a
// rejected .reg file merges nothing and its message stays short and printable; an accepted one
// survives a write and a re-read with every key, name, type and byte, and an accepted key script
// written back parses to the same script.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/emu/registry.h"
#include "platform/runlayer/key_script.h"

namespace {

void fuzzKeyScript(std::string_view text) {
  const runlayer::Result<runlayer::KeyScript> parsed = runlayer::ParseKeyScript(text, "fuzz.keys");
  if (!parsed) {
    if (parsed.problem().file != "fuzz.keys" || parsed.problem().line < 1) std::abort();
    return;
  }
  const runlayer::KeyScript& script = *parsed;
  int previousLine = 0;
  for (const runlayer::ScriptAction& action : script.actions) {
    if (action.line <= previousLine) std::abort();  // actions keep their line order
    previousLine = action.line;
    if (action.vk > 255 || action.scan > 255 || action.repeat > 65535) std::abort();
  }
  const runlayer::Result<runlayer::KeyScript> reread =
      runlayer::ParseKeyScript(runlayer::KeyScriptText(script), "fuzz.keys");
  if (!reread || *reread != script) std::abort();
}

void fuzzRegFile(const std::string& text) {
  emu::Registry registry;
  if (const runlayer::Result<void> merged = registry.mergeText(text, "fuzz.reg"); !merged) {
    if (registry.listing() != emu::Registry().listing()) std::abort();  // merges nothing
    const std::string message = merged.problem().message();
    if (message.size() > 500) std::abort();  // the bad line is quoted short
    for (char c : message) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();  // one line
    }
    return;
  }
  const std::string written = registry.toRegText();
  emu::Registry reread;
  if (!reread.mergeText(written, "written.reg")) std::abort();  // what we write, we read back
  if (reread.listing() != registry.listing()) std::abort();
  if (reread.toRegText() != written) std::abort();
}

// A whole .reg file as a registry editor writes it starts with a BOM or its header.
bool LooksLikeRegFile(std::string_view data) {
  return data.starts_with("\xFF\xFE") || data.starts_with("\xEF\xBB\xBF") ||
         data.starts_with("REGEDIT4") || data.starts_with("Windows Registry Editor");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // Seed files are taken whole; otherwise the first byte picks the format.
  if (LooksLikeRegFile(input)) {
    fuzzRegFile(std::string(input));
  } else if (size == 0) {
    return 0;
  } else if ((data[0] & 1) == 0) {
    fuzzKeyScript(input.substr(1));
  } else {
    fuzzRegFile(std::string(input.substr(1)));
  }
  return 0;
}
