#include "platform/emu/registry.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

#include "harness/ascii.h"
#include "harness/wide_text.h"

namespace emu {

using runlayer::AppendRegValueLine;
using runlayer::CanonicalRootName;
using runlayer::FoldRegName;
using runlayer::kMaxKeyDepth;
using runlayer::kMaxKeyNameLength;
using runlayer::kMaxValueNameLength;
using runlayer::kRegDword;
using runlayer::kRegRoots;
using runlayer::kRegString;
using runlayer::ParseRegText;
using runlayer::RegRoot;
using runlayer::RegSection;
using runlayer::RegValueLine;
using runlayer::WritableRegName;

namespace {

// Splits a full path into its root's long name and the key names below it; empty parts (a
// doubled or trailing separator) are skipped. nullopt when the root is not one of the four.
std::optional<std::vector<std::u16string>> SplitPath(std::u16string_view path) {
  std::vector<std::u16string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(u'\\', start);
    if (end == std::u16string_view::npos) end = path.size();
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  if (parts.empty()) return std::nullopt;
  const std::u16string_view root = CanonicalRootName(parts[0]);
  if (root.empty()) return std::nullopt;
  parts[0] = root;
  return parts;
}

// The names of a full path, one at a time, as views into it; empty parts (a doubled or trailing
// separator) are skipped, as SplitPath skips them.
class PathNames {
 public:
  explicit PathNames(std::u16string_view path) : path_(path) {}
  bool next(std::u16string_view* name) {
    while (start_ <= path_.size()) {
      std::size_t end = path_.find(u'\\', start_);
      if (end == std::u16string_view::npos) end = path_.size();
      const std::size_t from = start_;
      start_ = end + 1;
      if (end > from) {
        *name = path_.substr(from, end - from);
        return true;
      }
    }
    return false;
  }

 private:
  std::u16string_view path_;
  std::size_t start_ = 0;
};

bool StorableString(std::u16string_view text) {
  return text.find_first_of(std::u16string_view(u"\r\n\0", 3)) == std::u16string_view::npos;
}

// Writes the value's type and bytes over `data`, in the storage it has when that is enough.
void StoreData(const RegistryValue& value, RegistryData& data) {
  if (const auto* dword = std::get_if<std::uint32_t>(&value)) {
    data.type = kRegDword;
    data.bytes.resize(4);
    for (int i = 0; i < 4; ++i) data.bytes[i] = static_cast<std::uint8_t>(*dword >> (8 * i));
    return;
  }
  // The text's UTF-16LE units and a terminating null, as StringData makes them.
  const std::u16string& text = std::get<std::u16string>(value);
  data.type = kRegString;
  data.bytes.resize((text.size() + 1) * 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    data.bytes[2 * i] = static_cast<std::uint8_t>(text[i] & 0xFF);
    data.bytes[2 * i + 1] = static_cast<std::uint8_t>(text[i] >> 8);
  }
  data.bytes[2 * text.size()] = 0;
  data.bytes[2 * text.size() + 1] = 0;
}

std::optional<RegistryValue> ProgramView(const RegistryData& data) {
  const std::vector<std::uint8_t>& b = data.bytes;
  if (data.type == kRegDword && b.size() == 4) {
    return RegistryValue(static_cast<std::uint32_t>(b[0] | (b[1] << 8) | (b[2] << 16)) |
                         (static_cast<std::uint32_t>(b[3]) << 24));
  }
  if (data.type == kRegString) {
    std::u16string text;
    for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
      const auto c = static_cast<char16_t>(b[i] | (b[i + 1] << 8));
      if (c == u'\0') break;
      text += c;
    }
    return RegistryValue(std::move(text));
  }
  return std::nullopt;
}

}  // namespace

