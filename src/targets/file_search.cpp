#include "targets/file_search.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/helper_threads.h"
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

// With ListingHelpers, threads list the directories the search will come
// to while it is busy with earlier ones, in the order it comes to them.
// The search takes a listing from them, or lists the directory itself when
// none has begun it. The directories do not change while the command line
// is read, so who lists one makes no difference.
struct Prefetch {
  enum State { kQueued, kListing, kListed };
  struct Entry {
    State state = kQueued;
    Listing listing;
  };
  HelperThreads helpers;           // its lock guards what follows
  std::condition_variable listed;  // for the search
  std::deque<std::string> queue;   // the next directory first
  std::unordered_map<std::string, Entry> entries;
};
Prefetch* prefetch = nullptr;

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

// The subdirectory paths of a listing that the search goes into, in order.
void SubdirectoriesOf(const std::string& baseDir, const std::vector<DirEntry>& entries,
                      std::vector<std::string>& out) {
  out.clear();
  for (const DirEntry& entry : entries) {
    if (!entry.isDirectory || entry.name.empty() || entry.name[0] == '.') continue;
    if (!UsableInPath(entry.name)) continue;
    out.push_back(ListedPath(baseDir, entry.name, HostSeparator()));
  }
}

// Queues the subdirectories to be listed next, the first first. Under the lock.
void QueueSubdirectories(Prefetch& p, const std::vector<std::string>& dirs) {
  bool added = false;
  for (size_t i = dirs.size(); i > 0; --i) {
    if (!p.entries.emplace(dirs[i - 1], Prefetch::Entry()).second) continue;
    p.queue.push_front(dirs[i - 1]);
    added = true;
  }
  if (added) p.helpers.wake.notify_all();
}

thread_local bool listingAhead = false;

// Stops the helpers and waits for them: what they hold is given back.
void StopListingAhead() { StopHelpers(prefetch->helpers); }

// Installed while helpers list ahead: the search itself ran short of
// handles, and the helpers, which may hold some, stop (once).
bool GiveBackHandles() {
  if (listingAhead || prefetch == nullptr || !HelpersRunning(prefetch->helpers)) return false;
  StopListingAhead();
  return true;
}

void ListAhead(void* argument) {
  listingAhead = true;
  Prefetch& p = *static_cast<Prefetch*>(argument);
  std::vector<std::string> dirs;
  std::unique_lock<std::mutex> guard(p.helpers.lock);
  for (;;) {
    p.helpers.wake.wait(guard, [&] { return p.helpers.stop || !p.queue.empty(); });
    if (p.helpers.stop) return;
    std::string dir = std::move(p.queue.front());
    p.queue.pop_front();
    auto found = p.entries.find(dir);
    if (found == p.entries.end() || found->second.state != Prefetch::kQueued) continue;
    found->second.state = Prefetch::kListing;
    guard.unlock();
    Listing listing;
    listing.listed = PlatformListDirectory(dir.c_str(), listing.entries);
    SubdirectoriesOf(dir, listing.entries, dirs);
    guard.lock();
    Prefetch::Entry& entry = p.entries[dir];
    entry.listing = std::move(listing);
    entry.state = Prefetch::kListed;
    QueueSubdirectories(p, dirs);
    p.listed.notify_all();
  }
}

// The listing of baseDir, from the helpers when one has it or is making it.
bool ListDirectory(const std::string& baseDir, std::vector<DirEntry>& entries) {
  if (prefetch != nullptr) {
    Prefetch& p = *prefetch;
    std::unique_lock<std::mutex> guard(p.helpers.lock);
    auto found = p.entries.find(baseDir);
    if (found == p.entries.end()) found = p.entries.emplace(baseDir, Prefetch::Entry()).first;
    // Other entries may be added meanwhile: the element stays where it is.
    Prefetch::Entry& entry = found->second;
    if (entry.state == Prefetch::kListing) p.listed.wait(guard, [&] { return entry.state == Prefetch::kListed; });
    // A listing a helper could not make (it may have been short of
    // handles) is made again here.
    if (entry.state == Prefetch::kListed && entry.listing.listed) {
      entries = std::move(entry.listing.entries);
      return true;
    }
    entry.state = Prefetch::kListing;
  }
  bool listed = PlatformListDirectory(baseDir.c_str(), entries);
  if (prefetch != nullptr) {
    std::lock_guard<std::mutex> guard(prefetch->helpers.lock);
    prefetch->entries[baseDir].state = Prefetch::kListed;
  }
  return listed;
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
      bool listed = ListDirectory(baseDir, entries);
      known = searchListings->emplace(baseDir, Listing{listed, std::move(entries)}).first;
    }
    if (!known->second.listed) return;
    listing = &known->second.entries;
  } else if (!ListDirectory(baseDir, ownEntries)) {
    return;
  }
  const std::vector<DirEntry>& entries = *listing;

  if (Settings.SearchSubDir == 1 && prefetch != nullptr) {
    std::vector<std::string> dirs;
    SubdirectoriesOf(baseDir, entries, dirs);
    std::lock_guard<std::mutex> guard(prefetch->helpers.lock);
    QueueSubdirectories(*prefetch, dirs);
  }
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

unsigned ListingHelpers = 0;

void BeginSpecBatch() {
  if (searchListings == nullptr) searchListings = new std::unordered_map<std::string, Listing>;
  if (prefetch == nullptr && ListingHelpers > 0 && Settings.SearchSubDir == 1) {
    prefetch = new Prefetch;
    // With none started, the search lists every directory itself.
    StartHelpers(prefetch->helpers, ListingHelpers, ListAhead, prefetch);
    PlatformSetHandlesShortHook(GiveBackHandles);
  }
}

void EndSpecBatch() {
  if (prefetch != nullptr) {
    PlatformSetHandlesShortHook(nullptr);
    StopListingAhead();
    delete prefetch;
    prefetch = nullptr;
  }
  delete searchListings;
  searchListings = nullptr;
}
