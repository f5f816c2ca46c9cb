#include "targets/file_search.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/split_path.h"
#include "common/text.h"
#include "common/wildcard.h"
#include "config/settings.h"
#include "platform/platform.h"

namespace {

// While a command line is read, each directory is listed once for all its
// specs (zemrak /s *.c *.h walks the tree once).
struct Listing {
  bool listed;
  std::vector<DirEntry> entries;
};
std::unordered_map<std::string, Listing>* searchListings = nullptr;

// Only .c and .h files are sources, in either case; the extension is the
// last dot of the name and what follows it.
bool IsSourceName(const std::string& name) {
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot + 2 != name.size()) return false;
  unsigned char c = FoldByte(static_cast<unsigned char>(name[dot + 1]));
  return c == 'c' || c == 'h';
}

// A listed name that holds a backslash cannot stand in a path of ours: the
// file services read it as a separator, so the path would name another file.
// The second byte of a Shift-JIS character is no backslash, whatever its code.
bool UsableInPath(const std::string& name) {
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (SjisCharLength(name.data(), i, name.size()) == 2)
      ++i;
    else if (c == '\\')
      return false;
  }
  return true;
}

// The path of a listed entry: the directory, then the name as the host
// spells it where names differing in case are different files, else folded
// as the system's own paths are; then the closing separator, when given.
std::string ListedPath(const std::string& baseDir, const std::string& name, char closing = '\0') {
  std::string path;
  path.reserve(baseDir.size() + name.size() + 1);
  path.append(baseDir).append(name);
  if (!HostKeepsListedSpelling()) {
    for (size_t i = baseDir.size(); i < path.size(); ++i)
      path[i] = static_cast<char>(FoldByte(static_cast<unsigned char>(path[i])));
  }
  if (closing != '\0') path.push_back(closing);
  return path;
}

// One directory of the search: its subdirectories first, depth first, in
// listing order, then its own files. The listing is read whole once and
// serves both steps.
void SearchDirectory(NameList& list, const std::string& baseDir, const std::string& pattern) {
  const size_t limit = HostPathLimits().path;
  if (baseDir.size() + pattern.size() >= limit) return;  // nothing is listed for a cut path

  std::vector<DirEntry> ownEntries;
  const std::vector<DirEntry>* listing = &ownEntries;
  if (searchListings != nullptr) {
    auto known = searchListings->find(baseDir);
    if (known == searchListings->end()) {
      std::vector<DirEntry> entries;
      bool listed = PlatformListDirectory(baseDir.c_str(), entries);
      known = searchListings->emplace(baseDir, Listing{listed, std::move(entries)}).first;
    }
    if (!known->second.listed) return;
    listing = &known->second.entries;
  } else if (!PlatformListDirectory(baseDir.c_str(), ownEntries)) {
    return;
  }
  const std::vector<DirEntry>& entries = *listing;

  if (Settings.SearchSubDir == 1) {
    for (const DirEntry& entry : entries) {
      if (!entry.isDirectory || entry.name.empty() || entry.name[0] == '.') continue;
      if (!UsableInPath(entry.name)) continue;
      SearchDirectory(list, ListedPath(baseDir, entry.name, HostSeparator()), pattern);
    }
  }

  for (const DirEntry& entry : entries) {
    if (entry.isDirectory) continue;
    if (!MatchDosPattern(pattern.c_str(), entry.name.c_str())) continue;
    if (!IsSourceName(entry.name) || !UsableInPath(entry.name)) continue;
    std::string path = ListedPath(baseDir, entry.name);
    if (path.size() >= limit) continue;
    // A path listed already is passed over; the search goes on with the
    // rest of the directory.
    if (ListContains(list, path.c_str())) continue;
    ListAdd(list, path.c_str());
  }
}

}  // namespace

void ExpandFileSpec(NameList& list, const char* spec) {
  size_t specLength = std::strlen(spec) - std::strspn(spec, " \t");
  if (specLength >= HostPathLimits().path) return;
  PathParts parts;
  SplitPath(spec, parts);
  // SplitPath cuts a part too long for the host; a cut spec could match
  // other files, so it matches none.
  if (parts.drive.size() + parts.directory.size() + parts.base.size() + parts.extension.size() !=
      specLength)
    return;

  std::string pattern = parts.base + parts.extension;
  // An empty name matches nothing, in this directory or below it.
  if (pattern.empty()) return;

  // A rooted directory keeps the spec's own drive (which may be empty);
  // any other is taken from the current directory, and its drive, if any,
  // plays no part.
  std::string baseDir;
  if (!parts.directory.empty() && IsPathSeparator(parts.directory[0]))
    baseDir = parts.drive + parts.directory;
  else
    baseDir = std::string(CurrentDir) + parts.directory;
  SearchDirectory(list, baseDir, pattern);
}

void BeginSpecBatch() {
  if (searchListings == nullptr) searchListings = new std::unordered_map<std::string, Listing>;
}

void EndSpecBatch() {
  delete searchListings;
  searchListings = nullptr;
}
