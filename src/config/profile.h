// The profile file: one key of one section, and on/off words.
#pragma once

#include <cstdint>

// Looks key up in section of the profile at path and copies its value into
// buffer (size + 1 bytes), cut to size characters; defaultValue when the key
// is not found or the file cannot be opened. Returns 1 when found, else 0.
// Each call reads the file anew from its first line.
int ReadProfileString(const char* section, const char* key, const char* defaultValue,
                      char* buffer, int size, const char* path);

// 1 for "on", "1", "true"; 0 for "off", "0", "false" (ASCII case ignored,
// whole text); -1 for anything else.
int16_t ParseSwitch(const char* text);
