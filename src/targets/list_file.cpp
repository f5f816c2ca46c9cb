#include "targets/list_file.h"

#include <cstring>
#include <string>

#include "common/split_path.h"
#include "common/text.h"
#include "common/text_file.h"
#include "platform/platform.h"

namespace {

const char kNameSeparators[] = " ,;\r\n";

// The path a list-file name stands for, or false when nothing is to be
// opened for it.
bool LocateListFile(const char* fileName, std::string& path) {
  const size_t limit = HostPathLimits().path;
  std::string name(fileName);
  FoldLower(name);
  if (name.size() >= limit) return false;
  PathParts parts;
  SplitPath(name.c_str(), parts);
  std::string rest = parts.directory + parts.base + parts.extension;
  // SplitPath cuts a part that is too long for the host; the cut name could
  // name another file, so it is not looked for at all.
  size_t blanks = std::strspn(name.c_str(), " \t");
  if (parts.drive.size() + rest.size() != name.size() - blanks) return false;

  if (!parts.drive.empty() || (!parts.directory.empty() && IsPathSeparator(parts.directory[0]))) {
    path = name;
    return true;
  }
  path = std::string(CurrentDir) + rest;
  if (path.size() < limit && PlatformExists(path.c_str())) return true;
  path = std::string(ProgramDir) + rest;
  return path.size() < limit;
}

}  // namespace

char* TakeNextName(char*& cursor) {
  cursor += std::strspn(cursor, kNameSeparators);
  if (*cursor == '\0') return nullptr;
  char* name = cursor;
  cursor += std::strcspn(cursor, kNameSeparators);
  if (*cursor != '\0') *cursor++ = '\0';
  return name;
}

void AddNamesOfPiece(char* piece, NameList& list) {
  piece[std::strcspn(piece, ";\r\n")] = '\0';
  char* cursor = piece;
  while (char* name = TakeNextName(cursor)) {
    FoldLower(name);
    ListAdd(list, name);
  }
}

void ReadNameListFile(const char* fileName, NameList& list) {
  if (fileName[0] == '\0') return;
  std::string path;
  if (!LocateListFile(fileName, path)) return;
  TextFile file;
  if (!TextFileOpen(file, path.c_str())) return;
  char piece[kPieceBufferSize];
  while (TextFileReadPiece(file, piece)) AddNamesOfPiece(piece, list);
  TextFileClose(file);
}
