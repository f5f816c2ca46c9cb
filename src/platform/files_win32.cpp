// The Windows file services and host traits.
//
// The system's paths are bytes, and its rules for them (the lead bytes that
// SplitPath steps over, the names in the tags file, the include names in the
// sources) are those of Shift-JIS. So every path is Shift-JIS here, whatever
// the ANSI code page of the machine: it is converted with code page 932 to
// UTF-16 for the wide API, and the names the host lists are converted back.
// A name that has no exact Shift-JIS spelling cannot be named by the system
// and is not listed; a byte text that is no Shift-JIS opens nothing, since a
// guessed character could name another file.
#include "platform/platform.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr UINT kPathCodePage = 932;

// Longest read or write handed to the host at once: the count must fit the
// DWORD of the call and the long (32 bits on Windows) of PlatformRead.
constexpr DWORD kLargestTransfer = 1u << 30;

// The handles of the open files; the system's handle is the index. A free
// slot holds INVALID_HANDLE_VALUE. Written by the open and close services.
std::vector<HANDLE> OpenFiles;

// The path each file open for reading was named by, by handle: Windows
// shows paths as the system built them.
std::vector<std::string> OpenedPaths;

// The system's bytes as UTF-16. False when they are no Shift-JIS text.
bool ToWide(const char* bytes, size_t length, std::wstring& out) {
  out.clear();
  if (length == 0) return true;
  if (length > 0x7FFFFFFF) return false;
  int count = MultiByteToWideChar(kPathCodePage, MB_ERR_INVALID_CHARS, bytes,
                                  static_cast<int>(length), nullptr, 0);
  if (count <= 0) return false;
  out.resize(static_cast<size_t>(count));
  return MultiByteToWideChar(kPathCodePage, MB_ERR_INVALID_CHARS, bytes,
                             static_cast<int>(length), &out[0], count) == count;
}

// A host name as the system's bytes. False when the name has no Shift-JIS
// spelling that converts back to exactly the same name.
bool FromWide(const wchar_t* wide, size_t length, std::string& out) {
  out.clear();
  if (length == 0) return true;
  if (length > 0x3FFFFFFF) return false;
  int wideLength = static_cast<int>(length);
  BOOL usedDefault = FALSE;
  int count = WideCharToMultiByte(kPathCodePage, WC_NO_BEST_FIT_CHARS, wide, wideLength,
                                  nullptr, 0, nullptr, &usedDefault);
  if (count <= 0 || usedDefault) return false;
  out.resize(static_cast<size_t>(count));
  if (WideCharToMultiByte(kPathCodePage, WC_NO_BEST_FIT_CHARS, wide, wideLength, &out[0],
                          count, nullptr, &usedDefault) != count ||
      usedDefault)
    return false;
  std::wstring back;
  return ToWide(out.data(), out.size(), back) &&
         back.compare(0, std::wstring::npos, wide, length) == 0;
}

// Paths of MAX_PATH characters or more are refused by the plain form of the
// wide API (a directory of 258 characters cannot be searched as "dir\*").
// They get the \\?\ form, which takes no . or .. and no '/': the full path
// is worked out first.
void LongForm(std::wstring& path) {
  if (path.size() < MAX_PATH) return;
  if (path.compare(0, 4, L"\\\\?\\") == 0 || path.compare(0, 4, L"\\\\.\\") == 0) return;
  DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return;
  std::wstring full(size, L'\0');
  DWORD length = GetFullPathNameW(path.c_str(), size, &full[0], nullptr);
  if (length == 0 || length >= size) return;
  full.resize(length);
  if (full.compare(0, 2, L"\\\\") == 0)
    path = L"\\\\?\\UNC\\" + full.substr(2);
  else
    path = L"\\\\?\\" + full;
}

bool HostPath(const char* path, std::wstring& out) {
  if (path == nullptr || !ToWide(path, std::strlen(path), out) || out.empty()) return false;
  LongForm(out);
  return true;
}

