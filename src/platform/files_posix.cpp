// PLACEHOLDER: replaced by the POSIX file services.
#include "platform/platform.h"
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
const PathLimits kDosPathLimits = {80, 65, 8, 4};
static const PathLimits kHost = {PATH_MAX, PATH_MAX, 255, 255};
const PathLimits& HostPathLimits() { return kHost; }
char HostSeparator() { return '/'; }
bool HostEndsInSeparator(const char* t, size_t n) { return n > 0 && (t[n - 1] == '/' || t[n - 1] == '\\'); }
bool HostIsSwitch(const char* a) { return a[0] == '-' || a[0] == '/'; }
bool PlatformCurrentDirectory(std::string& out) { char b[PATH_MAX]; if (!getcwd(b, sizeof b)) return false; out = b; return true; }
bool PlatformExecutableDirectory(std::string& out) { out.clear(); return false; }
bool PlatformExists(const char* p) { return access(p, F_OK) == 0; }
int PlatformOpenRead(const char* p) { return open(p, O_RDONLY); }
long PlatformRead(int h, void* b, size_t n) { return read(h, b, n); }
long long PlatformFileSize(int) { return -1; }
int PlatformOpenWrite(const char* p) { return open(p, O_WRONLY | O_CREAT | O_TRUNC, 0666); }
bool PlatformWrite(int h, const void* b, size_t n) { return write(h, b, n) == (ssize_t)n; }
bool PlatformClose(int h) { return close(h) == 0; }
bool PlatformListDirectory(const char*, std::vector<DirEntry>& out) { out.clear(); return false; }
