// File services and host traits on POSIX, with the case-insensitive view
// the rest of the system relies on: a path is tried as given, and only when
// that fails is it resolved one component at a time, matching names without
// regard to the case of ASCII letters.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/text.h"
#include "platform/platform.h"

const PathLimits kDosPathLimits = {80, 65, 8, 4};

namespace {

const PathLimits kHostPathLimits = {PATH_MAX, PATH_MAX, 255, 255};

// ---- Paths as the kernel takes them -----------------------------------------

// The path with every backslash that is a separator turned into '/'. A
// backslash that is the second byte of a Shift-JIS character stays a name
// byte, by the pairing SplitPath uses. False for a path with a drive, which
// names no file here, and for an empty path.
bool ToHostPath(const char* path, std::string& out) {
  out.clear();
  if (path == nullptr || path[0] == '\0') return false;
  if (path[1] == ':') return false;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(path);
  for (size_t i = 0; p[i] != '\0'; ++i) {
    if (IsSjisPair(p[i], p[i + 1])) {
      out.push_back(static_cast<char>(p[i]));
      out.push_back(static_cast<char>(p[++i]));
    } else {
      out.push_back(p[i] == '\\' ? '/' : static_cast<char>(p[i]));
    }
  }
  return true;
}

// Only a missing name is worth a second look without regard to case; a path
// refused for another reason (rights, a loop, its length) stays refused.
// Set by a parallel run: asked, when an open fails for want of handles,
// whether handles were given back, so that the open may be tried again.
bool (*handlesShortHook)() = nullptr;

bool HandlesGivenBack(int error) {
  return (error == EMFILE || error == ENFILE) && handlesShortHook != nullptr && handlesShortHook();
}

bool WorthResolving(int error) { return error == ENOENT || error == ENOTDIR; }

std::string JoinPath(const std::string& directory, const char* name, size_t length) {
  std::string joined = directory;
  if (!joined.empty() && joined.back() != '/') joined.push_back('/');
  joined.append(name, length);
  return joined;
}

// ---- Directory contents for the case-insensitive match ----------------------

struct FoldedName {
  std::string folded;  // the name with A to Z folded
  std::string name;    // as the directory spells it
};

// Every entry of one directory (hidden ones too: a path may name them),
// sorted by folded name, names that fold alike in byte order of their
// spelling, so the first of a run of equal folded names is the first match
// in byte order.
struct FoldedDirectory {
  std::vector<FoldedName> entries;
};

bool FoldedLess(const FoldedName& a, const FoldedName& b) {
  if (a.folded != b.folded) return a.folded < b.folded;
  return a.name < b.name;
}

// Listings of the directories a resolution has looked into, by their resolved
// path, kept for the run. A directory that could not be read is not kept, so
// a passing shortage of handles is not remembered as an empty directory.
// Never destroyed: a worker thread may still be resolving a path while the
// process exits (memory ran out on the thread that drives the run).
std::unordered_map<std::string, FoldedDirectory>& FoldedDirectories() {
  static auto* directories = new std::unordered_map<std::string, FoldedDirectory>;
  return *directories;
}

// Directories resolved so far: the directory as given (separators already
// turned to '/', no closing '/') to its spelling on disk; an empty spelling
// when it resolves to nothing.
struct ResolvedDirectory {
  bool found;
  std::string onDisk;
};

std::unordered_map<std::string, ResolvedDirectory>& ResolvedDirectories() {
  static auto* directories = new std::unordered_map<std::string, ResolvedDirectory>;
  return *directories;
}

const FoldedDirectory* ReadFoldedDirectory(const std::string& onDisk) {
  auto& cache = FoldedDirectories();
  auto known = cache.find(onDisk);
  if (known != cache.end()) return &known->second;

  DIR* dir = opendir(onDisk.empty() ? "." : onDisk.c_str());
  if (dir == nullptr && HandlesGivenBack(errno)) dir = opendir(onDisk.empty() ? "." : onDisk.c_str());
  if (dir == nullptr) return nullptr;
  FoldedDirectory listing;
  for (;;) {
    errno = 0;
    struct dirent* entry = readdir(dir);
    if (entry == nullptr) break;
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    FoldedName item;
    item.name = name;
    item.folded = name;
    FoldLower(item.folded);
    listing.entries.push_back(std::move(item));
  }
  int readError = errno;
  closedir(dir);
  if (readError != 0) return nullptr;
  std::sort(listing.entries.begin(), listing.entries.end(), FoldedLess);
  return &cache.emplace(onDisk, std::move(listing)).first->second;
}

// The entry of a directory that stands for name: its exact spelling when it
// has one, else the first entry in byte order that matches without regard to
// case. Null when none matches.
const std::string* MatchEntry(const FoldedDirectory& listing, const char* name, size_t length) {
  FoldedName key;
  key.folded.assign(name, length);
  FoldLower(key.folded);
  auto first = std::lower_bound(
      listing.entries.begin(), listing.entries.end(), key,
      [](const FoldedName& a, const FoldedName& b) { return a.folded < b.folded; });
  const std::string* match = nullptr;
  for (auto it = first; it != listing.entries.end() && it->folded == key.folded; ++it) {
    if (it->name.size() == length && std::memcmp(it->name.data(), name, length) == 0)
      return &it->name;
    if (match == nullptr) match = &it->name;
  }
  return match;
}

bool IsDirectoryAsGiven(const std::string& path) {
  struct stat st;
  return stat(path.empty() ? "." : path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The directory's spelling on disk. given has no closing '/', except the
// root itself; "" is the current directory. definite is cleared when the
// answer may change later in the run (a directory that could not be read
// for want of handles or memory), and such an answer is not kept.
bool ResolveDirectory(const std::string& given, std::string& onDisk, bool& definite) {
  if (given.empty() || given == "/") {
    onDisk = given;
    return true;
  }
  auto& cache = ResolvedDirectories();
  auto known = cache.find(given);
  if (known != cache.end()) {
    onDisk = known->second.onDisk;
    return known->second.found;
  }

  bool found = false;
  bool mine = true;
  if (IsDirectoryAsGiven(given)) {
    onDisk = given;
    found = true;
  } else {
    size_t slash = given.rfind('/');
    std::string parentGiven;
    if (slash == 0) {
      parentGiven = "/";
    } else if (slash != std::string::npos) {
      parentGiven = given.substr(0, slash);
      while (parentGiven.size() > 1 && parentGiven.back() == '/') parentGiven.pop_back();
    }
    const char* last = given.c_str() + (slash == std::string::npos ? 0 : slash + 1);
    size_t lastLength = std::strlen(last);
    std::string parent;
    if (ResolveDirectory(parentGiven, parent, mine)) {
      if (std::strcmp(last, ".") == 0 || std::strcmp(last, "..") == 0) {
        onDisk = JoinPath(parent, last, lastLength);
        found = IsDirectoryAsGiven(onDisk);
      } else {
        const FoldedDirectory* listing = ReadFoldedDirectory(parent);
        if (listing == nullptr) {
          mine = false;
        } else if (const std::string* match = MatchEntry(*listing, last, lastLength)) {
          onDisk = JoinPath(parent, match->data(), match->size());
          found = IsDirectoryAsGiven(onDisk);
        }
      }
    }
  }
  if (!found) onDisk.clear();
  if (mine) cache[given] = ResolvedDirectory{found, onDisk};
  else definite = false;
  return found;
}

// Relative paths are kept by their text, so what is known of them holds
// only for the directory it was learnt in; a change of directory forgets it
// all. Absolute paths, the ones a run uses, need no such look.
void ForgetViewOnDirectoryChange() {
  static std::string* learntIn = new std::string;
  std::string current;
  if (!PlatformCurrentDirectory(current)) current.clear();
  if (current == *learntIn) return;
  *learntIn = current;
  FoldedDirectories().clear();
  ResolvedDirectories().clear();
}

// What the view has learnt is shared by every thread that opens files (the
// workers of a parallel run read sources too).
std::recursive_mutex& ViewLock() {
  static std::recursive_mutex* lock = new std::recursive_mutex;  // outlives every exit path
  return *lock;
}

bool ResolveDirectory(const std::string& given, std::string& onDisk) {
  std::lock_guard<std::recursive_mutex> guard(ViewLock());
  if (given.empty() || given[0] != '/') ForgetViewOnDirectoryChange();
  bool definite = true;
  return ResolveDirectory(given, onDisk, definite);
}

// Splits a host path into its directory (no closing '/', "/" for the root,
// "" for none) and its final name.
void SplitHostPath(const std::string& path, std::string& directory, std::string& name) {
  size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  size_t slash = path.rfind('/', end - 1);
  if (slash == std::string::npos) {
    directory.clear();
    name = path.substr(0, end);
    return;
  }
  name = path.substr(slash + 1, end - slash - 1);
  size_t dirEnd = slash;
  while (dirEnd > 0 && path[dirEnd - 1] == '/') --dirEnd;
  directory = dirEnd == 0 ? "/" : path.substr(0, dirEnd);
}

// The spelling on disk of a path that does not exist as given: each
// directory on the way and the final name matched without regard to case.
bool ResolvePath(const std::string& given, std::string& onDisk) {
  std::lock_guard<std::recursive_mutex> guard(ViewLock());
  std::string directory, name;
  SplitHostPath(given, directory, name);
  std::string directoryOnDisk;
  if (!ResolveDirectory(directory, directoryOnDisk)) return false;
  if (name.empty()) {
    onDisk = directoryOnDisk;
    return true;
  }
  if (name == "." || name == "..") {
    onDisk = JoinPath(directoryOnDisk, name.data(), name.size());
    return true;
  }
  const FoldedDirectory* listing = ReadFoldedDirectory(directoryOnDisk);
  if (listing == nullptr) return false;
  const std::string* match = MatchEntry(*listing, name.data(), name.size());
  if (match == nullptr) return false;
  onDisk = JoinPath(directoryOnDisk, match->data(), match->size());
  // A closing '/' still asks for a directory.
  if (given.size() > 1 && given.back() == '/') onDisk.push_back('/');
  return true;
}

// A file was made: a listing kept from before lacks it, under whichever
// spelling of its directory it was kept.
void ForgetFoldedDirectories() {
  std::lock_guard<std::recursive_mutex> guard(ViewLock());
  FoldedDirectories().clear();
}

// ---- Opening -----------------------------------------------------------------

// Opens a host path for reading, only when it is a regular file. The open
// does not block (a FIFO without a writer, a device), and nothing that is not
// a regular file is ever read.
// What is known of each file open for reading, by handle: the size and the
// identity it had when it was opened, so that asking for them costs no
// second fstat, and the path the kernel opened it under.
struct OpenFile {
  long long size = -1;
  FileId id{};
  std::string path;
};

std::vector<OpenFile>& OpenFiles() {
  static std::vector<OpenFile> files;
  return files;
}

FileId IdOf(const struct stat& st) {
  return FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

void RememberOpened(int fd, const struct stat& st) {
  std::vector<OpenFile>& files = OpenFiles();
  if (static_cast<size_t>(fd) >= files.size()) files.resize(static_cast<size_t>(fd) + 64);
  files[static_cast<size_t>(fd)].size = static_cast<long long>(st.st_size);
  files[static_cast<size_t>(fd)].id = IdOf(st);
}

void RememberPath(int fd, const std::string& path) {
  std::vector<OpenFile>& files = OpenFiles();
  if (fd >= 0 && static_cast<size_t>(fd) < files.size()) files[static_cast<size_t>(fd)].path = path;
}

void ForgetSize(int fd) {
  std::vector<OpenFile>& files = OpenFiles();
  if (fd >= 0 && static_cast<size_t>(fd) < files.size()) files[static_cast<size_t>(fd)].size = -1;
}

int OpenRegularFile(const char* hostPath, int& error) {
  int fd;
  do {
    fd = open(hostPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    error = EACCES;
    return -1;
  }
  // O_NONBLOCK stays: it changes nothing for a regular file, and clearing
  // it would cost a system call for every file of the tree.
  RememberOpened(fd, st);
  return fd;
}

int CreateForWriting(const char* hostPath, int& error) {
  int fd;
  // Not blocking in the open: a FIFO named as the output without a reader
  // fails at once instead of hanging the run.
  do {
    fd = open(hostPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  if (fcntl(fd, F_SETFL, 0) < 0) {
    error = errno;
    close(fd);
    return -1;
  }
  return fd;
}

// Reused for every call, so a run over many files does not allocate a path
// per open.
std::string& ScratchPath() {
  static std::string path;
  return path;
}


// Reads a whole regular file, unless it is the file avoid names, into data
// (a malloc block of capacity bytes, or none, that may be grown). Any
// thread; nothing here throws, so data always holds the block.
bool ReadWholeRegularFile(const char* path, char*& data, size_t& capacity, size_t& size, const FileId* avoid,
                          FileId& id) {
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
            static_cast<unsigned long long>(st.st_size) < SIZE_MAX / 2;
  id = IdOf(st);
  ok = ok && !(avoid != nullptr && id.device == avoid->device && id.file == avoid->file);
  size_t used = 0;
  size_t wanted = ok ? static_cast<size_t>(st.st_size) + 1 : 0;
  while (ok) {
    if (capacity < wanted) {
      char* larger = static_cast<char*>(std::realloc(data, wanted));
      if (larger == nullptr) {
        ok = false;
        break;
      }
      data = larger;
      capacity = wanted;
    }
    ssize_t got = read(fd, data + used, capacity - used);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ok = false;
    if (got <= 0) break;
    used += static_cast<size_t>(got);
    // The file grew since its size was taken.
    if (used == capacity) wanted = capacity * 2;
  }
  close(fd);
  size = ok ? used : 0;
  return ok;
}
}  // namespace

// ---- Host traits -------------------------------------------------------------

const PathLimits& HostPathLimits() { return kHostPathLimits; }

char HostSeparator() { return '/'; }

bool HostEndsInSeparator(const char* text, size_t length) {
  if (length == 0) return false;
  unsigned char last = static_cast<unsigned char>(text[length - 1]);
  if (last == '/') return true;
  if (last != '\\') return false;
  // A backslash that closes a Shift-JIS character is a name byte.
  for (size_t i = 0; i + 1 < length; ++i) {
    if (SjisCharLength(text, i, length) == 2) {
      if (i + 1 == length - 1) return false;
      ++i;
    }
  }
  return true;
}

bool HostKeepsListedSpelling() { return true; }

bool HostIsSwitch(const char* argument) {
  if (argument[0] == '-') return true;
  if (argument[0] != '/') return false;
  return std::strchr(argument + 1, '/') == nullptr;
}

// ---- Process -------------------------------------------------------------------

void PlatformArguments(int&, char**&) {}

bool PlatformCurrentDirectory(std::string& out) {
  std::vector<char> buffer(PATH_MAX + 1);
  for (;;) {
    if (getcwd(buffer.data(), buffer.size()) != nullptr) {
      out = buffer.data();
      return true;
    }
    if (errno != ERANGE) return false;
    buffer.resize(buffer.size() * 2);
  }
}

bool PlatformExecutableDirectory(std::string& out) {
  std::vector<char> buffer(PATH_MAX + 1);
  for (;;) {
    ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return false;
    if (static_cast<size_t>(length) < buffer.size()) {
      std::string path(buffer.data(), static_cast<size_t>(length));
      size_t slash = path.rfind('/');
      if (slash == std::string::npos) return false;
      out = path.substr(0, slash + 1);
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

// ---- Files ---------------------------------------------------------------------

bool PlatformExists(const char* path) {
  std::string& hostPath = ScratchPath();
  if (!ToHostPath(path, hostPath)) return false;
  struct stat st;
  if (stat(hostPath.c_str(), &st) == 0) return true;
  if (!WorthResolving(errno)) return false;
  std::string onDisk;
  return ResolvePath(hostPath, onDisk) && stat(onDisk.c_str(), &st) == 0;
}

long long PlatformPathSize(const char* path) {
  std::string hostPath;
  if (!ToHostPath(path, hostPath)) return -1;
  struct stat st;
  if (stat(hostPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<long long>(st.st_size);
}

int PlatformOpenRead(const char* path) {
  std::string& hostPath = ScratchPath();
  if (!ToHostPath(path, hostPath)) return -1;
  int error = 0;
  int fd = OpenRegularFile(hostPath.c_str(), error);
  if (fd < 0 && HandlesGivenBack(error)) fd = OpenRegularFile(hostPath.c_str(), error);
  if (fd >= 0) RememberPath(fd, hostPath);
  if (fd >= 0 || !WorthResolving(error)) return fd;
  std::string onDisk;
  if (!ResolvePath(hostPath, onDisk)) return -1;
  fd = OpenRegularFile(onDisk.c_str(), error);
  RememberPath(fd, onDisk);
  return fd;
}

namespace {

// A terminal read as a stream, and the modes it had before: the keyboard
// may have put it into key mode, where nothing is echoed and its
// end-of-file key is a byte like any other.
int streamTerminal = -1;
struct termios streamTerminalModes;

// Opens a host path as a stream: a pipe (a named one blocks until it has a
// writer, as reading it in a shell would), a terminal, or a regular file.
int OpenStreamOf(const char* hostPath, int& error) {
  struct stat st;
  if (stat(hostPath, &st) != 0) {
    error = errno;
    return -1;
  }
  const bool fifo = S_ISFIFO(st.st_mode);
  if (!fifo && !S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode)) {
    error = EACCES;
    return -1;
  }
  int fd;
  do {
    fd = open(hostPath, O_RDONLY | O_CLOEXEC | O_NOCTTY | (fifo ? 0 : O_NONBLOCK));
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  const bool ok = fstat(fd, &st) == 0 &&
                  (S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode) || (S_ISCHR(st.st_mode) && isatty(fd))) &&
                  fcntl(fd, F_SETFL, 0) == 0;
  if (!ok) {
    close(fd);
    error = EACCES;
    return -1;
  }
  struct termios modes;
  if (streamTerminal < 0 && isatty(fd) && tcgetattr(fd, &modes) == 0) {
    streamTerminalModes = modes;
    if ((modes.c_lflag & ICANON) == 0) {
      modes.c_lflag |= ICANON | ECHO;
      modes.c_iflag |= ICRNL;
      tcsetattr(fd, TCSANOW, &modes);
    }
    streamTerminal = fd;
  }
  return fd;
}

}  // namespace

int PlatformOpenStream(const char* path) {
  std::string& hostPath = ScratchPath();
  if (!ToHostPath(path, hostPath)) return -1;
  int error = 0;
  int fd = OpenStreamOf(hostPath.c_str(), error);
  if (fd >= 0 || !WorthResolving(error)) return fd;
  std::string onDisk;
  if (!ResolvePath(hostPath, onDisk)) return -1;
  return OpenStreamOf(onDisk.c_str(), error);
}

bool PlatformOpenedFileId(int handle, FileId& id) {
  const std::vector<OpenFile>& files = OpenFiles();
  if (handle < 0 || static_cast<size_t>(handle) >= files.size() || files[static_cast<size_t>(handle)].size < 0)
    return false;
  id = files[static_cast<size_t>(handle)].id;
  return true;
}

void PlatformOpenedPath(int handle, std::string& out) {
  const std::vector<OpenFile>& files = OpenFiles();
  if (handle >= 0 && static_cast<size_t>(handle) < files.size()) {
    out = files[static_cast<size_t>(handle)].path;
  } else {
    out.clear();
  }
}

long PlatformRead(int handle, void* buffer, size_t size) {
  if (size > static_cast<size_t>(LONG_MAX)) size = static_cast<size_t>(LONG_MAX);
  for (;;) {
    ssize_t got = read(handle, buffer, size);
    if (got >= 0) return static_cast<long>(got);
    if (errno != EINTR) return -1;
  }
}

long long PlatformFileSize(int handle) {
  const std::vector<OpenFile>& files = OpenFiles();
  if (handle >= 0 && static_cast<size_t>(handle) < files.size() && files[static_cast<size_t>(handle)].size >= 0)
    return files[static_cast<size_t>(handle)].size;
  struct stat st;
  if (fstat(handle, &st) != 0) return -1;
  return static_cast<long long>(st.st_size);
}

// The file is made under the name as given. Only its directory is looked up
// without regard to case: a file that differs from the name in case alone
// (an Emacs TAGS beside our tags) is another file and is never emptied.
int PlatformOpenWrite(const char* path) {
  std::string& hostPath = ScratchPath();
  if (!ToHostPath(path, hostPath)) return -1;
  int error = 0;
  int fd = CreateForWriting(hostPath.c_str(), error);
  if (fd < 0 && HandlesGivenBack(error)) fd = CreateForWriting(hostPath.c_str(), error);
  if (fd < 0 && WorthResolving(error)) {
    std::string directory, name;
    SplitHostPath(hostPath, directory, name);
    std::string directoryOnDisk;
    if (name.empty() || !ResolveDirectory(directory, directoryOnDisk) ||
        directoryOnDisk == directory)
      return -1;
    fd = CreateForWriting(JoinPath(directoryOnDisk, name.data(), name.size()).c_str(), error);
  }
  if (fd >= 0) ForgetFoldedDirectories();
  return fd;
}

bool PlatformWrite(int handle, const void* buffer, size_t size) {
  const char* bytes = static_cast<const char*>(buffer);
  while (size > 0) {
    ssize_t put = write(handle, bytes, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (put == 0) return false;
    bytes += put;
    size -= static_cast<size_t>(put);
  }
  return true;
}

bool PlatformClose(int handle) {
  ForgetSize(handle);
  if (handle == streamTerminal) {
    tcsetattr(handle, TCSANOW, &streamTerminalModes);
    streamTerminal = -1;
  }
  // After EINTR the descriptor is gone on Linux; closing again could close
  // a descriptor opened since.
  return close(handle) == 0 || errno == EINTR;
}

bool PlatformOutputFileId(const char* path, FileId& id) {
  std::string hostPath;
  if (!ToHostPath(path, hostPath)) return false;
  struct stat st;
  bool found = stat(hostPath.c_str(), &st) == 0;
  if (!found && WorthResolving(errno)) {
    // As PlatformOpenWrite makes it: the name as given, in its directory
    // looked up without regard to case.
    std::string directory, name, directoryOnDisk;
    SplitHostPath(hostPath, directory, name);
    found = !name.empty() && ResolveDirectory(directory, directoryOnDisk) && directoryOnDisk != directory &&
            stat(JoinPath(directoryOnDisk, name.data(), name.size()).c_str(), &st) == 0;
  }
  if (!found) return false;
  id.device = static_cast<uint64_t>(st.st_dev);
  id.file = static_cast<uint64_t>(st.st_ino);
  return true;
}

bool PlatformReadWholeFile(const char* path, const FileId* avoid, char*& buffer, size_t& capacity,
                           size_t& size, std::string& opened, FileId& id) {
  std::string hostPath;
  if (!ToHostPath(path, hostPath)) return false;
  if (!ReadWholeRegularFile(hostPath.c_str(), buffer, capacity, size, avoid, id)) return false;
  opened.swap(hostPath);
  return true;
}

void PlatformSetHandlesShortHook(bool (*giveBack)()) { handlesShortHook = giveBack; }

int PlatformTakeHandle() {
  for (int standard : {2, 1, 0}) {
    int fd = fcntl(standard, F_DUPFD_CLOEXEC, 0);
    if (fd < 0 && HandlesGivenBack(errno)) fd = fcntl(standard, F_DUPFD_CLOEXEC, 0);
    if (fd >= 0) return fd;
    if (errno != EBADF) return -1;
  }
  return -2;
}

void PlatformGiveHandle(int handle) {
  if (handle >= 0) close(handle);
}

unsigned PlatformProcessorCount() {
  long count = sysconf(_SC_NPROCESSORS_ONLN);
  return count >= 1 ? static_cast<unsigned>(count) : 1;
}

// ---- Directory search ------------------------------------------------------------

bool PlatformListDirectory(const char* directory, std::vector<DirEntry>& out) {
  out.clear();
  std::string hostPath;
  if (directory != nullptr && directory[0] == '\0') {
    hostPath = ".";
  } else if (!ToHostPath(directory, hostPath)) {
    return false;
  }

  DIR* dir = opendir(hostPath.c_str());
  if (dir == nullptr && HandlesGivenBack(errno)) dir = opendir(hostPath.c_str());
  if (dir == nullptr) {
    if (!WorthResolving(errno)) return false;
    std::string trimmed = hostPath;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    std::string onDisk;
    if (!ResolveDirectory(trimmed, onDisk)) return false;
    dir = opendir(onDisk.empty() ? "." : onDisk.c_str());
    if (dir == nullptr) return false;
  }

  int dirFd = dirfd(dir);
  for (;;) {
    errno = 0;
    struct dirent* entry = readdir(dir);
    if (entry == nullptr) break;
    const char* name = entry->d_name;
    if (name[0] == '.') continue;
    bool isDirectory;
    switch (entry->d_type) {
      case DT_REG:
        isDirectory = false;
        break;
      case DT_DIR:
        isDirectory = true;
        break;
      case DT_LNK: {
        // Only a link to a regular file is taken; a link to a directory is
        // not descended into, so a link loop cannot trap the search.
        struct stat target;
        if (fstatat(dirFd, name, &target, 0) != 0 || !S_ISREG(target.st_mode)) continue;
        isDirectory = false;
        break;
      }
      case DT_UNKNOWN: {
        struct stat st;
        if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISLNK(st.st_mode)) {
          if (fstatat(dirFd, name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
          isDirectory = false;
        } else if (S_ISREG(st.st_mode)) {
          isDirectory = false;
        } else if (S_ISDIR(st.st_mode)) {
          isDirectory = true;
        } else {
          continue;
        }
        break;
      }
      default:
        continue;  // devices, FIFOs, sockets
    }
    out.push_back(DirEntry{name, isDirectory});
  }
  int readError = errno;
  closedir(dir);
  if (readError != 0) {
    out.clear();
    return false;
  }
  std::sort(out.begin(), out.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return true;
}