// A directory of the host as the system's bytes. A folder whose name has no
// Shift-JIS spelling (C:\Users\José) is still reached through its short name.
bool SystemSpelling(const std::wstring& path, std::string& out) {
  if (FromWide(path.data(), path.size(), out)) return true;
  DWORD size = GetShortPathNameW(path.c_str(), nullptr, 0);
  if (size == 0) return false;
  std::wstring shortPath(size, L'\0');
  DWORD length = GetShortPathNameW(path.c_str(), &shortPath[0], size);
  if (length == 0 || length >= size) return false;
  shortPath.resize(length);
  return FromWide(shortPath.data(), shortPath.size(), out);
}

int KeepHandle(HANDLE file) {
  for (size_t i = 0; i < OpenFiles.size(); ++i) {
    if (OpenFiles[i] == INVALID_HANDLE_VALUE) {
      OpenFiles[i] = file;
      return static_cast<int>(i);
    }
  }
  OpenFiles.push_back(file);
  return static_cast<int>(OpenFiles.size() - 1);
}

bool IdOf(HANDLE file, FileId& id) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) return false;
  id.device = info.dwVolumeSerialNumber;
  id.file = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

HANDLE HandleOf(int handle) {
  if (handle < 0 || static_cast<size_t>(handle) >= OpenFiles.size()) return INVALID_HANDLE_VALUE;
  return OpenFiles[static_cast<size_t>(handle)];
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

}  // namespace

// ---- Host traits ---------------------------------------------------------

const PathLimits kDosPathLimits = {80, 65, 8, 4};

// Long paths, since the services reach them through the \\?\ form: a path
// of at most 32767 characters (as the DOS set looks at 80 for a path of 79),
// which is the longest the wide API takes. A component holds at most 255.
static const PathLimits kWindowsPathLimits = {32768, 32767, 255, 255};

const PathLimits& HostPathLimits() { return kWindowsPathLimits; }

char HostSeparator() { return '\\'; }

bool HostEndsInSeparator(const char* text, size_t length) {
  return length > 0 && (text[length - 1] == '\\' || text[length - 1] == '/');
}

bool HostIsSwitch(const char* argument) { return argument[0] == '/' || argument[0] == '-'; }

bool HostKeepsListedSpelling() { return false; }

// ---- Process -------------------------------------------------------------

void PlatformArguments(int& argc, char**& argv) {
  static std::vector<std::string> texts;
  static std::vector<char*> pointers;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr || count < 1) {
    if (wide != nullptr) LocalFree(wide);
    return;  // main's own arguments are all there is
  }
  texts.assign(static_cast<size_t>(count), std::string());
  for (int i = 0; i < count; ++i) {
    if (!FromWide(wide[i], std::wcslen(wide[i]), texts[static_cast<size_t>(i)])) {
      // The program's own path still gives ProgramDir in the runtime's
      // spelling; any other argument names nothing.
      texts[static_cast<size_t>(i)] = i == 0 && argc > 0 ? argv[0] : "";
    }
  }
  LocalFree(wide);
  pointers.clear();
  for (std::string& text : texts) pointers.push_back(&text[0]);
  pointers.push_back(nullptr);
  argc = count;
  argv = pointers.data();
}

bool PlatformCurrentDirectory(std::string& out) {
  out.clear();
  std::wstring wide;
  DWORD size = GetCurrentDirectoryW(0, nullptr);
  while (size != 0) {
    wide.assign(size, L'\0');
    DWORD length = GetCurrentDirectoryW(size, &wide[0]);
    if (length == 0) return false;
    if (length < size) {
      wide.resize(length);
      return SystemSpelling(wide, out);
    }
    size = length;  // changed in between: try again with the new size
  }
  return false;
}

