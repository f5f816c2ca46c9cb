#include "output/tag_writer.h"

#include <cstring>
#include <string>
#include <vector>

#include "common/messages.h"
#include "common/report.h"
#include "common/split_path.h"
#include "common/text.h"
#include "config/settings.h"
#include "platform/platform.h"
#include "targets/name_list.h"

// The tags file: -1 until the first line is due. Opened by WriteTag,
// closed by the driver through CloseTagFile.
static int OutputStream = -1;
static bool writeFailed = false;
// The tags file could not be opened at least once in this run (reported at
// the first time only).
static bool openFailed = false;

// Lines are gathered here and written in large blocks.
static char outputBuffer[1 << 16];
static size_t outputUsed = 0;

// The template, taken apart once when the tags file is opened.
static TagTemplate compiled;

// The last file name split, and the texts of its [dir] and [file] fields.
static std::string splitName;
static TagFields splitFields;
static bool splitValid = false;

void CompileTagTemplate(const char* templ, TagTemplate& out) {
  static const struct {
    const char* word;
    size_t length;
    TagPiece kind;
  } kKeywords[] = {{"dir", 3, TagPiece::Dir}, {"file", 4, TagPiece::File}, {"num", 3, TagPiece::Num},
                   {"data", 4, TagPiece::Data}};

  std::vector<TagTemplate::Piece>& pieces = out.pieces;
  pieces.clear();
  std::string literal;
  const char* p = templ;
  while (*p != '\0') {
    if (*p != '[') {
      literal += *p++;
      continue;
    }
    const char* field = p + 1;
    const char* end = field;
    for (const auto& k : kKeywords) {
      if (EqualNoCase(field, k.word, k.length)) {
        if (!literal.empty()) pieces.push_back({TagPiece::Literal, literal});
        literal.clear();
        pieces.push_back({k.kind, std::string()});
        end = field + k.length;
        break;
      }
    }
    // Whatever stands between the keyword and the next ']' is passed over;
    // with no ']' left the line ends there.
    const char* close = std::strchr(end, ']');
    if (close == nullptr) break;
    p = close + 1;
  }
  if (!literal.empty()) pieces.push_back({TagPiece::Literal, literal});
  out.literalBytes = 0;
  for (size_t& n : out.fields) n = 0;
  for (const TagTemplate::Piece& piece : pieces) {
    ++out.fields[static_cast<int>(piece.kind)];
    out.literalBytes += piece.text.size();
  }
}

void SplitTagFields(const char* fileName, TagFields& out) {
  PathParts parts;
  SplitPath(fileName, parts);
  out.dir = parts.drive + parts.directory;
  out.file = parts.base + parts.extension;
}

bool TagNameWritten(const char* name, size_t length) {
  return static_cast<long>(length) > Settings.UnputDataLength && !ListContains(SkipNames, name, length);
}

size_t TagLineLongest(const TagTemplate& t, const TagFields& f, size_t nameLength) {
  return t.literalBytes + 2 + t.fields[static_cast<int>(TagPiece::Dir)] * f.dir.size() +
         t.fields[static_cast<int>(TagPiece::File)] * f.file.size() + t.fields[static_cast<int>(TagPiece::Num)] * 10 +
         t.fields[static_cast<int>(TagPiece::Data)] * nameLength;
}

static void FlushOutput() {
  if (outputUsed == 0) return;
  if (!writeFailed && !PlatformWrite(OutputStream, outputBuffer, outputUsed)) {
    writeFailed = true;
    ReportError(kMsgNotWritten, Settings.OutputFileName);
  }
  outputUsed = 0;
}

static void Emit(const char* bytes, size_t length) {
  while (length > 0) {
    if (outputUsed == sizeof outputBuffer) FlushOutput();
    size_t room = sizeof outputBuffer - outputUsed;
    size_t n = length < room ? length : room;
    std::memcpy(outputBuffer + outputUsed, bytes, n);
    outputUsed += n;
    bytes += n;
    length -= n;
  }
}

// The walk of the template for one tag line: each piece's bytes, then the
// line end, handed to put in order.
template <typename Put>
static inline void WalkTemplate(const TagTemplate& t, const TagFields& f, Put put, uint32_t lineNumber,
                                const char* name, size_t nameLength) {
  for (const TagTemplate::Piece& piece : t.pieces) {
    switch (piece.kind) {
      case TagPiece::Literal: put(piece.text.data(), piece.text.size()); break;
      case TagPiece::Dir: put(f.dir.data(), f.dir.size()); break;
      case TagPiece::File: put(f.file.data(), f.file.size()); break;
      case TagPiece::Num: {
        char digits[10];
        size_t n = sizeof digits;
        uint32_t number = lineNumber;
        do {
          digits[--n] = static_cast<char>('0' + number % 10);
          number /= 10;
        } while (number != 0);
        put(digits + n, sizeof digits - n);
        break;
      }
      case TagPiece::Data: put(name, nameLength); break;
    }
  }
  put("\r\n", 2);
}

