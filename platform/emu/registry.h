// The emulated handset's registry: keys under the four roots, typed values, kept in memory and,
// when a file is attached, in the standard .reg text format, rewritten atomically (temporary
// file, then rename) after every change. Key paths and value names are case-insensitive.
//
// Every value keeps its type and data bytes exactly as read (see reg_text.h for the accepted .reg
// forms and the limits); the programs see DWORDs and strings only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/emu/host_files.h"
#include "platform/runlayer/reg_text.h"
#include "platform/runlayer/result.h"

namespace emu {

using runlayer::Problem;
using runlayer::RegistryData;

// A value as the programs read and write it: a DWORD or a string.
using RegistryValue = std::variant<std::uint32_t, std::u16string>;

// One key of a registry listing: its full path and its values (stored name spelling, data).
struct RegistryKeyListing {
  std::u16string path;
  std::vector<std::pair<std::u16string, RegistryData>> values;
  friend bool operator==(const RegistryKeyListing&, const RegistryKeyListing&) = default;
};

class Registry {
 public:
  // The four roots exist from the start.
  Registry();

  // Paths are full: "HKEY_LOCAL_MACHINE\\System\\State\\Corvane\\LCDTest" (the root's long name
  // first; HKLM, HKCU, HKCR and HKU are accepted as short forms). Returned paths use the long
  // name and the spelling of the key's first creation.
  static std::optional<std::u16string> RootName(std::uint32_t rootHandle);
  // The same without a copy: the long name, or an empty view for any other handle.
  static std::u16string_view RootNameView(std::uint32_t rootHandle);

  // Lookups compare the path's names in place, so that reading or writing an existing value
  // makes no heap call.
  bool keyExists(std::u16string_view path) const;
  // Creates the key and its missing parents; false for a path with no valid root, a key name
  // longer than 255 characters or deeper than 512 levels, or a name the .reg text cannot hold.
  bool createKey(std::u16string_view path);
  // The value as the programs read it: a REG_DWORD of 4 bytes as its number, a REG_SZ as its
  // text up to the first null. nullopt when it is missing or stored with another type, so that
  // a read of it fails and leaves the caller's destination unchanged, as on the handset.
  std::optional<RegistryValue> get(std::u16string_view path, std::u16string_view name) const;
  // The value's stored type and bytes.
  std::optional<RegistryData> getData(std::u16string_view path, std::u16string_view name) const;
  // Stores a REG_DWORD or a REG_SZ (with its terminating null). Fails (false) when the key does
  // not exist, for a string with a line break or a null unit, or for a name longer than 16,383
  // characters or one the .reg text cannot hold. A value that exists keeps its storage.
  bool set(std::u16string_view path, std::u16string_view name, const RegistryValue& value);

  // Merges a .reg file ("Windows Registry Editor Version 5.00" or "REGEDIT4"; UTF-16LE with BOM,
  // or 8-bit: UTF-8, and for REGEDIT4 Windows-1252 when the bytes are not UTF-8; reg_text.h has
  // the accepted forms and the limits). On a problem (the file cannot be read, a bad line)
  // nothing is merged and the problem is returned.
  runlayer::Result<void> mergeFile(const std::string& file);
  // Parses .reg text; `file` only names it in the problem.
  runlayer::Result<void> mergeText(const std::string& bytes, const std::string& file);
  // The whole registry as .reg text (UTF-8, CR LF, keys and values in a stable order); every
  // key, name, type and byte reads back the same.
  std::string toRegText() const;
  // Every key in toRegText's order (roots only when they hold values), with its values.
  std::vector<RegistryKeyListing> listing() const;

  // Makes room for `keys` new keys and `values` new values with names of up to `nameLength`
  // characters, taken by createKey() and set() (not by a merge), so that the program's first
  // writes to a key or value that did not exist make no heap call while the room lasts.
  void reserveNew(std::size_t keys, std::size_t values, std::size_t nameLength);

  // Deletes a key and everything below it (not a root); false when it does not exist.
  bool deleteKey(std::u16string_view path);

  // From now on every change rewrites this file atomically (a symbolic link's target, in its own
  // folder), and the file stays locked against other runs. False with *problem set ("registry
  // file x: in use") when the file is locked by another process or the first write fails; later
  // failures are kept in fileProblem() and the registry carries on in memory.
  bool attachFile(const std::string& file, std::string* problem);
  // The same for a file already locked (after waiting for another run, say).
  bool attachFile(std::unique_ptr<LockedFile> file, std::string* problem);
  // Why the attached file misses changes ("registry file cannot create ..."); empty while it
  // holds the whole registry.
  const std::string& fileProblem() const { return fileProblem_; }
  // Called after every successful set() with the full key path (the stored spelling of every
  // key), the name and the value; the views last as long as the call.
  using WriteObserver = std::function<void(std::u16string_view path, std::u16string_view name,
                                           const RegistryValue& value)>;
  void setWriteObserver(WriteObserver observer);

 private:
  // Orders names as the folded (ASCII lower-case) text orders them, folding as it compares, so
  // that a lookup needs no folded copy of the name. Stored names are folded already.
  struct FoldedLess {
    using is_transparent = void;
    bool operator()(std::u16string_view a, std::u16string_view b) const;
  };
  struct Key {
    Key() = default;
    Key(Key&&) = default;
    Key& operator=(Key&&) = default;
    // Takes the subtree apart without recursion: a deep path must not exhaust the stack.
    ~Key();
    std::u16string displayName;  // spelling of first creation
    std::map<std::u16string, std::pair<std::u16string, RegistryData>, FoldedLess>
        values;                                         // folded name
    std::map<std::u16string, Key, FoldedLess> subkeys;  // folded name
  };
  using KeyMap = std::map<std::u16string, Key, FoldedLess>;
  using ValueMap = std::map<std::u16string, std::pair<std::u16string, RegistryData>, FoldedLess>;
  KeyMap::iterator insertKey(KeyMap& into, std::u16string_view name);
  ValueMap::iterator insertValue(ValueMap& into, std::u16string_view name);
  Key* findKey(std::u16string_view path);
  const Key* findKey(std::u16string_view path) const;
  const Key* findParts(const std::vector<std::u16string>& parts, std::size_t count) const;
  Key* createPath(const std::vector<std::u16string>& parts);
  // Calls visit(key, path) for every key, parents before children, without recursion.
  template <class Visit>
  void walk(Visit visit) const;
  void persist();

  std::map<std::u16string, Key, FoldedLess> roots_;  // folded long root name
  std::unique_ptr<LockedFile> file_;
  std::string fileProblem_;  // the failed rewrite, reported once; cleared when one succeeds
  WriteObserver observer_;
  std::u16string observedPath_;  // the observer's path, its storage kept from write to write
  std::vector<KeyMap::node_type> spareKeys_;      // see reserveNew()
  std::vector<ValueMap::node_type> spareValues_;  // see reserveNew()
};

}  // namespace emu