bool Registry::FoldedLess::operator()(std::u16string_view a, std::u16string_view b) const {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t x = harness::FoldAscii(a[i]), y = harness::FoldAscii(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

Registry::Key::~Key() {
  if (subkeys.empty()) return;
  std::vector<std::map<std::u16string, Key, FoldedLess>> pending;
  pending.push_back(std::exchange(subkeys, {}));
  while (!pending.empty()) {
    std::map<std::u16string, Key, FoldedLess> level = std::move(pending.back());
    pending.pop_back();
    for (auto& [folded, key] : level) pending.push_back(std::exchange(key.subkeys, {}));
    // `level` goes now; its keys have no subkeys left, so their destructors stay shallow.
  }
}

Registry::Registry() {
  for (const RegRoot& root : kRegRoots) {
    roots_[FoldRegName(root.longName)].displayName = root.longName;
  }
}

std::optional<std::u16string> Registry::RootName(std::uint32_t rootHandle) {
  const std::u16string_view name = RootNameView(rootHandle);
  if (name.empty()) return std::nullopt;
  return std::u16string(name);
}

std::u16string_view Registry::RootNameView(std::uint32_t rootHandle) {
  for (const RegRoot& root : kRegRoots) {
    if (root.handle == rootHandle) return root.longName;
  }
  return {};
}

Registry::Key* Registry::findKey(std::u16string_view path) {
  return const_cast<Key*>(std::as_const(*this).findKey(path));
}

const Registry::Key* Registry::findKey(std::u16string_view path) const {
  PathNames names(path);
  std::u16string_view name;
  if (!names.next(&name)) return nullptr;
  const std::u16string_view root = CanonicalRootName(name);
  if (root.empty()) return nullptr;
  const Key* key = &roots_.find(root)->second;
  while (names.next(&name)) {
    auto sub = key->subkeys.find(name);
    if (sub == key->subkeys.end()) return nullptr;
    key = &sub->second;
  }
  return key;
}

// The key named by the first `count` parts (root first); null when missing.
const Registry::Key* Registry::findParts(const std::vector<std::u16string>& parts,
                                         std::size_t count) const {
  auto root = roots_.find(FoldRegName(parts[0]));
  if (root == roots_.end()) return nullptr;
  const Key* key = &root->second;
  for (std::size_t i = 1; i < count; ++i) {
    auto sub = key->subkeys.find(FoldRegName(parts[i]));
    if (sub == key->subkeys.end()) return nullptr;
    key = &sub->second;
  }
  return key;
}

Registry::Key* Registry::createPath(const std::vector<std::u16string>& parts) {
  Key* key = &roots_[FoldRegName(parts[0])];
  for (std::size_t i = 1; i < parts.size(); ++i) {
    auto [it, inserted] = key->subkeys.try_emplace(FoldRegName(parts[i]));
    if (inserted) it->second.displayName = parts[i];
    key = &it->second;
  }
  return key;
}

bool Registry::keyExists(std::u16string_view path) const { return findKey(path) != nullptr; }

bool Registry::createKey(std::u16string_view path) {
  // The whole path is checked first: one that cannot be created creates none of its parents.
  PathNames names(path);
  std::u16string_view name;
  if (!names.next(&name)) return false;
  const std::u16string_view root = CanonicalRootName(name);
  if (root.empty()) return false;
  std::size_t depth = 0;
  while (names.next(&name)) {
    if (++depth > kMaxKeyDepth || name.size() > kMaxKeyNameLength || !WritableRegName(name)) {
      return false;
    }
  }
  Key* key = &roots_.find(root)->second;
  bool created = false;
  PathNames again(path);
  again.next(&name);
  while (again.next(&name)) {
    auto it = key->subkeys.find(name);
    if (it == key->subkeys.end()) {
      it = insertKey(key->subkeys, name);
      created = true;
    }
    key = &it->second;
  }
  if (created) persist();
  return true;
}

void Registry::reserveNew(std::size_t keys, std::size_t values, std::size_t nameLength) {
  spareKeys_.reserve(spareKeys_.size() + keys);
  for (std::size_t i = 0; i < keys; ++i) {
    KeyMap made;
    made.try_emplace(std::u16string());
    KeyMap::node_type node = made.extract(made.begin());
    node.key().reserve(nameLength);
    node.mapped().displayName.reserve(nameLength);
    spareKeys_.push_back(std::move(node));
  }
  spareValues_.reserve(spareValues_.size() + values);
  for (std::size_t i = 0; i < values; ++i) {
    ValueMap made;
    made.try_emplace(std::u16string());
    ValueMap::node_type node = made.extract(made.begin());
    node.key().reserve(nameLength);
    node.mapped().first.reserve(nameLength);
    node.mapped().second.bytes.reserve(8);  // a DWORD, a short string
    spareValues_.push_back(std::move(node));
  }
}

// A new key under `into`, from the spares while they last; its stored name is the folded one.
Registry::KeyMap::iterator Registry::insertKey(KeyMap& into, std::u16string_view name) {
  if (spareKeys_.empty()) {
    auto it = into.try_emplace(FoldRegName(name)).first;
    it->second.displayName = name;
    return it;
  }
  KeyMap::node_type node = std::move(spareKeys_.back());
  spareKeys_.pop_back();
  node.key().assign(name);
  for (char16_t& c : node.key()) c = harness::FoldAscii(c);
  node.mapped().displayName.assign(name);
  return into.insert(std::move(node)).position;
}

Registry::ValueMap::iterator Registry::insertValue(ValueMap& into, std::u16string_view name) {
  if (spareValues_.empty()) {
    return into.emplace(FoldRegName(name), std::pair(std::u16string(name), RegistryData{})).first;
  }
  ValueMap::node_type node = std::move(spareValues_.back());
  spareValues_.pop_back();
  node.key().assign(name);
  for (char16_t& c : node.key()) c = harness::FoldAscii(c);
  node.mapped().first.assign(name);
  return into.insert(std::move(node)).position;
}

bool Registry::deleteKey(std::u16string_view path) {
  std::optional<std::vector<std::u16string>> parts = SplitPath(path);
  if (!parts || parts->size() < 2) return false;
  Key* parent = const_cast<Key*>(findParts(*parts, parts->size() - 1));
  if (!parent || parent->subkeys.erase(FoldRegName(parts->back())) == 0) return false;
  persist();
  return true;
}

std::optional<RegistryData> Registry::getData(std::u16string_view path,
                                              std::u16string_view name) const {
  const Key* key = findKey(path);
  if (!key) return std::nullopt;
  auto it = key->values.find(name);
  if (it == key->values.end()) return std::nullopt;
  return it->second.second;
}

std::optional<RegistryValue> Registry::get(std::u16string_view path,
                                           std::u16string_view name) const {
  const Key* key = findKey(path);
  if (!key) return std::nullopt;
  auto it = key->values.find(name);
  if (it == key->values.end()) return std::nullopt;
  return ProgramView(it->second.second);
}

bool Registry::set(std::u16string_view path, std::u16string_view name, const RegistryValue& value) {
  Key* key = findKey(path);
  if (!key) return false;
  if (const auto* text = std::get_if<std::u16string>(&value); text && !StorableString(*text)) {
    return false;
  }
  if (name.size() > kMaxValueNameLength || !WritableRegName(name)) return false;
  auto it = key->values.find(name);
  if (it == key->values.end()) it = insertValue(key->values, name);
  StoreData(value, it->second.second);
  persist();
  if (observer_) {
    // Report the stored spelling of every key along the path.
    PathNames names(path);
    std::u16string_view part;
    names.next(&part);
    const Key* walk = &roots_.find(CanonicalRootName(part))->second;
    observedPath_ = walk->displayName;
    while (names.next(&part)) {
      walk = &walk->subkeys.find(part)->second;
      observedPath_ += u'\\';
      observedPath_ += walk->displayName;
    }
    observer_(observedPath_, it->second.first, value);
  }
  return true;
}

runlayer::Result<void> Registry::mergeFile(const std::string& file) {
  const runlayer::Result<std::string> bytes = ReadInputFile(file, kMaxInputBytes);
  if (!bytes) return bytes.problem();
  return mergeText(*bytes, file);
}

runlayer::Result<void> Registry::mergeText(const std::string& bytes, const std::string& file) {
  // Parse everything first: a bad line anywhere merges nothing.
  const runlayer::Result<std::vector<RegSection>> sections = ParseRegText(bytes, file);
  if (!sections) return sections.problem();
  for (const RegSection& section : *sections) {
    if (section.remove) {
      if (Key* parent = const_cast<Key*>(findParts(section.key, section.key.size() - 1))) {
        parent->subkeys.erase(FoldRegName(section.key.back()));
      }
      continue;
    }
    Key* key = createPath(section.key);
    for (const RegValueLine& value : section.values) {
      if (value.remove) {
        key->values.erase(FoldRegName(value.name));
      } else {
        auto [it, inserted] =
            key->values.try_emplace(FoldRegName(value.name), value.name, value.data);
        if (!inserted) it->second.second = value.data;
      }
    }
  }
  persist();
  return {};
}

template <class Visit>
void Registry::walk(Visit visit) const {
  struct Frame {
    const Key* key;
    std::map<std::u16string, Key, FoldedLess>::const_iterator next;
    std::size_t pathLength;
  };
  std::vector<Frame> stack;
  std::u16string path;
  for (const RegRoot& root : kRegRoots) {
    const Key& key = roots_.at(FoldRegName(root.longName));
    path = key.displayName;
    visit(key, path);
    stack.push_back({&key, key.subkeys.begin(), path.size()});
    while (!stack.empty()) {
      Frame& top = stack.back();
      if (top.next == top.key->subkeys.end()) {
        stack.pop_back();
        continue;
      }
      const Key& child = (top.next++)->second;
      path.resize(top.pathLength);
      path += u'\\';
      path += child.displayName;
      visit(child, path);
      stack.push_back({&child, child.subkeys.begin(), path.size()});
    }
  }
}

std::string Registry::toRegText() const {
  std::u16string out = u"Windows Registry Editor Version 5.00\r\n\r\n";
  walk([&out](const Key& key, const std::u16string& path) {
    // A root gets a section only when it holds values; every other key gets one, so that empty
    // keys survive the round trip.
    const bool isRoot = path.find(u'\\') == std::u16string::npos;
    if (isRoot && key.values.empty()) return;
    out += u'[';
    out += path;
    out += u"]\r\n";
    for (const auto& [folded, entry] : key.values) {
      AppendRegValueLine(out, entry.first, entry.second);
    }
    out += u"\r\n";
  });
  return harness::Utf16ToUtf8(out);
}

std::vector<RegistryKeyListing> Registry::listing() const {
  std::vector<RegistryKeyListing> keys;
  walk([&keys](const Key& key, const std::u16string& path) {
    const bool isRoot = path.find(u'\\') == std::u16string::npos;
    if (isRoot && key.values.empty()) return;
    RegistryKeyListing& listed = keys.emplace_back();
    listed.path = path;
    for (const auto& [folded, entry] : key.values) listed.values.push_back(entry);
  });
  return keys;
}

bool Registry::attachFile(const std::string& file, std::string* problem) {
  runlayer::Result<std::unique_ptr<LockedFile>> locked = LockedFile::Lock(file, 0);
  if (!locked) {
    *problem = "registry file " + locked.problem().message();
    return false;
  }
  return attachFile(std::move(*locked), problem);
}

bool Registry::attachFile(std::unique_ptr<LockedFile> file, std::string* problem) {
  if (const runlayer::Result<void> written = file->replace(toRegText()); !written) {
    *problem = "registry file " + written.problem().what;
    return false;
  }
  file_ = std::move(file);
  fileProblem_.clear();
  return true;
}

void Registry::persist() {
  if (!file_) return;
  if (const runlayer::Result<void> written = file_->replace(toRegText())) {
    fileProblem_.clear();
  } else if (fileProblem_.empty()) {
    fileProblem_ = "registry file " + written.problem().what;
  }
}

void Registry::setWriteObserver(WriteObserver observer) { observer_ = std::move(observer); }

}  // namespace emu