bool PlatformExecutableDirectory(std::string& out) {
  out.clear();
  std::wstring wide(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, &wide[0], static_cast<DWORD>(wide.size()));
    if (length == 0) return false;
    if (length < wide.size()) {
      wide.resize(length);
      break;
    }
    if (wide.size() >= 32768) return false;
    wide.resize(wide.size() * 2);
  }
  size_t end = wide.size();
  while (end > 0 && !IsSeparator(wide[end - 1])) --end;
  if (end == 0) return false;
  wide.resize(end);
  return SystemSpelling(wide, out);
}

// ---- Files ---------------------------------------------------------------

bool PlatformExists(const char* path) {
  std::wstring wide;
  return HostPath(path, wide) && GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
}

long long PlatformPathSize(const char* path) {
  std::wstring wide;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!HostPath(path, wide) || !GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) return -1;
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return -1;
  return static_cast<long long>((static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

int PlatformOpenRead(const char* path) {
  std::wstring wide;
  if (!HostPath(path, wide)) return -1;
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return -1;
  // NUL, CON, COM1 and pipes open as well; they are no sources.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return -1;
  }
  int handle = KeepHandle(file);
  if (static_cast<size_t>(handle) >= OpenedPaths.size()) OpenedPaths.resize(static_cast<size_t>(handle) + 1);
  OpenedPaths[static_cast<size_t>(handle)] = path;
  return handle;
}

// Response files are disk files here, as every file the system reads.
int PlatformOpenStream(const char* path) { return PlatformOpenRead(path); }

bool PlatformOpenedFileId(int handle, FileId& id) {
  HANDLE file = HandleOf(handle);
  return file != INVALID_HANDLE_VALUE && IdOf(file, id);
}

void PlatformOpenedPath(int handle, std::string& out) {
  if (handle >= 0 && static_cast<size_t>(handle) < OpenedPaths.size()) {
    out = OpenedPaths[static_cast<size_t>(handle)];
  } else {
    out.clear();
  }
}


bool PlatformOutputFileId(const char* path, FileId& id) {
  std::wstring wide;
  if (!HostPath(path, wide)) return false;
  HANDLE file = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool known = GetFileType(file) == FILE_TYPE_DISK && IdOf(file, id);
  CloseHandle(file);
  return known;
}

bool PlatformReadWholeFile(const char* path, const FileId* avoid, char*& buffer, size_t& capacity,
                           size_t& size, std::string& opened, FileId& id) {
  std::wstring wide;
  if (!HostPath(path, wide)) return false;
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER length;
  bool ok = GetFileType(file) == FILE_TYPE_DISK && IdOf(file, id) &&
            !(avoid != nullptr && id.device == avoid->device && id.file == avoid->file) &&
            GetFileSizeEx(file, &length) && length.QuadPart >= 0 &&
            static_cast<unsigned long long>(length.QuadPart) < SIZE_MAX / 2;
  if (ok && capacity < static_cast<size_t>(length.QuadPart) + 1) {
    char* larger = static_cast<char*>(std::realloc(buffer, static_cast<size_t>(length.QuadPart) + 1));
    if (larger == nullptr) {
      ok = false;
    } else {
      buffer = larger;
      capacity = static_cast<size_t>(length.QuadPart) + 1;
    }
  }
  size_t used = 0;
  while (ok) {
    if (used == capacity) {
      char* larger = static_cast<char*>(std::realloc(buffer, capacity * 2));
      if (larger == nullptr) {
        ok = false;
        break;
      }
      buffer = larger;
      capacity *= 2;
    }
    size_t room = capacity - used;
    DWORD want = room > kLargestTransfer ? kLargestTransfer : static_cast<DWORD>(room);
    DWORD got = 0;
    if (!ReadFile(file, buffer + used, want, &got, nullptr)) ok = false;
    if (!ok || got == 0) break;
    used += got;
  }
  CloseHandle(file);
  size = ok ? used : 0;
  if (ok) opened = path;
  return ok;
}

// Windows gives a process handles by the thousand: none is ever short.
void PlatformSetHandlesShortHook(bool (*)()) {}

int PlatformTakeHandle() { return -2; }

void PlatformGiveHandle(int) {}

unsigned PlatformProcessorCount() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors >= 1 ? info.dwNumberOfProcessors : 1;
}

