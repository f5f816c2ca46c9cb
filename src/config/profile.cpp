#include "config/profile.h"

#include <cstring>

#include "common/text.h"
#include "common/text_file.h"

namespace {

void StoreCut(char* buffer, int size, const char* text) {
  size_t limit = size > 0 ? static_cast<size_t>(size) : 0;
  size_t length = std::strlen(text);
  if (length > limit) length = limit;
  std::memmove(buffer, text, length);
  buffer[length] = '\0';
}

// Leading blanks passed over (tabs are not), then cut at the first ';', CR
// or LF: a ';' starts a comment wherever it stands, also inside a value.
char* PrepareLine(char* piece) {
  while (*piece == ' ') ++piece;
  piece[std::strcspn(piece, ";\r\n")] = '\0';
  return piece;
}

bool EqualWholeNoCase(const char* text, const char* word) {
  size_t length = std::strlen(word);
  return std::strlen(text) == length && EqualNoCase(text, word, length);
}

}  // namespace

int ReadProfileString(const char* section, const char* key, const char* defaultValue,
                      char* buffer, int size, const char* path) {
  TextFile file;
  if (!TextFileOpen(file, path)) {
    StoreCut(buffer, size, defaultValue);
    return 0;
  }
  char piece[kPieceBufferSize];
  bool sectionEntered = false;
  size_t keyLength = std::strlen(key);
  while (TextFileReadPiece(file, piece)) {
    char* line = PrepareLine(piece);
    if (line[0] == '\0') continue;
    if (line[0] == '[') {
      if (sectionEntered) break;
      if (StartsWithNoCase(line + 1, section)) sectionEntered = true;
      continue;
    }
    // Keys are found wherever they stand, also above the section's header
    // or in another section; the first letter must match in its case.
    if (keyLength > 0 && line[0] == key[0] && StartsWithNoCase(line, key)) {
      const char* value = line + keyLength;
      while (*value == ' ' || *value == '=') ++value;
      StoreCut(buffer, size, value);
      TextFileClose(file);
      return 1;
    }
  }
  TextFileClose(file);
  StoreCut(buffer, size, defaultValue);
  return 0;
}

int16_t ParseSwitch(const char* text) {
  static const char* const kOnWords[] = {"on", "1", "true"};
  static const char* const kOffWords[] = {"off", "0", "false"};
  for (const char* word : kOnWords)
    if (EqualWholeNoCase(text, word)) return 1;
  for (const char* word : kOffWords)
    if (EqualWholeNoCase(text, word)) return 0;
  return -1;
}
