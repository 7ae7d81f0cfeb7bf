#include "platform/runlayer/output_safety.h"

#include <algorithm>
#include <tuple>
#include <unordered_set>

namespace runlayer {

std::string SizeText(std::uint64_t bytes) {
  if (bytes % (std::uint64_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

std::string InputProblem(const FileFacts& facts, std::uint64_t maxBytes) {
  switch (facts.kind) {
    case FileKind::Missing:
      return "cannot be read";
    case FileKind::Folder:
      return "is a folder";
    case FileKind::Plain:
      if (!facts.error.empty()) return "cannot be read (" + facts.error + ")";
      if (facts.size > maxBytes) return "is larger than " + SizeText(maxBytes);
      return {};
    case FileKind::Link:
    case FileKind::Other:
      break;
  }
  return "is not a plain file";
}

std::string OutputTarget(HostFiles& host, const std::string& path) {
  std::string p = path;
  // Enough hops for any real chain; a loop is then reported by OutputProblem.
  for (int hop = 0; hop < 40; ++hop) {
    std::string next = host.followLink(p);
    if (next == p) return p;
    p = std::move(next);
  }
  return p;
}

std::string TemporaryFileFor(const std::string& target) { return target + ".tmp"; }

std::string ReplaceProblem(const FileFacts& facts) {
  if (facts.kind == FileKind::Missing) return {};
  if (facts.kind != FileKind::Plain) return "it is not a plain file";
  if (facts.readOnly) return "it is read-only";
  return {};
}

std::string OutputProblem(HostFiles& host, const std::string& path) {
  const std::string target = OutputTarget(host, path);
  const FileFacts facts = host.facts(target);
  if (!facts.error.empty()) return facts.error;
  switch (facts.kind) {
    case FileKind::Link:
      return "too many levels of symbolic links";
    case FileKind::Folder:
      return "is a folder";
    case FileKind::Other:
      return "is not a plain file (a device, pipe or socket)";
    case FileKind::Plain:
      // Read-only means read-only for root too.
      if (facts.readOnly || !facts.writable) return "is read-only";
      break;
    case FileKind::Missing:
      break;
  }
  const std::string folder = host.folderOf(target);
  const FileFacts where = host.facts(OutputTarget(host, folder));
  if (where.kind == FileKind::Missing) return "folder " + folder + " does not exist";
  if (where.kind != FileKind::Folder) return folder + " is not a folder";
  if (!where.writable) return "folder " + folder + " is not writable";
  const std::string temporary = TemporaryFileFor(target);
  const FileFacts temp = host.facts(temporary);
  if (temp.kind != FileKind::Missing && temp.kind != FileKind::Plain) {
    return "its temporary file " + temporary + " is in the way (not a plain file)";
  }
  return {};
}

namespace {

std::optional<FileId> IdOf(HostFiles& host, const std::string& path) {
  const std::string target = OutputTarget(host, path);
  if (std::optional<FileId> id = host.identity(target)) return id;
  if (std::optional<FileId> folder = host.identity(host.folderOf(target))) {
    folder->name = host.nameOf(target);
    return folder;
  }
  return std::nullopt;
}

}  // namespace

std::string CheckRunFiles(HostFiles& host, const std::vector<RunFile>& outputs,
                          const std::vector<RunFile>& inputs) {
  const auto name = [](const RunFile& f) { return f.what + " " + f.path; };
  // A screenshot file named again is the same file with the same answers: checked once.
  std::unordered_set<std::string_view> repeated;
  const auto again = [&](const RunFile& f) {
    return f.mayRepeat && !repeated.insert(f.path).second;
  };
  for (const RunFile& out : outputs) {
    if (out.path.empty()) return out.what + " needs a file name";
    if (again(out)) continue;
    if (std::string problem = OutputProblem(host, out.path); !problem.empty()) {
      const std::string target = OutputTarget(host, out.path);
      return name(out) + (target != out.path ? " (a link to " + target + ")" : "") + ": " + problem;
    }
  }

  struct Entry {
    std::optional<FileId> id;
    const RunFile* file;
    bool temporary;
  };
  std::vector<Entry> entries;
  repeated.clear();
  for (const RunFile& out : outputs) {
    if (again(out)) continue;
    entries.push_back({IdOf(host, out.path), &out, false});
    entries.push_back({IdOf(host, TemporaryFileFor(OutputTarget(host, out.path))), &out, true});
  }
  for (const RunFile& in : inputs) entries.push_back({IdOf(host, in.path), &in, false});

  const auto clash = [](const Entry& a, const Entry& b) {
    if (a.file == b.file) return false;
    return !(a.temporary == b.temporary && a.file->mayRepeat && b.file->mayRepeat);
  };
  // Files that are one are found by sorting on their identity, not by comparing every pair: a
  // key script may name tens of thousands of screenshots. Of the pairs that clash, the one
  // reported is the first in the order the files were given, as a plain scan would find it.
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].id) order.push_back(i);
  }
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const FileId& x = *entries[a].id;
    const FileId& y = *entries[b].id;
    return std::tie(x.volume, x.index, x.name) < std::tie(y.volume, y.index, y.name) ||
           (x == y && a < b);
  });
  std::optional<std::pair<std::size_t, std::size_t>> first;
  for (std::size_t start = 0, end = 0; start < order.size(); start = end) {
    end = start + 1;
    while (end < order.size() && *entries[order[end]].id == *entries[order[start]].id) ++end;
    if (end - start < 2) continue;
    // A group clashes unless it is one file, or screenshots alone that are all targets or all
    // temporary files: checked in one pass, so that a large group that is fine costs no pairs.
    bool oneFile = true, allRepeat = true, sameKind = true;
    for (std::size_t k = start; k < end; ++k) {
      const Entry& e = entries[order[k]];
      const Entry& f = entries[order[start]];
      oneFile = oneFile && e.file == f.file;
      allRepeat = allRepeat && e.file->mayRepeat;
      sameKind = sameKind && e.temporary == f.temporary;
    }
    if (oneFile || (allRepeat && sameKind)) continue;
    // A clashing group: its first clashing pair, which lies near its start.
    for (std::size_t a = start; a < end; ++a) {
      std::optional<std::size_t> partner;
      for (std::size_t b = a + 1; b < end && !partner; ++b) {
        if (clash(entries[order[a]], entries[order[b]])) partner = order[b];
      }
      if (partner) {
        const std::pair<std::size_t, std::size_t> pair{order[a], *partner};
        if (!first || pair < *first) first = pair;
        break;
      }
    }
  }
  if (first) {
    const Entry& a = entries[first->first];
    const Entry& b = entries[first->second];
    if (a.temporary || b.temporary) {
      const Entry& temp = a.temporary ? a : b;
      const Entry& other = a.temporary ? b : a;
      return name(*other.file) + " is the temporary file of " + name(*temp.file);
    }
    return name(*a.file) + " and " + name(*b.file) + " are the same file";
  }
  return {};
}

}  // namespace runlayer