long PlatformRead(int handle, void* buffer, size_t size) {
  HANDLE file = HandleOf(handle);
  if (file == INVALID_HANDLE_VALUE) return -1;
  DWORD want = size > kLargestTransfer ? kLargestTransfer : static_cast<DWORD>(size);
  DWORD got = 0;
  if (!ReadFile(file, buffer, want, &got, nullptr)) return -1;
  return static_cast<long>(got);
}

long long PlatformFileSize(int handle) {
  HANDLE file = HandleOf(handle);
  LARGE_INTEGER size;
  if (file == INVALID_HANDLE_VALUE || !GetFileSizeEx(file, &size)) return -1;
  return size.QuadPart;
}

int PlatformOpenWrite(const char* path) {
  std::wstring wide;
  if (!HostPath(path, wide)) return -1;
  // Opened and then cut rather than created anew: CREATE_ALWAYS refuses an
  // existing hidden or system file, which is to be emptied like any other.
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return -1;
  if (GetFileType(file) == FILE_TYPE_DISK && !SetEndOfFile(file)) {
    CloseHandle(file);
    return -1;
  }
  return KeepHandle(file);
}

bool PlatformWrite(int handle, const void* buffer, size_t size) {
  HANDLE file = HandleOf(handle);
  if (file == INVALID_HANDLE_VALUE) return false;
  const char* bytes = static_cast<const char*>(buffer);
  while (size > 0) {
    DWORD want = size > kLargestTransfer ? kLargestTransfer : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(file, bytes, want, &written, nullptr) || written == 0) return false;
    bytes += written;
    size -= written;
  }
  return true;
}

bool PlatformClose(int handle) {
  HANDLE file = HandleOf(handle);
  if (file == INVALID_HANDLE_VALUE) return false;
  OpenFiles[static_cast<size_t>(handle)] = INVALID_HANDLE_VALUE;
  return CloseHandle(file) != 0;
}

// ---- Directory search ----------------------------------------------------

bool PlatformListDirectory(const char* directory, std::vector<DirEntry>& out) {
  out.clear();
  std::wstring pattern;
  if (directory == nullptr || !ToWide(directory, std::strlen(directory), pattern)) return false;
  // "c:" alone is the current directory of drive c, and "" the current one.
  if (!pattern.empty() && !IsSeparator(pattern.back()) && pattern.back() != L':')
    pattern += L'\\';
  pattern += L'*';
  LongForm(pattern);

  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    // The root of an empty drive has not even . and ..
    return GetLastError() == ERROR_FILE_NOT_FOUND;
  }
  bool complete = true;
  do {
    const wchar_t* name = found.cFileName;
    DWORD attributes = found.dwFileAttributes;
    if (std::wcscmp(name, L".") == 0 || std::wcscmp(name, L"..") == 0) continue;
    if (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) continue;
    bool isDirectory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // A junction or a link to a directory is never descended into, so a link
    // loop cannot trap a search of the subdirectories. A link to a file counts.
    if (isDirectory && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) continue;
    DirEntry entry;
    if (!FromWide(name, std::wcslen(name), entry.name)) continue;
    entry.isDirectory = isDirectory;
    out.push_back(std::move(entry));
  } while (FindNextFileW(search, &found));
  if (GetLastError() != ERROR_NO_MORE_FILES) complete = false;
  FindClose(search);
  if (!complete) {
    out.clear();
    return false;
  }
  // The host's order depends on the file system; byte order is the same on
  // every machine, and so then are TargetFiles and the tags file.
  std::sort(out.begin(), out.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return true;
}
