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

// Lines are gathered here and written in large blocks.
static char outputBuffer[1 << 16];
static size_t outputUsed = 0;

// The template, taken apart once when the tags file is opened: literal
// text, and the fields that the walk of each line fills in.
enum class Piece : unsigned char { Literal, Dir, File, Num, Data };
struct TemplatePiece {
  Piece kind;
  std::string text;  // for Literal
};
static std::vector<TemplatePiece> pieces;
static size_t literalBytes = 0;  // of all literal pieces
static size_t fields[5];         // pieces of each kind

// The last file name split, and the texts of its [dir] and [file] fields.
static std::string splitName;
static std::string dirField;
static std::string fileField;
static bool splitValid = false;

static void CompileTemplate(const char* templ) {
  static const struct {
    const char* word;
    size_t length;
    Piece kind;
  } kKeywords[] = {{"dir", 3, Piece::Dir}, {"file", 4, Piece::File}, {"num", 3, Piece::Num}, {"data", 4, Piece::Data}};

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
        if (!literal.empty()) pieces.push_back({Piece::Literal, literal});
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
  if (!literal.empty()) pieces.push_back({Piece::Literal, literal});
  literalBytes = 0;
  for (size_t& n : fields) n = 0;
  for (const TemplatePiece& piece : pieces) {
    ++fields[static_cast<int>(piece.kind)];
    literalBytes += piece.text.size();
  }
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
static inline void WalkTemplate(Put put, uint32_t lineNumber, const char* name, size_t nameLength) {
  for (const TemplatePiece& piece : pieces) {
    switch (piece.kind) {
      case Piece::Literal: put(piece.text.data(), piece.text.size()); break;
      case Piece::Dir: put(dirField.data(), dirField.size()); break;
      case Piece::File: put(fileField.data(), fileField.size()); break;
      case Piece::Num: {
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
      case Piece::Data: put(name, nameLength); break;
    }
  }
  put("\r\n", 2);
}

void WriteTag(const char* fileName, uint32_t lineNumber, const char* name) {
  size_t nameLength = std::strlen(name);
  if (static_cast<long>(nameLength) <= Settings.UnputDataLength) return;
  if (ListContains(SkipNames, name, nameLength)) return;
  if (OutputStream < 0) {
    OutputStream = PlatformOpenWrite(Settings.OutputFileName);
    if (OutputStream < 0) return;
    CompileTemplate(Settings.OutputFormat);
  }
  if (writeFailed) return;

  if (!splitValid || splitName != fileName) {
    PathParts parts;
    SplitPath(fileName, parts);
    splitName = fileName;
    dirField = parts.drive + parts.directory;
    fileField = parts.base + parts.extension;
    splitValid = true;
  }

  // The longest line this tag can make; most lines are built in place.
  size_t longest = literalBytes + 2 + fields[static_cast<int>(Piece::Dir)] * dirField.size() +
                   fields[static_cast<int>(Piece::File)] * fileField.size() +
                   fields[static_cast<int>(Piece::Num)] * 10 + fields[static_cast<int>(Piece::Data)] * nameLength;
  if (longest > sizeof outputBuffer - outputUsed) {
    FlushOutput();
    if (longest > sizeof outputBuffer) {
      // A line too long for the buffer (a name or path of many kilobytes),
      // piece by piece.
      WalkTemplate(Emit, lineNumber, name, nameLength);
      return;
    }
  }
  char* out = outputBuffer + outputUsed;
  WalkTemplate(
      [&out](const char* bytes, size_t length) {
        std::memcpy(out, bytes, length);
        out += length;
      },
      lineNumber, name, nameLength);
  outputUsed = static_cast<size_t>(out - outputBuffer);
}

bool TagFileOpened() { return OutputStream >= 0; }

bool TagWriteFailed() { return writeFailed; }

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
  splitValid = false;
  pieces.clear();
}
