// PLACEHOLDER
#include "config/profile.h"
#include <cstring>
int ReadProfileString(const char*, const char*, const char* d, char* b, int size, const char*) {
  std::strncpy(b, d, size); b[size] = 0; return 0; }
int16_t ParseSwitch(const char*) { return -1; }
