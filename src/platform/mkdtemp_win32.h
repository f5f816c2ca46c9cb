// mkdtemp for the Windows build of the tests: the Windows C library has none.
// Forced into tests/test_support.cpp by the build when it targets Windows.
#pragma once

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <direct.h>

// Replaces the trailing "XXXXXX" of templ with six letters and digits that
// name a new directory, and makes it. Returns templ, or nullptr.
inline char* mkdtemp(char* templ) {
  size_t length = std::strlen(templ);
  if (length < 6 || std::strcmp(templ + length - 6, "XXXXXX") != 0) {
    errno = EINVAL;
    return nullptr;
  }
  static const char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  static unsigned long long counter = 0;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    unsigned long long seed = (GetCurrentProcessId() * 1000003ull) ^ (GetTickCount64() << 16) ^
                              (++counter * 0x9E3779B97F4A7C15ull);
    for (size_t i = 0; i < 6; ++i) {
      templ[length - 6 + i] = kDigits[seed % 36];
      seed /= 36;
    }
    if (_mkdir(templ) == 0) return templ;
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}