char* FormatTagLine(const TagTemplate& t, const TagFields& f, uint32_t lineNumber, const char* name,
                    size_t nameLength, char* out) {
  WalkTemplate(
      t, f,
      [&out](const char* bytes, size_t length) {
        std::memcpy(out, bytes, length);
        out += length;
      },
      lineNumber, name, nameLength);
  return out;
}

// A tags file that cannot be opened loses every line due: said once, and
// the run ends with status 1. An empty OutputFileName names no file and
// asks for none, silently.
static void NoteNotOpened() {
  if (openFailed || Settings.OutputFileName == nullptr || Settings.OutputFileName[0] == '\0') return;
  openFailed = true;
  ReportError(kMsgNotOpened, Settings.OutputFileName);
}

// Opens the tags file when no line was written yet. False when the line is
// to be dropped: the file cannot be opened (the next line tries again), or
// a write failed before.
static bool ReadyForLine() {
  if (OutputStream < 0) {
    OutputStream = PlatformOpenWrite(Settings.OutputFileName);
    if (OutputStream < 0) {
      NoteNotOpened();
      return false;
    }
    CompileTagTemplate(Settings.OutputFormat, compiled);
  }
  return !writeFailed;
}

void WriteTag(const char* fileName, uint32_t lineNumber, const char* name) {
  size_t nameLength = std::strlen(name);
  if (!TagNameWritten(name, nameLength)) return;
  if (!ReadyForLine()) return;

  if (!splitValid || splitName != fileName) {
    SplitTagFields(fileName, splitFields);
    splitName = fileName;
    splitValid = true;
  }

  // The longest line this tag can make; most lines are built in place.
  size_t longest = TagLineLongest(compiled, splitFields, nameLength);
  if (longest > sizeof outputBuffer - outputUsed) {
    FlushOutput();
    if (longest > sizeof outputBuffer) {
      // A line too long for the buffer (a name or path of many kilobytes),
      // piece by piece.
      WalkTemplate(compiled, splitFields, Emit, lineNumber, name, nameLength);
      return;
    }
  }
  char* out = FormatTagLine(compiled, splitFields, lineNumber, name, nameLength, outputBuffer + outputUsed);
  outputUsed = static_cast<size_t>(out - outputBuffer);
}

void WriteTagLines(const char* lines, size_t length) {
  if (!ReadyForLine()) return;
  if (length > sizeof outputBuffer - outputUsed) FlushOutput();
  if (length > sizeof outputBuffer) {
    Emit(lines, length);
    return;
  }
  std::memcpy(outputBuffer + outputUsed, lines, length);
  outputUsed += length;
}

bool TagFileOpened() { return OutputStream >= 0; }

bool TagWriteFailed() { return writeFailed || openFailed; }

bool FinishTagFile() {
  if (OutputStream >= 0) {
    CloseTagFile();
    return !TagWriteFailed();
  }
  // No line was written: an old tags file would send the editor to stale
  // lines, so it is emptied; none is made where there was none.
  FileId old;
  if (Settings.OutputFileName != nullptr && Settings.OutputFileName[0] != '\0' &&
      PlatformOutputFileId(Settings.OutputFileName, old)) {
    int emptied = PlatformOpenWrite(Settings.OutputFileName);
    if (emptied < 0) {
      NoteNotOpened();
    } else if (!PlatformClose(emptied) && !writeFailed) {
      writeFailed = true;
      ReportError(kMsgNotWritten, Settings.OutputFileName);
    }
  }
  return !TagWriteFailed();
}

bool CloseTagFile() {
  if (OutputStream < 0) return !writeFailed;
  FlushOutput();
  if (!PlatformClose(OutputStream) && !writeFailed) {
    writeFailed = true;
    ReportError(kMsgNotWritten, Settings.OutputFileName);
  }
  OutputStream = -1;
  return !writeFailed;
}

void ResetTagWriter() {
  if (OutputStream >= 0) PlatformClose(OutputStream);
  OutputStream = -1;
  outputUsed = 0;
  writeFailed = false;
  openFailed = false;
  splitValid = false;
  compiled.pieces.clear();
}
